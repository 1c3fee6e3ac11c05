// The session under the screen lock, against the firmware model in the
// process: the keyboard dims and comes back, the lighting panel and the user's
// changes (the slider, tarvelonctl) stay the user's, the keyboard comes back
// dim after a replug, a crash while dimmed is undone at the next start, and
// tarvelonctl's requests are taken or refused by value.
#include "session/ScreenLighting.h"

#include "SessionFixture.h"
#include "ids/MainWindowIds.h"
#include "platform/RegistryStore.h"
#include "session/OutsideChanges.h"

#include <array>
#include <filesystem>

#include <gtest/gtest.h>

namespace tarvelon::session {
namespace {

using Brightness = std::array<uint8_t, kSlotCount>;
constexpr Brightness kFresh{4, 4, 4}; // a fresh slot's record
constexpr Brightness kDimmed{1, 1, 1};

class ScreenLightingSession : public SessionFixture
{
protected:
    Brightness Held() const
    {
        const std::vector<uint8_t> params = keyboard.model.Dump({vkbd::AreaKind::Params});
        Brightness out{};
        for (std::size_t slot = 0; slot < kSlotCount; ++slot)
            out[slot] = params[slot * lighting::kRecordSize + lighting::kBrightness];
        return out;
    }
    void PutBrightness(int slot, uint8_t value)
    {
        std::vector<uint8_t> params = keyboard.model.Dump({vkbd::AreaKind::Params});
        params[static_cast<std::size_t>(slot) * lighting::kRecordSize + lighting::kBrightness] = value;
        ASSERT_TRUE(keyboard.model.Load({vkbd::AreaKind::Params}, params));
    }
    bool Holds(const Brightness& expected)
    {
        return testing::PumpUntil([&] { return Held() == expected; }, std::chrono::seconds(5));
    }
};

TEST_F(ScreenLightingSession, LockDimsUnlockRestoresAndThePanelShowsTheUsersBrightness)
{
    StartSession();
    session->ScreenLocked(true);
    EXPECT_TRUE(Holds(kDimmed));
    session->ReloadLighting();
    EXPECT_EQ(session->Lighting().Vars().brightness, 4) << "the dim is not the user's";
    session->ScreenLocked(false);
    EXPECT_TRUE(Holds(kFresh));
    EXPECT_FALSE(std::filesystem::exists(dimRecord));
}

TEST_F(ScreenLightingSession, TheSliderWhileLockedIsWhatUnlockBringsBack)
{
    StartSession();
    session->ScreenLocked(true);
    ASSERT_TRUE(Holds(kDimmed));
    const int slot = session->SelectedSlot();
    session->Lighting().OnSlider(ids::kBrightnessSlider, 2);
    EXPECT_TRUE(Holds(kDimmed)) << "the keyboard stays dim at the lock screen";
    EXPECT_EQ(session->Lighting().Vars().brightness, 2);
    session->ScreenLocked(false);
    Brightness expected = kFresh;
    expected[static_cast<std::size_t>(slot)] = 2;
    EXPECT_TRUE(Holds(expected));
}

TEST_F(ScreenLightingSession, AnOutsideChangeWhileLockedIsKeptAndDimmedAgain)
{
    StartSession();
    session->ScreenLocked(true);
    ASSERT_TRUE(Holds(kDimmed));
    PutBrightness(2, 3); // tarvelonctl lighting set --slot 2 brightness=3
    session->NoteChangedElsewhere(kChangedLighting);
    EXPECT_TRUE(Holds(kDimmed));
    session->ScreenLocked(false);
    EXPECT_TRUE(Holds(Brightness{4, 4, 3}));
}

TEST_F(ScreenLightingSession, AReplugWhileLockedStaysDim)
{
    StartSession();
    session->ScreenLocked(true);
    ASSERT_TRUE(Holds(kDimmed));
    keyboard.Unplug();
    ASSERT_TRUE(testing::PumpUntil([&] { return session->DeviceCount() == 0; }));
    // A keyboard that forgot the dim (another one, or reset) is dimmed as it comes.
    PutBrightness(0, 4);
    keyboard.Plug();
    ASSERT_TRUE(testing::PumpUntil([&] { return session->DeviceCount() == 1; }));
    EXPECT_TRUE(Holds(kDimmed));
    session->ScreenLocked(false);
    EXPECT_TRUE(Holds(kFresh));
}

TEST_F(ScreenLightingSession, ACrashWhileDimmedIsUndoneAtTheNextStart)
{
    StartSession();
    session->ScreenLocked(true);
    ASSERT_TRUE(Holds(kDimmed));
    // Gone without an unlock, as after a kill: only the record knows.
    session->SetView(nullptr);
    session->Stop();
    session.reset();
    ASSERT_TRUE(std::filesystem::exists(dimRecord));
    EXPECT_EQ(Held(), kDimmed);
    StartSession();
    EXPECT_TRUE(Holds(kFresh));
    EXPECT_FALSE(std::filesystem::exists(dimRecord));
}

TEST_F(ScreenLightingSession, RequestsFromTarvelonctl)
{
    StartSession();
    EXPECT_EQ(session->OnLightsRequest(kLightsSuspend), 1);
    EXPECT_TRUE(Holds(kDimmed));
    EXPECT_EQ(session->OnLightsRequest(LightsSettingRequest(lighting::LockLighting::Off)), 1);
    EXPECT_TRUE(Holds(Brightness{0, 0, 0}));
    EXPECT_EQ(session->OnLightsRequest(kLightsResume), 1);
    EXPECT_TRUE(Holds(kFresh));
    for (const int64_t unknown : {int64_t{0}, int64_t{3}, kLightsSetting + 3, int64_t{-1}})
        EXPECT_EQ(session->OnLightsRequest(unknown), 0) << unknown;
    EXPECT_EQ(session->ScreenLighting().Setting(), lighting::LockLighting::Off);
}

TEST(LockLightingSetting, KeptInTheRegistryStoreDimByDefault)
{
    const std::filesystem::path file =
        std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "lock-lighting" / "registry.reg";
    platform::RegistryStore store(file);
    EXPECT_EQ(ReadLockLighting(store), lighting::LockLighting::Dim);
    ASSERT_TRUE(WriteLockLighting(store, lighting::LockLighting::Leave));
    EXPECT_EQ(ReadLockLighting(platform::RegistryStore(file)), lighting::LockLighting::Leave);
    ASSERT_TRUE(store.WriteString(kScreenLockKey, kLockLightingValue, "bright"));
    EXPECT_EQ(ReadLockLighting(store), lighting::LockLighting::Dim) << "an unknown word";
}

} // namespace
} // namespace tarvelon::session
