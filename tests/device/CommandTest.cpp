// The command set: where each command puts its payload, how the multi-report
// commands chunk, and the active-slot cache.
#include "LinkFixture.h"

#include <numeric>

#include <gmock/gmock.h>

namespace tarvelon::device::test {
namespace {

// The address and length fields of one written report, which is what the chunking tests compare.
struct Chunk
{
    std::uint16_t address;
    std::uint8_t length;
};

std::vector<Chunk> Chunks(const std::vector<Report>& written)
{
    std::vector<Chunk> chunks;
    // The address stands low byte first at index 5 and 6: 0x00 and 0x04 give 1024. The length is
    // at index 4.
    for (const Report& r : written)
        chunks.push_back({static_cast<std::uint16_t>(r[5] | (r[6] << 8)), r[4]});
    return chunks;
}

MATCHER_P2(IsChunk, address, length, "")
{
    return arg.address == address && arg.length == length;
}

// A keyboard whose memory is one 64 KB area per read/write command pair.
class MemoryKeyboard : public ScriptedKeyboard
{
public:
    MemoryKeyboard()
    {
        // The counter is a single byte and wraps, so each cell holds the low 8 bits of its own
        // address. Tests can thus work out untouched contents: address 992 (0x3E0) holds 0xE0.
        std::iota(memory.begin(), memory.end(), std::uint8_t{0});
        script = [this](const Report& r) {
            const std::size_t address = r[5] | (r[6] << 8);
            // The length field may claim up to 255, but a report has room for only kPayloadSize
            // bytes, so the copy is capped there.
            const std::size_t length = std::min<std::size_t>(r[4], kPayloadSize);
            Report reply = Answer(r);
            // Codes outside this list are handled as writes. The framing commands land there too,
            // but with length 0 they copy nothing.
            const bool read =
                r[3] == 0x03 || r[3] == 0x05 || r[3] == 0x07 || r[3] == 0x09 || r[3] == 0x0F || r[3] == 0x10;
            if (read) // a reply always carries a full payload, whatever was asked
                std::copy_n(memory.begin() + address, kPayloadSize, reply.begin() + kPosPayload);
            else
                std::copy_n(r.begin() + kPosPayload, length, memory.begin() + address);
            CommandReport sealed{reply}; // as the keyboard does, over the payload it put in
            sealed.Seal();
            return std::vector<Report>{sealed.bytes};
        };
    }
    // The 64 spare bytes let a full 56-byte payload start at 0xFFFF, the highest address a report
    // can name, without running past the end.
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(0x10000 + 64);
};

// Declaration order matters: the cable is built on the keyboard, and the link on the cable's
// functions and the timing, so each must exist before its user and is destroyed after it.
class CommandTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(link.Start(), LINK_OK); }
    MemoryKeyboard keyboard;
    InProcessTransport cable{keyboard, InProcessOptions{.inlineDelivery = true}};
    RecordingTiming timing;
    DeviceLink link{cable.Functions(), timing};
};

TEST_F(CommandTest, KeyMapBlockTwoCoversAddresses1024To1503InNineChunks)
{
    KeyMapBlock block{};
    ASSERT_EQ(link.CmdReadKeyMap(2, block), LINK_OK);
    std::vector<::testing::Matcher<Chunk>> expected;
    // Blocks start 512 bytes apart but hold 480, so block 2 begins at 1024. Offsets 0 to 392 give
    // eight full chunks of 56; at 448 only 32 bytes are left, which makes the ninth.
    for (unsigned offset = 0; offset < 480; offset += 56)
        expected.push_back(IsChunk(1024 + offset, offset + 56 <= 480 ? 56 : 32));
    EXPECT_THAT(Chunks(cable.WrittenReports()), ::testing::ElementsAreArray(expected));
    for (std::size_t i = 0; i < block.size(); ++i)
        ASSERT_EQ(block[i], keyboard.memory[1024 + i]) << "byte " << i;
    for (const Report& r : cable.WrittenReports()) {
        EXPECT_EQ(r[3], 0x07);
        EXPECT_TRUE(CommandReport{r}.ChecksumValid());
    }
}

TEST_F(CommandTest, KeyMapWriteCarriesTheBlockBytesAtTheirOffsets)
{
    KeyMapBlock block;
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_EQ(link.CmdWriteKeyMap(1, block), LINK_OK);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), keyboard.memory.begin() + 512));
    // Address 992 must still hold its prefilled 0xE0. A last chunk sent as 56 bytes instead of 32
    // would have overwritten it.
    EXPECT_EQ(keyboard.memory[512 + 480], static_cast<std::uint8_t>(512 + 480)) << "nothing past the block";
}

TEST_F(CommandTest, DefaultKeyMapIsOneBlockFromAddressZero)
{
    KeyMapBlock block{};
    ASSERT_EQ(link.CmdReadDefaultKeyMap(block), LINK_OK);
    const auto chunks = Chunks(cable.WrittenReports());
    ASSERT_EQ(chunks.size(), 9u);
    EXPECT_THAT(chunks.front(), IsChunk(0, 56));
    EXPECT_THAT(chunks.back(), IsChunk(448, 32));
    EXPECT_EQ(cable.WrittenReports()[0][3], 0x0F);
}

// The block number is checked before anything goes out, for reading and writing alike, and
// negative numbers are refused with the same code as too large ones.
TEST_F(CommandTest, KeyMapBlockOutsideZeroToTwoSendsNothing)
{
    KeyMapBlock block{};
    for (int bad : {3, 4, -1}) {
        EXPECT_EQ(link.CmdReadKeyMap(bad, block), LINK_BAD_BLOCK) << bad;
        EXPECT_EQ(link.CmdWriteKeyMap(bad, block), LINK_BAD_BLOCK) << bad;
    }
    EXPECT_EQ(cable.WriteCount(), 0u);
}

// A stream of `n` bytes and the address and length of the chunks it must be cut into, in order.
struct StreamCase
{
    std::size_t n;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> chunks;
};

class StreamTest : public CommandTest, public ::testing::WithParamInterface<StreamCase>
{};

TEST_P(StreamTest, MacroWriteAndReadChunkFromAddressZero)
{
    std::vector<std::uint8_t> payload(GetParam().n);
    // XOR with 0xA0 makes each byte differ from the prefilled one at the same address, so data
    // that never reached the keyboard could not read back as equal.
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>(0xA0 ^ i);
    ASSERT_EQ(link.CmdWriteMacros(payload), LINK_OK);
    std::vector<std::uint8_t> back(GetParam().n, 0);
    ASSERT_EQ(link.CmdReadMacros(back), LINK_OK);
    EXPECT_EQ(back, payload);

    const auto written = cable.WrittenReports();
    // Writing and reading are cut the same way, one report per chunk: 57 bytes give two chunks
    // each way, four reports in all. The writes fill the first half of the list, the reads the
    // second. An empty stream succeeds without sending anything.
    ASSERT_EQ(written.size(), 2 * GetParam().chunks.size());
    for (std::size_t i = 0; i < GetParam().chunks.size(); ++i) {
        const auto [address, length] = GetParam().chunks[i];
        EXPECT_THAT(Chunks(written)[i], IsChunk(address, length)) << "write chunk " << i;
        EXPECT_EQ(written[i][3], 0x0A);
        EXPECT_THAT(Chunks(written)[GetParam().chunks.size() + i], IsChunk(address, length))
            << "read chunk " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, StreamTest,
                         ::testing::Values(StreamCase{0, {}}, StreamCase{1, {{0, 1}}},
                                           StreamCase{56, {{0, 56}}}, StreamCase{57, {{0, 56}, {56, 1}}},
                                           StreamCase{112, {{0, 56}, {56, 56}}}));

TEST_F(CommandTest, StreamBeyondTheSixteenBitAddressRangeIsRefusedBeforeSending)
{
    // The last of these 0x10001 bytes would need address 0x10000, which no longer fits the two
    // address bytes. The whole length has to be checked up front, or the keyboard would be left
    // with part of the stream.
    std::vector<std::uint8_t> payload(0x10000 + 1);
    EXPECT_EQ(link.CmdWriteMacros(payload), LINK_BAD_ARGUMENT);
    EXPECT_EQ(cable.WriteCount(), 0u);
}

TEST_F(CommandTest, ReadParamsWithOneByteStillReturnsTheWholePayload)
{
    std::array<std::uint8_t, 56> out{};
    // The length asked for goes into the report unchanged, yet all 56 bytes of `out` are filled,
    // because the reply carries a full payload. Address 0x0100 travels as 0x00 then 0x01.
    ASSERT_EQ(link.CmdReadParams(0x0100, 1, out), LINK_OK);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), keyboard.memory.begin() + 0x100));
    const Report sent = cable.WrittenReports().at(0);
    EXPECT_EQ(sent[3], 0x05);
    EXPECT_EQ(sent[4], 1);
    EXPECT_EQ(sent[5], 0x00);
    EXPECT_EQ(sent[6], 0x01);
}

TEST_F(CommandTest, SingleReportWritesPutTheirBytesAtTheAddress)
{
    const std::array<std::uint8_t, 3> rgb{0x11, 0x22, 0x33};
    // The address comes to 57, and first(1) sends just one of the three bytes.
    ASSERT_EQ(link.CmdWriteParams(1 * 42 + 15, std::span(rgb).first(1)), LINK_OK);
    EXPECT_EQ(keyboard.memory[57], 0x11);
    // Colours take three bytes per key and 512 per block: block 2, key 5 starts at 2 * 512 + 5 * 3
    // = 1039, so the three bytes land at 1039 to 1041.
    ASSERT_EQ(link.CmdWriteKeyColors(2, 5, rgb), LINK_OK);
    EXPECT_EQ(keyboard.memory[2 * 512 + 15], 0x11);
    EXPECT_EQ(keyboard.memory[2 * 512 + 17], 0x33);
    std::array<std::uint8_t, 56> back{};
    ASSERT_EQ(link.CmdReadKeyColors(2, 5, 3, back), LINK_OK);
    EXPECT_EQ(back[0], 0x11);
    const auto written = cable.WrittenReports();
    // Here 0x11 is the code of the colour write, not the first colour byte that happens to have
    // the same value.
    EXPECT_EQ(written[1][3], 0x11);
    EXPECT_EQ(written[2][3], 0x10);
}

TEST_F(CommandTest, PayloadsThatDoNotFitOneReportAreRefusedBeforeSending)
{
    // One byte more than the 56 a report holds. Single-report commands refuse it; they do not
    // split it as the stream commands do.
    const std::vector<std::uint8_t> tooLong(57, 1);
    EXPECT_EQ(link.CmdWriteParams(0, tooLong), LINK_BAD_ARGUMENT);
    EXPECT_EQ(link.CmdWriteKeyColors(0, 0, tooLong), LINK_BAD_ARGUMENT);
    const std::array<std::uint8_t, 3> rgb{};
    // 200 * 512 is 102400, above the highest address of 65535. Cut to 16 bits it would hit some
    // other place in memory.
    EXPECT_EQ(link.CmdWriteKeyColors(200, 0, rgb), LINK_BAD_ARGUMENT) << "address beyond 16 bits";
    EXPECT_EQ(link.CmdWriteKeyColors(-1, 0, rgb), LINK_BAD_ARGUMENT);
    EXPECT_EQ(cable.WriteCount(), 0u);
}

TEST_F(CommandTest, FramingCommandsCarryNoPayloadAndEndWritePausesFirst)
{
    struct Case
    {
        // A pointer to member lets one loop run commands that differ only in code and pause.
        int (DeviceLink::*command)();
        std::uint8_t code;
        bool pausesFirst;
    };
    const Case cases[] = {
        {&DeviceLink::CmdBeginWrite, 0x01, false}, {&DeviceLink::CmdEndWrite, 0x02, true},
        {&DeviceLink::CmdTest, 0x0D, false},       {&DeviceLink::CmdCommand0B, 0x0B, false},
        {&DeviceLink::CmdCommand0C, 0x0C, true},   {&DeviceLink::CmdCommand0E, 0x0E, false},
    };
    for (const Case& c : cases) {
        // Cleared for each command so that the count below shows this command's pause alone.
        timing.sleeps.clear();
        const std::size_t before = cable.WriteCount();
        ASSERT_EQ((link.*c.command)(), LINK_OK);
        ASSERT_EQ(cable.WriteCount(), before + 1);
        // Everything but the leading 4, the code and the checksum stays zero. Comparing the full
        // report therefore also proves that length and address are zero.
        Report expected{};
        expected[0] = 4;
        expected[3] = c.code;
        CommandReport sealed{expected};
        sealed.Seal();
        EXPECT_EQ(cable.WrittenReports().back(), sealed.bytes) << int(c.code);
        EXPECT_EQ(timing.sleeps.size(), c.pausesFirst ? 1u : 0u) << int(c.code);
    }
}

TEST_F(CommandTest, InfoReadAndWriteRoundTripTheWholeBlock)
{
    DeviceInfo info;
    ASSERT_EQ(link.CmdReadInfo(info), LINK_OK);
    EXPECT_TRUE(std::equal(info.bytes.begin(), info.bytes.end(), keyboard.memory.begin()));
    info.bytes[10] = 2;
    ASSERT_EQ(link.CmdWriteInfo(info), LINK_OK);
    EXPECT_EQ(keyboard.memory[10], 2);
    // The whole block is 44 bytes, so it fits one report and needs no chunking.
    EXPECT_EQ(cable.WrittenReports()[1][4], 44);
}

TEST_F(CommandTest, ActiveSlotIsReadOnceThenServedFromTheCache)
{
    // Byte 10 of the info block holds the active slot. The first call reads the block from the
    // keyboard and the second sends nothing; only forgetting the slot causes another report.
    keyboard.memory[10] = 1;
    EXPECT_EQ(link.ReadActiveProfile(), 1);
    EXPECT_EQ(link.ReadActiveProfile(), 1);
    EXPECT_EQ(cable.WriteCount(), 1u);
    link.ForgetActiveProfile();
    EXPECT_EQ(link.ReadActiveProfile(), 1);
    EXPECT_EQ(cable.WriteCount(), 2u);
}

TEST_F(CommandTest, SettingTheSlotPatchesOnlyByteTenAndCachesIt)
{
    const std::vector<std::uint8_t> before(keyboard.memory.begin(), keyboard.memory.begin() + 44);
    // The slot is changed by reading the info block, replacing byte 10 and writing all 44 bytes
    // back. The other 43 must come through unchanged, since the write covers them too.
    ASSERT_EQ(link.SetActiveProfile(2), LINK_OK);
    EXPECT_EQ(link.CachedActiveProfile(), 2);
    for (std::size_t i = 0; i < 44; ++i)
        EXPECT_EQ(keyboard.memory[i], i == 10 ? 2 : before[i]) << "byte " << i;
    EXPECT_EQ(link.ReadActiveProfile(), 2);
    EXPECT_EQ(cable.WriteCount(), 2u) << "one read, one write, then the cache";
}

TEST_F(CommandTest, SettingTheSlotWithoutAKeyboardChangesNothing)
{
    keyboard.memory[10] = 1;
    ASSERT_EQ(link.ReadActiveProfile(), 1);
    cable.Unplug();
    // With no keyboard the change ends before anything is written, so the cached 1 is still true
    // and is kept. A negative slot is refused just the same. The single report counted is the read
    // at the start.
    EXPECT_EQ(link.SetActiveProfile(2), LINK_NO_DEVICE);
    EXPECT_EQ(link.CachedActiveProfile(), 1);
    EXPECT_EQ(link.SetActiveProfile(-1), LINK_BAD_ARGUMENT);
    EXPECT_EQ(link.CachedActiveProfile(), 1);
    EXPECT_EQ(cable.WriteCount(), 1u);
}

TEST_F(CommandTest, FailingWriteAfterAGoodReadLeavesTheSlotUnknown)
{
    keyboard.memory[10] = 1;
    ASSERT_EQ(link.ReadActiveProfile(), 1);
    // A copy is needed, because the replacement script below calls the original for the commands
    // it lets through.
    auto memoryScript = keyboard.script;
    keyboard.script = [&](const Report& r) {
        return r[3] == 0x04 ? std::vector<Report>{Answer(r, 0xFF)} : memoryScript(r);
    };
    EXPECT_EQ(link.SetActiveProfile(2), LINK_STATUS_FF);
    // After a refused write the link cannot tell which slot the keyboard is on, so neither the old
    // nor the new value may stay cached; -1 stands for unknown.
    EXPECT_EQ(link.CachedActiveProfile(), -1);
    keyboard.script = memoryScript;
    const std::size_t writes = cable.WriteCount();
    // The refused write never reached the memory script, so the keyboard still holds slot 1.
    EXPECT_EQ(link.ReadActiveProfile(), 1) << "asks the keyboard again";
    EXPECT_EQ(cable.WriteCount(), writes + 1);
}

TEST_F(CommandTest, ReadThatFailsStopsAndKeepsWhatWasFilled)
{
    auto memoryScript = keyboard.script;
    keyboard.script = [&](const Report& r) {
        const unsigned address = r[5] | (r[6] << 8);
        // Chunks at 0 and 56 are answered normally; the third, at 112, gets status 0xFE on each
        // attempt.
        return address >= 112 ? std::vector<Report>{Answer(r, 0xFE)} : memoryScript(r);
    };
    KeyMapBlock block{};
    EXPECT_EQ(link.CmdReadKeyMap(0, block), LINK_STATUS_FE);
    EXPECT_EQ(cable.WriteCount(), 2u + 3u) << "two good chunks, then three attempts of the third";
    EXPECT_EQ(block[111], 111);
    // Keeps the zero it was initialised with, although the keyboard holds 112 there, so nothing
    // from the failed replies was copied. Callers must treat a block from a failed read as only
    // partly filled.
    EXPECT_EQ(block[112], 0);
}

// Every command of a keyboard that is not there: nothing written, LINK_NO_DEVICE.
TEST(NoKeyboard, EveryCommandGivesNoDeviceWithoutWriting)
{
    ScriptedKeyboard keyboard;
    InProcessTransport cable(keyboard, InProcessOptions{.inlineDelivery = true, .keyboards = 0});
    RecordingTiming timing;
    DeviceLink link(cable.Functions(), timing);
    // Starting succeeds without a keyboard; its absence shows up in each command's result.
    ASSERT_EQ(link.Start(), LINK_OK);
    KeyMapBlock block{};
    DeviceInfo info;
    std::array<std::uint8_t, 56> params{};
    std::vector<std::uint8_t> macros(100);
    const std::array<std::uint8_t, 3> rgb{};
    const std::vector<std::pair<const char*, std::function<int()>>> commands{
        {"BeginWrite", [&] { return link.CmdBeginWrite(); }},
        {"EndWrite", [&] { return link.CmdEndWrite(); }},
        {"ReadInfo", [&] { return link.CmdReadInfo(info); }},
        {"WriteInfo", [&] { return link.CmdWriteInfo(info); }},
        {"ReadParams", [&] { return link.CmdReadParams(0, 1, params); }},
        {"WriteParams", [&] { return link.CmdWriteParams(0, rgb); }},
        {"ReadKeyMap", [&] { return link.CmdReadKeyMap(0, block); }},
        {"WriteKeyMap", [&] { return link.CmdWriteKeyMap(0, block); }},
        {"ReadMacros", [&] { return link.CmdReadMacros(macros); }},
        {"WriteMacros", [&] { return link.CmdWriteMacros(macros); }},
        {"Test", [&] { return link.CmdTest(); }},
        {"ReadDefaultKeyMap", [&] { return link.CmdReadDefaultKeyMap(block); }},
        {"WriteKeyColors", [&] { return link.CmdWriteKeyColors(0, 0, rgb); }},
        {"ReadKeyColors", [&] { return link.CmdReadKeyColors(0, 0, 3, params); }},
    };
    for (const auto& [name, command] : commands)
        EXPECT_EQ(command(), LINK_NO_DEVICE) << name;
    EXPECT_EQ(cable.WriteCount(), 0u);
    // With no keyboard a command returns at once, without waiting for a reply that cannot come.
    EXPECT_TRUE(timing.waits.empty());
}

TEST(DeviceInfoFields, ReadTheirBytes)
{
    DeviceInfo info;
    info.bytes[8] = 0x02;
    info.bytes[9] = 0x01;
    info.bytes[10] = 2;
    info.bytes[11] = 0x80;
    info.bytes[12] = 1;
    info.bytes[13] = 5;
    info.bytes[43] = 32;
    // The version is stored low byte first: 0x02 and 0x01 read as 0x0102.
    EXPECT_EQ(info.FirmwareVersion(), 0x0102);
    EXPECT_EQ(info.ActiveProfile(), 2);
    // Byte 11 counts units of 128 bytes, so 0x80 means 16384.
    EXPECT_EQ(info.MacroCapacityBytes(), 0x80u * 128u);
    EXPECT_EQ(info.ModeList()[0], 1);
    // The mode list runs from byte 12 to byte 43, 32 entries, so its last entry is the 32 set
    // above.
    EXPECT_EQ(info.ModeList()[31], 32);
    EXPECT_TRUE(info.SupportsMode(5));
    EXPECT_FALSE(info.SupportsMode(6));
    // The unset entries between are zero, so a plain search of the list would wrongly report mode
    // 0 as supported.
    EXPECT_FALSE(info.SupportsMode(0)) << "0 marks an empty entry, not a mode";
}

} // namespace
} // namespace tarvelon::device::test
