// A keyboard whose every answer the test scripts, on a cable that delivers the
// reply inside the write, and timing that records instead of waiting.
#pragma once

#include "device/DeviceLink.h"
#include "device/testing/InProcessTransport.h"

#include <functional>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

namespace tarvelon::device::test {

// The reply a keyboard gives to a request: same code, address and length, a status and a payload.
inline Report Answer(const Report& request, std::uint8_t status = 0,
                     std::span<const std::uint8_t> payload = {})
{
    Report reply{};
    std::copy_n(request.begin(), kPosPayload, reply.begin());
    reply[kPosStatus] = status;
    std::copy(payload.begin(), payload.end(), reply.begin() + kPosPayload);
    CommandReport sealed{reply};
    sealed.Seal();
    return sealed.bytes;
}

class ScriptedKeyboard : public SimulatedKeyboard
{
public:
    // Replies to one request; the default answers every request with status 0.
    std::function<std::vector<Report>(const Report& request)> script = [](const Report& request) {
        return std::vector<Report>{Answer(request)};
    };
    std::vector<std::vector<std::uint8_t>> ledWrites;

    void OnVendorReport(std::span<const std::uint8_t, USBBRIDGE_REPORT_SIZE> report,
                        std::vector<Report>& replies) override
    {
        Report request;
        std::copy(report.begin(), report.end(), request.begin());
        for (const Report& reply : script(request))
            replies.push_back(reply);
    }
    void OnLedStatus(std::span<const std::uint8_t> data) override
    {
        ledWrites.emplace_back(data.begin(), data.end());
    }
};

class RecordingTiming : public LinkTiming
{
public:
    std::vector<std::chrono::milliseconds> sleeps;
    std::vector<std::chrono::milliseconds> waits;
    void Sleep(std::chrono::milliseconds duration) override { sleeps.push_back(duration); }
    // Replies arrive inside the write, so the event is already set when it will ever be.
    WaitResult Wait(AutoResetEvent& event, std::chrono::milliseconds timeout) override
    {
        waits.push_back(timeout);
        return event.WaitFor(std::chrono::milliseconds(0));
    }
};

class LinkTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(link.Start(), LINK_OK); }

    std::vector<Report> Written() const { return cable.WrittenReports(); }

    ScriptedKeyboard keyboard;
    InProcessTransport cable{keyboard, InProcessOptions{.inlineDelivery = true}};
    RecordingTiming timing;
    DeviceLink link{cable.Functions(), timing};
};

} // namespace tarvelon::device::test
