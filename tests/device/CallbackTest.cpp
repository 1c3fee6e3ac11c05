// TransportCallback: replies reach the waiting command only, keyboard events
// reach the main window's handlers, and no notification can crash it.
#include "LinkFixture.h"

namespace tarvelon::device::test {
namespace {

// Writes each event down as text in order of arrival, so one vector comparison checks the kind,
// the order and that nothing else came.
class RecordingEvents : public LinkEvents
{
public:
    std::vector<std::string> seen;
    void OnBankToggle() override { seen.push_back("bank"); }
    void OnSettingsChanged() override { seen.push_back("settings"); }
    void OnIndicator(bool on) override { seen.push_back(on ? "indicator on" : "indicator off"); }
    void OnKeyboardCountChanged(int count) override { seen.push_back("count " + std::to_string(count)); }
};

class CallbackTest : public LinkTest
{
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        link.SetEvents(&events);
    }
    RecordingEvents events;
};

struct EventCase
{
    std::uint16_t code;
    std::vector<std::string> expected;
};

// CallbackTest is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second testing::Test base.
class EventTest : public CallbackTest, public ::testing::WithParamInterface<EventCase>
{};

TEST_P(EventTest, ConsumerEventCodesReachTheirHandler)
{
    cable.RaiseEvent(GetParam().code);
    EXPECT_EQ(events.seen, GetParam().expected);
}

// The codes that must do nothing sit close to real ones: 0x02FE is one below the bank toggle,
// 0x1812 one above "indicator on", and 0xFF02 is 0x02FF with its bytes swapped, which catches a
// code read in the wrong byte order.
INSTANTIATE_TEST_SUITE_P(Codes, EventTest,
                         ::testing::Values(EventCase{0x02FF, {"bank"}}, EventCase{0x0401, {"settings"}},
                                           EventCase{0x1810, {"indicator off"}},
                                           EventCase{0x1811, {"indicator on"}}, EventCase{0x0000, {}},
                                           EventCase{0x02FE, {}}, EventCase{0xFF02, {}},
                                           EventCase{0x1812, {}}));

TEST_F(CallbackTest, BankToggleFlipsTheBankAndSendsItOnTheLedInterface)
{
    // The second byte carries the bank: 0x02 at the start, 0x03 after one toggle, 0x02 again after
    // two. The start value itself is not sent, so two toggles give exactly two LED writes, each
    // with the new state.
    EXPECT_EQ(link.BankStatus(), (std::array<std::uint8_t, 2>{0x05, 0x02}));
    cable.RaiseEvent(0x02FF);
    EXPECT_EQ(link.BankStatus(), (std::array<std::uint8_t, 2>{0x05, 0x03}));
    cable.RaiseEvent(0x02FF);
    EXPECT_EQ(link.BankStatus(), (std::array<std::uint8_t, 2>{0x05, 0x02}));
    const std::vector<std::vector<std::uint8_t>> expected{{0x05, 0x03}, {0x05, 0x02}};
    EXPECT_EQ(keyboard.ledWrites, expected);
    EXPECT_EQ(cable.RejectedCalls(), 0);
    EXPECT_EQ(cable.WriteCount(), 0u) << "no command report, no reply awaited";
}

TEST_F(CallbackTest, KeyboardCountChangesReachTheirHandler)
{
    // The fixture begins with one keyboard, so unplugging reports 0, plugging in reports 1, and
    // the last call reports 2.
    cable.Unplug();
    cable.Plug();
    cable.SetKeyboardCount(2);
    EXPECT_EQ(events.seen, (std::vector<std::string>{"count 0", "count 1", "count 2"}));
}

TEST_F(CallbackTest, ReplyWhileNoCommandWaitsIsDropped)
{
    // 0x0D at index 3 is the code CmdTest sends, so this stray reply would fit the command issued
    // below if the link kept it.
    std::array<std::uint8_t, 64> data{4, 0, 0, 0x0D};
    const BridgeRequest request{USBBRIDGE_TAG_CTRL, 64, data.data(), 1, nullptr};
    const BridgeNotification notification{USBBRIDGE_KIND_DATA, 0, &request};
    EXPECT_EQ(TransportCallback(&notification), 1);
    // The next command still waits for its own reply.
    keyboard.script = [](const Report&) { return std::vector<Report>{}; };
    EXPECT_EQ(link.CmdTest(), LINK_NO_REPLY);
}

// Notifications no well-behaved library sends; each must be survived and ignored.
struct OddCase
{
    const char* name;
    std::uint32_t kind;
    std::uint32_t tag;
    std::uint32_t length;
    bool withData;
    bool withReport;
    bool withEventCode;
};

class OddNotificationTest : public CallbackTest, public ::testing::WithParamInterface<OddCase>
{};

TEST_P(OddNotificationTest, IsIgnoredWithoutHarm)
{
    const OddCase& c = GetParam();
    // Low byte first this is 0x02FF, the bank toggle. A notification wrongly taken for an event
    // would therefore leave "bank" in the recorded events instead of passing unnoticed.
    static const std::array<std::uint8_t, 2> code{0xFF, 0x02};
    std::array<std::uint8_t, 2> shortData{4, 0};
    // The report and the request around it get the same length and data pointer, so a case
    // describes both levels with one set of fields.
    const BridgeReport report{0, 0, c.length, c.withData ? shortData.data() : nullptr,
                              c.withEventCode ? code.data() : nullptr};
    const BridgeRequest request{c.tag, c.length, c.withData ? shortData.data() : nullptr, 1,
                                c.withReport ? &report : nullptr};
    const BridgeNotification notification{c.kind, 0, &request};
    EXPECT_EQ(TransportCallback(&notification), 1);
    EXPECT_TRUE(events.seen.empty());
    EXPECT_EQ(link.CmdTest(), LINK_OK) << "the link still works";
}

INSTANTIATE_TEST_SUITE_P(
    Notifications, OddNotificationTest,
    ::testing::Values(
        OddCase{"UnknownKind", 7, USBBRIDGE_TAG_CTRL, 2, true, true, true},
        OddCase{"UnknownTag", USBBRIDGE_KIND_DATA, 0x41424344, 2, true, true, true},
        OddCase{"CountChangeOnConsumerChannel", USBBRIDGE_KIND_COUNT_CHANGED, USBBRIDGE_TAG_CONS, 1, false,
                false, false},
        OddCase{"ReplyWithoutData", USBBRIDGE_KIND_DATA, USBBRIDGE_TAG_CTRL, 64, false, true, false},
        OddCase{"ReplyTooShortForACode", USBBRIDGE_KIND_DATA, USBBRIDGE_TAG_CTRL, 2, true, true, false},
        OddCase{"EventWithoutReport", USBBRIDGE_KIND_DATA, USBBRIDGE_TAG_CONS, 2, true, false, false},
        OddCase{"EventWithoutCode", USBBRIDGE_KIND_DATA, USBBRIDGE_TAG_CONS, 2, true, true, false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(CallbackTest, NullNotificationAndNullRequestAreIgnored)
{
    EXPECT_EQ(TransportCallback(nullptr), 1);
    const BridgeNotification empty{USBBRIDGE_KIND_DATA, 0, nullptr};
    EXPECT_EQ(TransportCallback(&empty), 1);
    EXPECT_TRUE(events.seen.empty());
}

TEST_F(CallbackTest, HugeCountIsClampedNotWrappedNegative)
{
    // A count change carries the count in the unsigned length field. Converted straight to int,
    // 0xFFFFFFFF would come out as -1; the handler must see INT_MAX instead.
    const BridgeRequest request{USBBRIDGE_TAG_CTRL, 0xFFFFFFFFu, nullptr, 1, nullptr};
    const BridgeNotification notification{USBBRIDGE_KIND_COUNT_CHANGED, 0, &request};
    EXPECT_EQ(TransportCallback(&notification), 1);
    ASSERT_EQ(events.seen.size(), 1u);
    EXPECT_EQ(events.seen[0], "count " + std::to_string(INT_MAX));
}

TEST_F(CallbackTest, StoppedLinkNoLongerReceivesAndAnotherMayStart)
{
    link.Stop();
    cable.RaiseEvent(0x0401);
    EXPECT_TRUE(events.seen.empty());
    // This can start only because the fixture's link was stopped first;
    // OnlyOneLinkIsStartedAtATime shows the refusal otherwise.
    DeviceLink second(cable.Functions(), timing);
    RecordingEvents secondEvents;
    second.SetEvents(&secondEvents);
    ASSERT_EQ(second.Start(), LINK_OK);
    cable.RaiseEvent(0x0401);
    EXPECT_EQ(secondEvents.seen, std::vector<std::string>{"settings"});
}

TEST_F(CallbackTest, OnlyOneLinkIsStartedAtATime)
{
    DeviceLink second(cable.Functions(), timing);
    // The fixture's link is still running, so the second one is turned away and stays unstarted.
    EXPECT_EQ(second.Start(), LINK_WRITE_FAILED);
    EXPECT_FALSE(second.Started());
}

} // namespace
} // namespace tarvelon::device::test
