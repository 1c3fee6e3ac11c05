// TransportCallback with arbitrary notifications, both while a command waits
// for its reply and while none does. Every pointer handed in points into a real
// buffer of at least the length that travels with it, as the library promises.
#include "device/DeviceLink.h"
#include "device/testing/InProcessTransport.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <memory>

namespace {

using namespace tarvelon::device;

// Never sleeps; while a command waits, the notification under test arrives.
class ReplayTiming : public LinkTiming
{
public:
    // Null means that nothing arrives during a wait. The pointer is borrowed, so what it points to
    // must outlive the command that waits.
    const BridgeNotification* next = nullptr;
    void Sleep(std::chrono::milliseconds) override {}
    // Delivers the notification on the waiting thread itself, then looks at the event without
    // blocking. The result thus tells whether the callback signalled it, and the caller's time-out
    // plays no part. A command that waits more than once gets the same notification each time.
    WaitResult Wait(AutoResetEvent& event, std::chrono::milliseconds) override
    {
        if (next)
            TransportCallback(next);
        return event.WaitFor(std::chrono::milliseconds(0));
    }
};

class CountingEvents : public LinkEvents
{
public:
    void OnBankToggle() override { ++calls; }
    void OnSettingsChanged() override { ++calls; }
    void OnIndicator(bool) override { ++calls; }
    void OnKeyboardCountChanged(int count) override { calls += count > 0 ? 1 : 0; }
    unsigned calls = 0;
};

// A keyboard that never answers by itself.
class SilentKeyboard : public SimulatedKeyboard
{
public:
    // Adds nothing to the list of replies, so that an answer can come only from the notification
    // under test.
    void OnVendorReport(std::span<const std::uint8_t, USBBRIDGE_REPORT_SIZE>, std::vector<Report>&) override
    {}
};

// The member order matters: cable refers to keyboard, and link is built from cable and timing, so
// each must be constructed before its user and destroyed after it.
struct Harness
{
    SilentKeyboard keyboard;
    InProcessTransport cable{keyboard, InProcessOptions{.inlineDelivery = true}};
    ReplayTiming timing;
    CountingEvents events;
    DeviceLink link{cable.Functions(), timing};
    Harness()
    {
        link.SetEvents(&events);
        link.Start();
    }
};

constexpr std::uint32_t kTags[] = {USBBRIDGE_TAG_CTRL, USBBRIDGE_TAG_CONS, USBBRIDGE_TAG_DEL, 0};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built on the first input and kept for the later ones, so link state left by one input can
    // carry over into the next.
    static Harness harness;
    FuzzedDataProvider fuzz(data, size);

    const bool asReply = fuzz.ConsumeBool();
    const std::uint32_t kind = fuzz.ConsumeBool() ? fuzz.ConsumeIntegralInRange<std::uint32_t>(0, 1)
                                                  : fuzz.ConsumeIntegral<std::uint32_t>();
    // 0 to 3 pick a tag from kTags; 4 takes an arbitrary one from the input.
    const std::uint8_t tagPick = fuzz.ConsumeIntegralInRange<std::uint8_t>(0, 4);
    const std::uint32_t tag = tagPick < 4 ? kTags[tagPick] : fuzz.ConsumeIntegral<std::uint32_t>();
    const bool nullRequest = fuzz.ConsumeIntegralInRange<int>(0, 15) == 0;
    const bool nullData = fuzz.ConsumeIntegralInRange<int>(0, 7) == 0;
    const bool withReport = fuzz.ConsumeBool();
    const std::size_t dataOffset = fuzz.ConsumeIntegralInRange<std::size_t>(0, 3); // odd alignment too
    const std::size_t eventOffset = fuzz.ConsumeIntegralInRange<std::size_t>(0, 5);
    const std::uint32_t count = fuzz.ConsumeIntegral<std::uint32_t>();
    const std::uint8_t command = fuzz.ConsumeIntegral<std::uint8_t>();
    std::vector<std::uint8_t> bytes = fuzz.ConsumeRemainingBytes<std::uint8_t>();
    bytes.resize(bytes.size() + dataOffset + 8); // room for the offsets below

    const std::uint8_t* payload = nullData ? nullptr : bytes.data() + dataOffset;
    // Gives back the size before the padding. With 20 bytes left and offset 3, the buffer grows to
    // 31, the length is 31 - 3 - 8 = 20, and the payload ends at 23, inside the buffer.
    const std::uint32_t length = static_cast<std::uint32_t>(bytes.size() - dataOffset - 8);
    // Offset 5 stands for no event code. The buffer has at least 8 bytes, so even offset 4 leaves
    // 4 readable ones.
    const std::uint8_t* eventCode = eventOffset < 5 ? bytes.data() + eventOffset : nullptr;
    const BridgeReport report{0, 0, length, payload, eventCode};
    const BridgeRequest request{tag, kind == USBBRIDGE_KIND_COUNT_CHANGED ? count : length, payload, 1,
                                withReport ? &report : nullptr};
    const BridgeNotification notification{kind, 0, nullRequest ? nullptr : &request};

    if (asReply) {
        harness.timing.next = &notification;
        CommandReport sent = CommandReport::Request(static_cast<CommandCode>(command), 0, 0);
        sent.Seal();
        std::array<std::uint8_t, 64> reply{};
        std::size_t received = 0;
        // The room for the reply varies from 0 to 64 bytes: a first byte of 200 gives 200 % 65 =
        // 5. Reading bytes[0] is valid for an empty input too, thanks to the padding.
        Unexamined(harness.link.SendCommand(sent.bytes, std::span(reply).first(bytes[0] % 65), received));
        // The harness outlives this call but the notification is on its stack, so the pointer must
        // not stay behind.
        harness.timing.next = nullptr;
        if (received > 64)
            __builtin_trap();
    } else {
        TransportCallback(&notification);
    }
    return 0;
}
