// One connection of the SDK server fed bytes as a client sends them: version
// negotiation, the replies every advertised version needs, LED and mode
// requests turned into actions, values refused against the mode's flags and
// ranges, and the bad input that closes the connection.
#include "openrgb/Protocol.h"

#include "Hex.h"

#include <gtest/gtest.h>

namespace tarvelon::openrgb {
namespace {

using testing::Cat;
using testing::Hex;

// Feeds raw packets to a Connection and checks the Step that comes out of each: a reply, an action
// for the lighting, a refusal or a reason to close. The helpers build packets from the inside out,
// with the mode or colour fields first, then the data_size, then the header. The fixture keeps one
// connection for a whole test, so a negotiated version and half-received bytes carry over from one
// send to the next. Tests that need a clean state make their own Connection. The controller has
// three LEDs in one zone, a per-LED mode at index 0 and an effect at index 1, and the limits of
// that effect decide which values are refused.
Controller TwoModeController()
{
    Controller c;
    c.name = "K";
    Mode direct;
    direct.name = "Direct";
    direct.flags = kHasPerLedColour | kManualSave;
    direct.colourMode = kColourModePerLed;
    Mode effect;
    effect.name = "Reactive";
    effect.value = 10;
    effect.flags = kHasSpeed | kHasBrightness | kHasDirectionLR | kHasModeSpecificColour | kHasRandomColour;
    // The range runs backwards, with 4 as the slow end and 0 as the fast one. A check must order
    // the two ends first: 2 lies inside and 5 outside.
    effect.speedMin = 4;
    effect.speedMax = 0;
    effect.brightnessMax = 4;
    // Exactly one colour is taken, so both an empty list and a list of two are refused.
    effect.coloursMin = 1;
    effect.coloursMax = 1;
    effect.colourMode = kColourModeSpecific;
    effect.colours = {0x0000FF};
    c.modes = {direct, effect};
    c.zone = {.name = "Z", .height = 1, .width = 3, .matrix = {0, 1, 2}};
    c.leds = {{"A", 0}, {"B", 1}, {"C", 2}};
    c.colours = {0, 0, 0};
    return c;
}

std::vector<uint8_t> Request(uint32_t device, uint32_t id, const std::vector<uint8_t>& body = {})
{
    return Packet(device, id, body);
}

// A body that starts with data_size: counting itself, or (older clients) not.
std::vector<uint8_t> Sized(const std::vector<uint8_t>& rest, bool countsItself = true)
{
    Writer writer;
    // Three colours with their count take 14 bytes, so data_size is 18 when it counts itself and
    // 14 when it does not.
    writer.U32(static_cast<uint32_t>(rest.size() + (countsItself ? 4 : 0)));
    return Cat({writer.Take(), rest});
}

// The defaults form a request that the effect at index 1 accepts, so a case names only the fields
// it wants wrong. Changing a default here can make the refusal cases fail for another reason than
// the one they name.
struct ModeValues
{
    int32_t index = 1;
    uint32_t speed = 2;
    uint32_t brightness = 3;
    uint32_t direction = kDirectionRight;
    uint32_t colourMode = kColourModeSpecific;
    std::vector<uint32_t> colours = {0x00332211};
};

// The rest of a 1101/1102 body after data_size, as `version` lays the mode out.
std::vector<uint8_t> ModeRest(uint32_t version, const ModeValues& v)
{
    // The order of the writes is the wire layout. From version 3 on there are three more 32-bit
    // fields, which makes the block 12 bytes longer than in version 2.
    Writer w;
    w.I32(v.index);
    w.String("whatever the client calls it");
    w.I32(77);         // value, echoed and not trusted
    w.U32(0xFFFFFFFF); // flags, not trusted either
    w.U32(0);
    w.U32(100); // a speed range of the client's own
    if (version >= 3) {
        w.U32(0);
        w.U32(100);
    }
    // The client claims that the mode takes 0 to 9 colours. The controller's own limit of one
    // colour must still win, as the case with two colours shows.
    w.U32(0);
    w.U32(9);
    w.U32(v.speed);
    if (version >= 3)
        w.U32(v.brightness);
    w.U32(v.direction);
    w.U32(v.colourMode);
    w.U16(static_cast<uint16_t>(v.colours.size()));
    // Red is the low byte, so 0x00332211 goes out as 11 22 33 00.
    for (uint32_t colour : v.colours)
        w.Colour(colour);
    return w.Take();
}

std::vector<uint8_t> Negotiate(uint32_t clientMax)
{
    Writer w;
    w.U32(clientMax);
    return Request(0, kRequestProtocolVersion, w.Take());
}

class OpenRgbConnection : public ::testing::Test
{
protected:
    // Drains the connection until it has no whole packet left. The result is empty when the bytes
    // end inside the first packet; those bytes stay in the connection for the next call.
    std::vector<Step> Send(const std::vector<uint8_t>& bytes)
    {
        m_connection.Feed(bytes);
        std::vector<Step> steps;
        while (std::optional<Step> step = m_connection.Next(m_controllers))
            steps.push_back(std::move(*step));
        return steps;
    }
    // Even a request that is ignored must give one step, so a missing step is a failure. The empty
    // Step returned then lets the test go on without touching the front of an empty vector.
    Step SendOne(const std::vector<uint8_t>& bytes)
    {
        std::vector<Step> steps = Send(bytes);
        EXPECT_EQ(steps.size(), 1u);
        return steps.empty() ? Step{} : steps.front();
    }

    // Handed to the connection at each Next, so a test can change the list between two requests
    // and the next answer follows it.
    std::vector<Controller> m_controllers{TwoModeController()};
    Connection m_connection;
};

TEST_F(OpenRgbConnection, NegotiatesTheSmallerVersionAndAnswersWithOurs)
{
    EXPECT_EQ(m_connection.Version(), 0u) << "a client that never sends 40 speaks 0";
    // One connection negotiates four times, and the latest request counts: the version goes from 3
    // up to 5, down to 0, and for 9 stops at 5.
    for (uint32_t client : {3u, 5u, 0u, 9u}) {
        const Step step = SendOne(Negotiate(client));
        // The fields are the magic, device 0, packet 40 (0x28), a body of 4 bytes and version 5.
        // The reply is the same whatever the client offers.
        EXPECT_EQ(step.reply, Hex("4f524742 00000000 28000000 04000000 05000000"));
        EXPECT_EQ(m_connection.Version(), std::min(client, 5u));
    }
}

TEST_F(OpenRgbConnection, AnswersCountProfilesAndPlugins)
{
    EXPECT_EQ(SendOne(Request(0, kRequestControllerCount)).reply,
              Hex("4f524742 00000000 00000000 04000000 01000000"));
    // An empty list is a data_size of 6, counting itself, and a 16-bit count of zero. Packet 0x96
    // is 150, and the plugin list below is 200 (0xc8).
    EXPECT_EQ(SendOne(Request(0, kRequestProfileList)).reply,
              Hex("4f524742 00000000 96000000 06000000 060000000000"));
    EXPECT_EQ(SendOne(Request(0, kRequestPluginList)).reply,
              Hex("4f524742 00000000 c8000000 06000000 060000000000"));
    m_controllers.clear();
    EXPECT_EQ(SendOne(Request(0, kRequestControllerCount)).reply,
              Hex("4f524742 00000000 00000000 04000000 00000000"));
}

TEST_F(OpenRgbConnection, ControllerDataIsLaidOutInTheVersionTheRequestCarries)
{
    // The request's own version decides, not the negotiated one; none means 0.
    SendOne(Negotiate(3));
    // No row expects layout 3, so using the negotiated version by mistake would fail each of them.
    // Version 6 is answered in layout 5, the newest one.
    const struct
    {
        std::vector<uint8_t> body;
        uint32_t layout;
    } cases[] = {{{}, 0}, {Hex("01000000"), 1}, {Hex("05000000"), 5}, {Hex("06000000"), 5}};
    for (const auto& c : cases) {
        const Step step = SendOne(Request(0, kRequestControllerData, c.body));
        EXPECT_EQ(step.reply, Packet(0, kRequestControllerData, ControllerData(m_controllers[0], c.layout)))
            << "layout " << c.layout;
    }
}

TEST_F(OpenRgbConnection, PacketsSplitAnywhereComeOutWhole)
{
    const std::vector<uint8_t> stream =
        Cat({Negotiate(4), Request(0, kRequestControllerCount), Request(0, kSetClientName, Hex("41726300"))});
    std::vector<Step> steps;
    // Each byte is a feed of its own, so the 56 bytes are cut at every possible place in the
    // headers and the bodies.
    for (uint8_t byte : stream) {
        for (Step& step : Send({byte}))
            steps.push_back(std::move(step));
    }
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].packetId, kRequestProtocolVersion);
    EXPECT_EQ(steps[1].packetId, kRequestControllerCount);
    // The name arrives as 41 72 63 00, and the closing zero byte is not part of it.
    EXPECT_EQ(m_connection.ClientName(), "Arc");
    EXPECT_EQ(m_connection.Pending(), 0u);
    EXPECT_FALSE(m_connection.Closed());
}

TEST_F(OpenRgbConnection, HalfAHeaderWaitsForTheRest)
{
    const std::vector<uint8_t> count = Request(0, kRequestControllerCount);
    // Nine bytes hold the magic, the device and the first byte of the packet id, so the cut falls
    // inside a field.
    EXPECT_TRUE(Send({count.begin(), count.begin() + 9}).empty());
    EXPECT_FALSE(m_connection.Closed());
    EXPECT_EQ(Send({count.begin() + 9, count.end()}).size(), 1u);
}

TEST_F(OpenRgbConnection, LedUpdatesBecomeActions)
{
    // A count of 3 comes first, then four bytes a colour: 01 02 03 00 is read as 0x030201.
    const std::vector<uint8_t> colours = Hex("0300 01020300 04050600 07080900");
    for (bool countsItself : {true, false}) {
        for (uint32_t id : {kUpdateLeds, kUpdateZoneLeds}) {
            // A zone update has the zone's index between data_size and the colours. Zone 0 starts
            // at LED 0, so both requests must give the same action.
            const std::vector<uint8_t> rest =
                id == kUpdateZoneLeds ? Cat({Hex("00000000"), colours}) : colours;
            const Step step = SendOne(Request(0, id, Sized(rest, countsItself)));
            ASSERT_TRUE(step.action) << id << (countsItself ? "" : " (older data_size)");
            const auto& update = std::get<LedUpdate>(*step.action);
            EXPECT_EQ(update.first, 0u);
            EXPECT_EQ(update.colours, (std::vector<uint32_t>{0x030201, 0x060504, 0x090807}));
            EXPECT_TRUE(step.reply.empty());
        }
    }
    // This request has no data_size, just the LED's index and one colour, eight bytes in all.
    const Step single = SendOne(Request(0, kUpdateSingleLed, Hex("02000000 0a0b0c00")));
    ASSERT_TRUE(single.action);
    EXPECT_EQ(std::get<LedUpdate>(*single.action).first, 2u);
    EXPECT_EQ(std::get<LedUpdate>(*single.action).colours, std::vector<uint32_t>{0x0c0b0a});
    // Fewer colours than LEDs set the first ones.
    const Step two = SendOne(Request(0, kUpdateLeds, Sized(Hex("0200 01020300 04050600"))));
    EXPECT_EQ(std::get<LedUpdate>(*two.action).colours.size(), 2u);
}

TEST_F(OpenRgbConnection, ModeUpdatesAreReadInTheNegotiatedVersion)
{
    for (uint32_t version : {0u, 2u, 3u, 5u}) {
        // A new connection for each version keeps the one negotiated before from deciding the
        // layout.
        Connection connection;
        connection.Feed(Negotiate(version));
        // Takes the step of the negotiation out first; otherwise the Next below would return it in
        // place of the mode update.
        ASSERT_TRUE(connection.Next(m_controllers));
        for (uint32_t id : {kUpdateMode, kSaveMode}) {
            connection.Feed(Request(0, id, Sized(ModeRest(version, {}))));
            const std::optional<Step> step = connection.Next(m_controllers);
            ASSERT_TRUE(step && step->action)
                << "version " << version << ": " << (step ? step->closeReason : "");
            const auto& update = std::get<ModeUpdate>(*step->action);
            EXPECT_EQ(update.mode, 1u);
            // Both requests carry the same block and are read the same way; only this flag tells
            // the host to save.
            EXPECT_EQ(update.save, id == kSaveMode);
            EXPECT_EQ(update.speed, 2u);
            // Below version 3 the packet has no brightness field, so the value must be absent and
            // not zero or a default.
            EXPECT_EQ(update.brightness, version >= 3 ? std::optional<uint32_t>(3) : std::nullopt);
            EXPECT_EQ(update.direction, kDirectionRight);
            EXPECT_EQ(update.colours, std::vector<uint32_t>{0x00332211});
        }
    }
}

TEST_F(OpenRgbConnection, ValuesOutsideTheModeAreRefusedAndTheConnectionGoesOn)
{
    // Version 5 puts the brightness in the packet, which the brightness case needs.
    SendOne(Negotiate(5));
    struct Case
    {
        const char* what;
        ModeValues values;
    };
    const Case cases[] = {
        {"speed beyond the slow end", {.speed = 5}},
        {"brightness beyond 4", {.brightness = 9}},
        {"a direction the mode lacks", {.direction = kDirectionUp}},
        {"per-LED colour on an effect", {.colourMode = kColourModePerLed}},
        {"no colour mode on a coloured effect", {.colourMode = kColourModeNone, .colours = {}}},
        {"an unknown colour mode", {.colourMode = 7}},
        {"two colours where one is taken", {.colours = {1, 2}}},
        {"no colour where one is needed", {.colours = {}}},
    };
    for (const Case& c : cases) {
        // The rows share one connection, so each row also shows that the refusal before it left
        // the connection usable and in step with the packets.
        const Step step = SendOne(Request(0, kUpdateMode, Sized(ModeRest(5, c.values))));
        EXPECT_FALSE(step.action) << c.what;
        EXPECT_FALSE(step.refused.empty()) << c.what;
        EXPECT_TRUE(step.closeReason.empty()) << c.what;
    }
    // Values of a control the mode lacks are not looked at: Direct has no speed.
    const Step direct = SendOne(Request(
        0, kUpdateMode,
        Sized(ModeRest(5, {.index = 0, .speed = 99, .colourMode = kColourModePerLed, .colours = {}}))));
    ASSERT_TRUE(direct.action) << direct.refused;
    EXPECT_FALSE(std::get<ModeUpdate>(*direct.action).speed);
}

TEST_F(OpenRgbConnection, CustomModeNamesDirect)
{
    // Direct moves to index 1, so code that simply took the first mode would fail. The list copies
    // both modes before the old vector is replaced.
    m_controllers[0].modes = {m_controllers[0].modes[1], m_controllers[0].modes[0]};
    const Step step = SendOne(Request(0, kSetCustomMode));
    ASSERT_TRUE(step.action);
    EXPECT_EQ(std::get<ModeUpdate>(*step.action).mode, 1u);
    EXPECT_TRUE(step.reply.empty());
}

TEST_F(OpenRgbConnection, RequestsWithNothingToDoAreSkipped)
{
    for (uint32_t id : {uint32_t{kRequestRescanDevices}, uint32_t{kSaveProfile}, uint32_t{kPluginSpecific},
                        uint32_t{kResizeZone}, 4242u}) {
        // A skipped request still uses up its whole body, or the next header would be read from
        // the middle of it.
        const Step step = SendOne(Request(0, id, Hex("01000000 02000000")));
        EXPECT_TRUE(step.reply.empty() && !step.action && step.closeReason.empty()) << id;
    }
}

TEST_F(OpenRgbConnection, BadInputClosesTheConnection)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Three colours fit the three LEDs, so the rows that use them fail only for the device, the
    // zone or the size they get wrong.
    const std::vector<uint8_t> threeColours = Hex("0300 01020300 04050600 07080900");
    // No row negotiates first, so the connection speaks version 0. That is why the block laid out
    // for version 3 is wrong: it is 12 bytes too long. The body beyond the cap claims 0x00100000
    // bytes, and its header alone must close the connection, without a wait for the rest.
    const Case cases[] = {
        {"wrong magic", Hex("4f52474300000000 00000000 00000000")},
        {"a body beyond the cap, before it is sent", Hex("4f524742 00000000 1a040000 00001000")},
        {"data_size that lies", Request(0, kUpdateLeds, Cat({Hex("64000000"), threeColours}))},
        {"data_size without the bytes", Request(0, kUpdateLeds, Hex("0600"))},
        {"a colour count beyond the packet", Request(0, kUpdateLeds, Sized(Hex("0400 01020300")))},
        {"more colours than LEDs",
         Request(0, kUpdateLeds, Sized(Hex("0400 01000000 02000000 03000000 04000000")))},
        {"a controller that does not exist", Request(1, kRequestControllerData, Hex("05000000"))},
        {"LEDs of a controller that does not exist", Request(1, kUpdateLeds, Sized(threeColours))},
        {"a zone that does not exist",
         Request(0, kUpdateZoneLeds, Sized(Cat({Hex("01000000"), threeColours})))},
        {"an LED index beyond the last", Request(0, kUpdateSingleLed, Hex("03000000 01020300"))},
        {"a negative LED index", Request(0, kUpdateSingleLed, Hex("ffffffff 01020300"))},
        {"a single LED update of the wrong size", Request(0, kUpdateSingleLed, Hex("00000000 01020300 00"))},
        {"a mode that does not exist", Request(0, kUpdateMode, Sized(ModeRest(0, {.index = 2})))},
        {"a negative mode", Request(0, kSaveMode, Sized(ModeRest(0, {.index = -1})))},
        {"a mode block laid out for another version", Request(0, kUpdateMode, Sized(ModeRest(3, {})))},
        {"a version request without its number", Request(0, kRequestProtocolVersion)},
        {"a controller request of odd size", Request(0, kRequestControllerData, Hex("0500"))},
    };
    for (const Case& c : cases) {
        // Closing is final, so each row needs its own connection.
        Connection connection;
        connection.Feed(c.bytes);
        const std::optional<Step> step = connection.Next(m_controllers);
        ASSERT_TRUE(step) << c.what;
        EXPECT_FALSE(step->closeReason.empty()) << c.what;
        EXPECT_TRUE(step->reply.empty() && !step->action) << c.what;
        EXPECT_TRUE(connection.Closed()) << c.what;
        // Nothing more is read from a closed connection.
        connection.Feed(Request(0, kRequestControllerCount));
        // The request fed after the close is a valid one, so only the closed state can keep it
        // from being answered.
        EXPECT_FALSE(connection.Next(m_controllers)) << c.what;
    }
}

TEST(OpenRgbDeviceList, UpdatedIsAnEmptyPacket100)
{
    EXPECT_EQ(DeviceListUpdatedPacket(), Hex("4f524742 00000000 64000000 00000000"));
}

} // namespace
} // namespace tarvelon::openrgb
