// The keyboard session against the firmware model in the process, for the
// session's tests and the models beside it: a keyboard that can refuse one
// command, a view that records what it was told, and a started session.
#pragma once

#include "FakeTexts.h"
#include "LittleEndian.h"
#include "QtWaitFor.h"
#include "TestApp.h"
#include "device/CommandReport.h"
#include "device/testing/InProcessTransport.h"
#include "language/TextLookup.h"
#include "platform/Prompts.h"
#include "profiles/StoreFile.h"
#include "session/KeyboardSession.h"
#include "vkbd/FirmwareModel.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace tarvelon::session {

using testing::TestCoreApp;

// Texts that name their key; lights and modes read as the key itself.
inline testing::FakeTexts KeyTexts()
{
    return testing::FakeTexts()
        .WhenMissing(testing::FakeTexts::Wrapped("text:"))
        .OtherSections(testing::FakeTexts::KeyItself);
}

// The firmware model on an in-process cable that can refuse one command code
// (status FF), as a keyboard that cannot take a write would.
class TestKeyboard final : public device::SimulatedKeyboard
{
public:
    TestKeyboard() : m_cable(*this) {}

    void OnVendorReport(std::span<const std::uint8_t, USBBRIDGE_REPORT_SIZE> report,
                        std::vector<device::Report>& replies) override
    {
        if (beforeReport)
            beforeReport(report[device::kPosCommand]);
        std::optional<vkbd::Report> reply;
        if (report[device::kPosCommand] == refuse.load()) {
            reply.emplace();
            std::copy(report.begin(), report.end(), reply->begin());
            (*reply)[device::kPosStatus] = device::kStatusFF;
            const uint16_t sum = device::ReportChecksum(*reply);
            testing::PutU16(*reply, device::kPosChecksum, sum);
        } else {
            reply = model.HandleReport(report);
        }
        if (reply)
            replies.push_back(*reply);
    }
    void OnLedStatus(std::span<const std::uint8_t> data) override { model.HandleStatusWrite(data); }

    device::Transport Functions() const { return m_cable.Functions(); }
    void RaiseEvent(uint16_t code) { m_cable.RaiseEvent(code); }
    void Plug() { m_cable.Plug(); }
    void Unplug() { m_cable.Unplug(); }

    // Reports of this command code received since the log was cleared.
    int Count(device::CommandCode code) const
    {
        const std::vector<vkbd::LogEntry> log = model.Log();
        return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const vkbd::LogEntry& e) {
            return e.command == static_cast<uint8_t>(code);
        }));
    }
    std::vector<uint8_t> KeyMap(unsigned slot) const { return model.Dump({vkbd::AreaKind::KeyMap, slot}); }

    vkbd::FirmwareModel model;
    std::atomic<int> refuse{-1}; // a command code, -1 for none
    // Runs on the link's thread before each vendor report is handled, with its
    // command code: the moment to unplug or raise an event. Set while no report flows.
    std::function<void(uint8_t command)> beforeReport;

private:
    device::InProcessTransport m_cable;
};

// Records what the session told its view, in order.
class RecordingView : public SessionView
{
public:
    void GridChanged() override { ++gridRedraws; }
    void ApplyEnabledChanged(bool enabled) override { applyEnabled = enabled; }
    void ProfileMenuChanged() override { ++menuChanges; }
    void SelectedSlotChanged(int slot) override { calls.push_back("selected " + std::to_string(slot)); }
    void BankChanged(int bank) override { calls.push_back("bank " + std::to_string(bank)); }
    void TrayIconChanged(int iconId) override { trayIcon = iconId; }
    void OpenRequested() override { calls.push_back("open"); }
    void HideRequested() override { calls.push_back("hide"); }
    void Detached() override { calls.push_back("detached"); }
    void BusyChanged(bool busy) override { calls.push_back(busy ? "busy" : "idle"); }
    void ReportRateFacesReset() override { calls.push_back("report rate faces"); }
    void LightingChanged() override
    {
        ++lightingRedraws;
        if (lightingChanged)
            lightingChanged();
    }

    std::vector<std::string> calls;
    int gridRedraws = 0;
    int menuChanges = 0;
    int trayIcon = 0;
    int lightingRedraws = 0;
    bool applyEnabled = false;
    // Runs at each lighting redraw: what the session had done by then.
    std::function<void()> lightingChanged;
};

// An open dialog that holds slot switches back, as the key editor (refuses
// them) or the profile manager (follows them) does.
class TestBlocker final : public SwitchBlocker
{
public:
    explicit TestBlocker(bool refuses) : m_refuses(refuses) {}
    bool RefusesSwitch() const override { return m_refuses; }

private:
    bool m_refuses;
};

// A slot's 480-byte key map travels in reports of up to 56 bytes.
inline constexpr int kReportsPerKeyMap = (480 + 55) / 56;

class SessionFixture : public ::testing::Test
{
protected:
    // A session on the firmware model, started and attached.
    void StartSession()
    {
        TestCoreApp();
        static int run = 0;
        const std::filesystem::path data =
            std::filesystem::path(std::getenv("XDG_DATA_HOME")) / ("run" + std::to_string(++run));
        paths = profiles::UserPaths::Under(data, TARVELON_PROGRAM_DIR);
        session = std::make_unique<KeyboardSession>(SessionServices{
            .programFolder = TARVELON_PROGRAM_DIR,
            .userPaths = paths,
            .texts = texts,
            .prompt = prompt,
            .bindTransport =
                [this] {
                    device::BindResult bound;
                    bound.transport = keyboard.Functions();
                    bound.ok = bound.transport.Init(0) > 0;
                    return bound;
                },
            .startHidden = true,
            .dimRecordFile = dimRecord,
        });
        session->SetView(&view);
        std::string error;
        EXPECT_TRUE(session->Start(error)) << error;
        session->SetInitDone();
        // Attached: the store rebuilt from the keyboard, the icon switched.
        EXPECT_TRUE(testing::PumpUntil(
            [&] { return session->DeviceCount() == 1 && view.trayIcon == kIconConnected; }));
        view.calls.clear();
        view.lightingRedraws = 0;
        keyboard.model.ClearLog();
    }

    ~SessionFixture() override
    {
        if (session) {
            session->SetView(nullptr);
            session->Stop();
        }
    }

    keys::KeyRecord Record(int slot, int index)
    {
        profiles::StoreSet stores = session->Stores();
        return profiles::ReadRecord(stores, slot, index);
    }

    std::vector<std::string> Shown() const { return prompt.ShownTexts(); }

    TestKeyboard keyboard;
    profiles::UserPaths paths;
    // The screen lock's restore record: one per test, kept across a restart of the session.
    std::filesystem::path dimRecord = [] {
        static int made = 0;
        return std::filesystem::path(std::getenv("XDG_STATE_HOME")) / ("dim-" + std::to_string(++made));
    }();
    testing::FakeTexts texts = KeyTexts();
    platform::ScriptedPrompt prompt;
    RecordingView view;
    std::unique_ptr<KeyboardSession> session;
};

} // namespace tarvelon::session
