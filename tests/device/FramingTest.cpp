// SendCommand, SendRawReport and the checksum: what goes on the wire, how
// replies are matched and how often a request is tried again.
#include "LinkFixture.h"

namespace tarvelon::device::test {
namespace {

using std::chrono::milliseconds;

TEST(ReportChecksum, SumsBytesThreeToSixtyThree)
{
    CommandReport report = CommandReport::Request(CommandCode::WriteParams, 2, 0x1234);
    report.bytes.fill(0xFF);
    // The fill also overwrote the report id and every field of the request, so the id is put back
    // by hand.
    report.bytes[0] = 4;
    report.Seal();
    // 61 bytes of 0xFF = 15555 = 0x3CC3; the id and the checksum bytes are not summed.
    EXPECT_EQ(report.bytes[1], 0xC3);
    EXPECT_EQ(report.bytes[2], 0x3C);
    EXPECT_TRUE(report.ChecksumValid());
    // Byte 63 is the last one summed. It goes from 0xFF to 0xFE, the sum falls to 0x3CC2, and the
    // stored value no longer matches.
    report.bytes[63] ^= 1;
    EXPECT_FALSE(report.ChecksumValid());
}

TEST_F(LinkTest, ShortRequestIsPaddedToSixtyFourBytesWithZeros)
{
    // Bytes 1 and 2 are not the real sum, which would be 0x000D. They must still arrive unchanged,
    // because SendCommand sends the caller's bytes as they are and does not seal them.
    const std::array<std::uint8_t, 8> request{4, 0x11, 0x22, 0x0D, 0, 0, 0, 0};
    std::array<std::uint8_t, 64> reply{};
    // Starts at a value that can't be the result, so the check below proves that the call has set
    // it.
    std::size_t received = 99;
    ASSERT_EQ(link.SendCommand(request, reply, received), LINK_OK);
    EXPECT_EQ(received, 64u);
    ASSERT_EQ(Written().size(), 1u);
    Report expected{};
    std::copy(request.begin(), request.end(), expected.begin());
    EXPECT_EQ(Written()[0], expected);
    EXPECT_EQ(cable.RejectedCalls(), 0) << "the transport must accept our CheckValue";
}

TEST_F(LinkTest, LongRequestIsCutToSixtyFourBytes)
{
    std::vector<std::uint8_t> request(100, 0x5A);
    // Byte 3 holds the command code, by which the reply is matched.
    request[3] = 0x0D;
    std::array<std::uint8_t, 64> reply{};
    std::size_t received = 0;
    ASSERT_EQ(link.SendCommand(request, reply, received), LINK_OK);
    const auto written = Written();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_TRUE(std::equal(written[0].begin(), written[0].end(), request.begin()));
}

TEST_F(LinkTest, LongReplyIsCutToTheCallersBuffer)
{
    std::array<std::uint8_t, 56> payload;
    // The payload runs from 1 to 56 and has no zero, so a copied byte can't be mistaken for
    // padding.
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>(i + 1);
    keyboard.script = [&](const Report& r) { return std::vector<Report>{Answer(r, 0, payload)}; };
    const auto request = CommandReport::Request(CommandCode::Test, 0, 0);
    std::array<std::uint8_t, 80> buffer;
    buffer.fill(0xCC);
    std::size_t received = 0;
    // The span covers 10 of the 80 bytes. Eight header bytes leave room for two of payload, 1 and
    // 2, and byte 10 must keep its 0xCC. An overrun would stay inside the array, where it can be
    // seen.
    ASSERT_EQ(link.SendCommand(request.bytes, std::span(buffer).first(10), received), LINK_OK);
    EXPECT_EQ(received, 10u);
    EXPECT_EQ(buffer[8], 1);
    EXPECT_EQ(buffer[9], 2);
    EXPECT_EQ(buffer[10], 0xCC) << "nothing written past the capacity";
}

// How a keyboard misbehaves on every attempt, and what the exchange gives.
struct RetryCase
{
    const char* name;
    // Called with each report written; what it returns is delivered as the keyboard's replies, in
    // that order.
    std::function<std::vector<Report>(const Report&)> script;
    int expectedResult;
    std::size_t expectedWrites;
    // Zero if no reply matched, otherwise the full 64 bytes, even when the reply carries an error
    // status.
    std::size_t expectedReceived;
};

class RetryTest : public LinkTest, public ::testing::WithParamInterface<RetryCase>
{};

TEST_P(RetryTest, GivesUpAfterThreeAttemptsWithTenMillisecondPauses)
{
    keyboard.script = GetParam().script;
    const auto request = CommandReport::Request(CommandCode::Test, 0, 0);
    std::array<std::uint8_t, 64> reply{};
    std::size_t received = 77;
    EXPECT_EQ(link.SendCommand(request.bytes, reply, received), GetParam().expectedResult);
    EXPECT_EQ(received, GetParam().expectedReceived);
    const auto written = Written();
    ASSERT_EQ(written.size(), GetParam().expectedWrites);
    for (const Report& r : written)
        EXPECT_EQ(r, request.bytes) << "every attempt sends the same report";
    // Each attempt waits once for up to a second, but the pause falls only between attempts: three
    // writes give three waits and two sleeps, two writes give two waits and one sleep.
    EXPECT_EQ(timing.waits, std::vector<milliseconds>(written.size(), milliseconds(1000)));
    EXPECT_EQ(timing.sleeps, std::vector<milliseconds>(written.size() - 1, milliseconds(10)));
}

// Works on a copy and changes nothing but the command code; the checksum bytes keep the value they
// had.
Report WithCode(Report r, std::uint8_t code)
{
    r[kPosCommand] = code;
    return r;
}

// A reply with status FF or FE is tried again like a missing one, but if the third attempt brings
// it too, SendCommand hands it over with LINK_OK. Reading the status is left to the caller.
INSTANTIATE_TEST_SUITE_P(
    Replies, RetryTest,
    ::testing::Values(
        RetryCase{"NoReply", [](const Report&) { return std::vector<Report>{}; }, LINK_NO_REPLY, 3, 0},
        RetryCase{"OtherCommandCode",
                  [](const Report& r) { return std::vector<Report>{WithCode(Answer(r), 0x05)}; },
                  LINK_NO_REPLY, 3, 0},
        RetryCase{"StatusFFEveryTime", [](const Report& r) { return std::vector<Report>{Answer(r, 0xFF)}; },
                  LINK_OK, 3, 64},
        RetryCase{"StatusFEEveryTime", [](const Report& r) { return std::vector<Report>{Answer(r, 0xFE)}; },
                  LINK_OK, 3, 64},
        RetryCase{"StatusFFThenGood",
                  [n = std::make_shared<int>(0)](const Report& r) {
                      // The first two calls answer FF and the third 00, so the good reply comes on
                      // the last attempt allowed. The counter is behind a shared_ptr because
                      // std::function may be copied, and all copies must count together.
                      return std::vector<Report>{Answer(r, ++*n < 3 ? 0xFF : 0x00)};
                  },
                  LINK_OK, 3, 64},
        RetryCase{"DroppedOnceThenGood",
                  [n = std::make_shared<int>(0)](const Report& r) {
                      // Only the first call stays silent, so the second write gets its answer and
                      // there is no third.
                      return ++*n == 1 ? std::vector<Report>{} : std::vector<Report>{Answer(r)};
                  },
                  LINK_OK, 2, 64}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(LinkTest, LateReplyOfAnEarlierRequestIsSkippedNotTaken)
{
    // The interface still holds the answer to an earlier command when this one's arrives.
    keyboard.script = [](const Report& r) {
        Report stale = WithCode(Answer(r), 0x05);
        stale[kPosPayload] = 0xEE;
        // The stale report goes first. Both arrive within one attempt, so the link has to go on
        // waiting after the mismatch rather than write again.
        return std::vector<Report>{stale, Answer(r)};
    };
    const auto request = CommandReport::Request(CommandCode::Test, 0, 0);
    std::array<std::uint8_t, 64> reply{};
    std::size_t received = 0;
    ASSERT_EQ(link.SendCommand(request.bytes, reply, received), LINK_OK);
    EXPECT_EQ(Written().size(), 1u);
    EXPECT_EQ(reply[kPosCommand], 0x0D);
    EXPECT_EQ(reply[kPosPayload], 0x00);
}

// A report on the vendor interface that is not this request's reply, arriving
// before the one that is: the exchange must skip it, not take it.
struct ForeignReplyCase
{
    const char* name;
    // Gets a correct answer to the request, with 0xEE as its payload, and spoils one thing in it.
    std::function<Report(const Report& request)> foreign;
};

class ForeignReplyTest : public LinkTest, public ::testing::WithParamInterface<ForeignReplyCase>
{};

// Makes the checksum right again after a field was changed, so that the field alone tells the
// report from the real reply.
Report Resealed(Report r)
{
    CommandReport sealed{r};
    sealed.Seal();
    return sealed.bytes;
}

TEST_P(ForeignReplyTest, IsSkippedAndTheRequestsOwnReplyTaken)
{
    const std::array<std::uint8_t, 3> own{0x11, 0x22, 0x33};
    keyboard.script = [&](const Report& r) {
        Report foreign = GetParam().foreign(Answer(r, 0, std::array<std::uint8_t, 1>{0xEE}));
        return std::vector<Report>{foreign, Answer(r, 0, own)};
    };
    std::array<std::uint8_t, kPayloadSize> out{};
    // Reads three bytes at address 0x0038, which is 56, one full payload past address 0.
    ASSERT_EQ(link.CmdReadParams(0x0038, 3, out), LINK_OK);
    EXPECT_EQ(Written().size(), 1u) << "the own reply came on the first attempt";
    EXPECT_EQ(out[0], 0x11) << "a byte of another reply was taken";
    EXPECT_EQ(out[2], 0x33);
}

INSTANTIATE_TEST_SUITE_P(Replies, ForeignReplyTest,
                         ::testing::Values(
                             // The answer to a read of the chunk before, come after its attempt timed out.
                             ForeignReplyCase{"OtherAddress",
                                              [](Report r) {
                                                  // Clears the low address byte, so 0x0038 becomes
                                                  // 0x0000.
                                                  r[kPosAddress] = 0x00;
                                                  return Resealed(r);
                                              }},
                             ForeignReplyCase{"OtherLength",
                                              [](Report r) {
                                                  // The request asked for 3 bytes, so a reply that
                                                  // claims 56 belongs to another read.
                                                  r[kPosLength] = 56;
                                                  return Resealed(r);
                                              }},
                             ForeignReplyCase{"BrokenChecksum",
                                              [](Report r) {
                                                  // Not resealed on purpose: command, address and
                                                  // length all match, and only the checksum gives the
                                                  // report away.
                                                  r[kPosChecksum] ^= 0x01;
                                                  return r;
                                              }}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(LinkTest, ShortReplyIsNoAnswer)
{
    // Only the first eight bytes of the reply arrive: status 00, the payload missing.
    keyboard.script = [&](const Report& r) {
        const Report whole = Answer(r);
        BridgeRequest shortReply{USBBRIDGE_TAG_CTRL, 8, whole.data(), 0, nullptr};
        // Hands the link the cut report directly, since a scripted Report always has its full 64
        // bytes. The empty list returned afterwards means that nothing else arrives for this
        // attempt.
        link.HandleNotification(BridgeNotification{USBBRIDGE_KIND_DATA, 0, &shortReply});
        return std::vector<Report>{};
    };
    std::array<std::uint8_t, kPayloadSize> out{};
    EXPECT_NE(link.CmdReadParams(0, 3, out), LINK_OK);
    std::array<std::uint8_t, 64> reply{};
    std::size_t received = 0;
    const auto request = CommandReport::Request(CommandCode::Test, 0, 0);
    EXPECT_EQ(link.SendCommand(request.bytes, reply, received), LINK_NO_REPLY);
    EXPECT_EQ(received, 0u);
}

TEST_F(LinkTest, StatusFFFromTheCommandAfterThreeAttempts)
{
    keyboard.script = [](const Report& r) { return std::vector<Report>{Answer(r, 0xFF)}; };
    // Unlike SendCommand, the Cmd methods turn the status byte of the last reply into a result
    // code of their own.
    EXPECT_EQ(link.CmdTest(), LINK_STATUS_FF);
    EXPECT_EQ(Written().size(), 3u);
    keyboard.script = [](const Report& r) { return std::vector<Report>{Answer(r, 0xFE)}; };
    EXPECT_EQ(link.CmdBeginWrite(), LINK_STATUS_FE);
}

// A transport whose write is refused while a keyboard is attached.
int CountOne(const DeviceSelector*, BridgeCallback, std::uint32_t, std::uint32_t, std::uint32_t*)
{
    return 1;
}
// A Transport holds plain function pointers, which can't capture anything, so the count has to
// live outside the test.
std::atomic<int> g_refusedWrites{0};
int RefuseWrite(const DeviceSelector*, BridgeCallback, std::uint32_t, const std::uint8_t*, std::uint32_t,
                std::uint32_t, std::uint32_t*)
{
    ++g_refusedWrites;
    return USBBRIDGE_ERR_IO;
}
int WriteGivesTwo(const DeviceSelector*, BridgeCallback, std::uint32_t, const std::uint8_t* data,
                  std::uint32_t, std::uint32_t, std::uint32_t*)
{
    // Gives 2 only for the boot report, known by 0xEE in bytes 3 and 4, and 1 for any other write.
    return data[3] == 0xEE && data[4] == 0xEE ? 2 : 1;
}

TEST_F(LinkTest, RefusedWriteFailsAtOnceWithoutRetry)
{
    Transport t = cable.Functions();
    // The copied table keeps the cable's other functions. The count must be 1, so that the failure
    // comes from the write and not from a missing keyboard.
    t.RequestGetDeviceCount = &CountOne;
    t.RequestWriteOne = &RefuseWrite;
    RecordingTiming localTiming;
    DeviceLink refusing(t, localTiming);
    // The fixture's link is stopped first, so that only one link is running on the cable.
    link.Stop();
    ASSERT_EQ(refusing.Start(), LINK_OK);
    // Reset after Start, so only the writes of the command below are counted.
    g_refusedWrites = 0;
    EXPECT_EQ(refusing.CmdTest(), LINK_WRITE_FAILED);
    EXPECT_EQ(g_refusedWrites.load(), 1);
    // With nothing sent there is no reply to wait for, and a refused write is not tried again.
    EXPECT_TRUE(localTiming.waits.empty());
    EXPECT_TRUE(localTiming.sleeps.empty());
}

TEST_F(LinkTest, EnterBootSendsTheBareBootReportAndPassesTheResultOn)
{
    ASSERT_EQ(link.CmdEnterBoot(), 1);
    ASSERT_EQ(Written().size(), 1u);
    Report expected{};
    expected[0] = 4;
    expected[3] = 0xEE;
    expected[4] = 0xEE;
    EXPECT_EQ(Written()[0], expected) << "no checksum, nothing else";
    EXPECT_TRUE(timing.waits.empty()) << "no reply is awaited";

    Transport t = cable.Functions();
    t.RequestWriteOne = &WriteGivesTwo;
    DeviceLink other(t, timing);
    // This link was never started, yet the boot report goes out: CmdEnterBoot does not need a
    // running link, while SendCommand does.
    EXPECT_EQ(other.CmdEnterBoot(), 2) << "the library's result unchanged, even when not 1";
}

TEST_F(LinkTest, StoppedLinkSendsNothing)
{
    link.Stop();
    const auto request = CommandReport::Request(CommandCode::Test, 0, 0);
    std::array<std::uint8_t, 64> reply{};
    std::size_t received = 0;
    // A stopped link refuses before it writes and still sets the received count to zero.
    EXPECT_EQ(link.SendCommand(request.bytes, reply, received), LINK_NO_DEVICE);
    EXPECT_EQ(received, 0u);
    EXPECT_EQ(cable.WriteCount(), 0u) << "no reply could reach a stopped link";
}

} // namespace
} // namespace tarvelon::device::test
