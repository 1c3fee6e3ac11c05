// The firmware model answers reports as the keyboard does: framing checks,
// address checks per area, read/write round trips, faults and the boot report.
#include "vkbd/FirmwareModel.h"

#include "ReportBuilder.h"

#include <gtest/gtest.h>

namespace tarvelon::vkbd {
namespace {

using test::MakeReport;
using test::Pattern;
using test::Payload;

// The checksum is stored low byte first: 0x2E in byte 1 and 0x01 in byte 2 read as 0x012E.
std::uint16_t ReplyChecksumField(const Report& r)
{
    return static_cast<std::uint16_t>(r[1] | (r[2] << 8));
}

// Adds bytes 3 to 63, leaving out the report id and the checksum field itself. The largest sum is
// 61 * 255 = 15555, so 16 bits never overflow.
std::uint16_t SumOf(const Report& r)
{
    unsigned sum = 0;
    for (std::size_t i = 3; i < kReportSize; ++i)
        sum += r[i];
    return static_cast<std::uint16_t>(sum);
}

// For requests that must be answered. A missing reply is recorded as a failure, and a zeroed
// report is returned so that callers can still index it. EXPECT is used because gtest's ASSERT
// macros need a function that returns void.
Report Exchange(FirmwareModel& model, const Report& request)
{
    const auto reply = model.HandleReport(request);
    EXPECT_TRUE(reply.has_value());
    return reply.value_or(Report{});
}

// --- framing ------------------------------------------------------------

TEST(FirmwareModelFraming, ReplyRepeatsCommandLengthAddressAndCarriesItsOwnChecksum)
{
    FirmwareModel model;
    const Report reply = Exchange(model, MakeReport(0x05, 10, 42));
    EXPECT_EQ(reply[0], 4);
    EXPECT_EQ(reply[3], 0x05);
    EXPECT_EQ(reply[4], 10);
    EXPECT_EQ(reply[5], 42);
    EXPECT_EQ(reply[6], 0);
    EXPECT_EQ(reply[7], kStatusOk);
    // The sum is taken over the reply itself, because its status and data make it differ from the
    // request.
    EXPECT_EQ(ReplyChecksumField(reply), SumOf(reply));
}

// One byte to overwrite in an otherwise correct report.
struct DamagedReport
{
    const char* name;
    int byte;
    std::uint8_t value;
};

class FirmwareModelDamaged : public ::testing::TestWithParam<DamagedReport>
{};

TEST_P(FirmwareModelDamaged, IsAnsweredWithStatusFEAndChangesNothing)
{
    FirmwareModel model;
    const auto before = model.Dump({AreaKind::Params});
    Report request = MakeReport(0x06, 4, 0, {9, 9, 9, 9});
    // Must come after MakeReport has filled in the checksum, or the damage would be summed in and
    // go unnoticed.
    request[GetParam().byte] = GetParam().value;
    const Report reply = Exchange(model, request);
    EXPECT_EQ(reply[7], kStatusBadReport);
    // The command is still repeated, so the sender can tell which report was rejected.
    EXPECT_EQ(reply[3], 0x06);
    EXPECT_EQ(model.Dump({AreaKind::Params}), before);
}

// The request sums to 6 + 4 + 4 * 9 = 46, or 0x2E, so its checksum bytes are 2E 00 and both
// checksum rows differ from them. Setting byte 63 to 1 raises the sum to 47 while the field still
// says 46.
INSTANTIATE_TEST_SUITE_P(Cases, FirmwareModelDamaged,
                         ::testing::Values(DamagedReport{"ReportIdZero", 0, 0},
                                           DamagedReport{"ReportIdFive", 0, 5},
                                           DamagedReport{"ChecksumLow", 1, 0x00},
                                           DamagedReport{"ChecksumHigh", 2, 0x7F},
                                           DamagedReport{"PayloadAfterChecksum", 63, 0x01}),
                         [](const auto& p) { return std::string(p.param.name); });

// This command has no payload, so everything after the first eight bytes is zero. Padding the
// short form restores the same report and the same checksum, hence an identical reply.
TEST(FirmwareModelFraming, ShortReportIsZeroPadded)
{
    FirmwareModel model;
    const Report full = MakeReport(0x01, 0, 0);
    const std::vector<std::uint8_t> eight(full.begin(), full.begin() + 8);
    const Report reply = Exchange(model, MakeReport(0x01, 0, 0));
    const auto shortReply = model.HandleReport(eight);
    ASSERT_TRUE(shortReply);
    EXPECT_EQ(*shortReply, reply);
}

// --- address checks -----------------------------------------------------

struct RangeCase
{
    const char* name;
    std::uint8_t cmd;
    std::uint8_t length;
    std::uint16_t address;
    std::uint8_t status;
};

class FirmwareModelRange : public ::testing::TestWithParam<RangeCase>
{};

TEST_P(FirmwareModelRange, AnswersTheExpectedStatus)
{
    FirmwareModel model; // capacity 0x80 units: 16384 macro bytes
    const RangeCase& c = GetParam();
    const Report reply = Exchange(model, MakeReport(c.cmd, c.length, c.address, Pattern(c.length, 1)));
    EXPECT_EQ(reply[7], c.status);
}

// The rows sit on both sides of each limit. Parameters end at 256, so 250 + 6 fits and 250 + 7
// does not. Key maps start every 512 bytes but use only 480: at offset 448 a length of 32 fits, 33
// does not, and 480 itself lies in the gap. Macros end at 0x80 * 128 = 16384. The colour banks end
// at 4 * 512 = 2048, which 2046 + 3 passes.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirmwareModelRange,
    ::testing::Values(RangeCase{"InfoWhole", 0x03, 44, 0, kStatusOk},
                      RangeCase{"InfoTooLong", 0x03, 45, 0, kStatusRefused},
                      RangeCase{"InfoShifted", 0x03, 44, 1, kStatusRefused},
                      RangeCase{"ParamsLastRecord", 0x05, 56, 84, kStatusOk},
                      RangeCase{"ParamsEnd", 0x06, 6, 250, kStatusOk},
                      RangeCase{"ParamsPastEnd", 0x06, 7, 250, kStatusRefused},
                      RangeCase{"KeyMapLastChunk", 0x07, 32, 2 * 512 + 448, kStatusOk},
                      RangeCase{"KeyMapPast480", 0x07, 33, 2 * 512 + 448, kStatusRefused},
                      RangeCase{"KeyMapGap", 0x08, 1, 480, kStatusRefused},
                      RangeCase{"KeyMapBlock3", 0x08, 8, 3 * 512, kStatusRefused},
                      RangeCase{"MacrosLastBytes", 0x0A, 56, 16384 - 56, kStatusOk},
                      RangeCase{"MacrosPastCapacity", 0x09, 56, 16384 - 55, kStatusRefused},
                      RangeCase{"DefaultMapEnd", 0x0F, 32, 448, kStatusOk},
                      RangeCase{"DefaultMapPast", 0x0F, 1, 480, kStatusRefused},
                      RangeCase{"ColoursLastBank", 0x11, 54, 3 * 512 + 144 * 3, kStatusOk},
                      RangeCase{"ColoursPastBank3", 0x11, 3, 2046, kStatusRefused},
                      RangeCase{"LengthOver56", 0x06, 57, 0, kStatusRefused},
                      RangeCase{"UnknownCommand", 0x20, 0, 0, kStatusRefused},
                      RangeCase{"TestCommand", 0x0D, 0, 0, kStatusOk}),
    [](const auto& p) { return std::string(p.param.name); });

// --- round trips ----------------------------------------------------------

struct RoundTrip
{
    const char* name;
    std::uint8_t writeCmd;
    std::uint8_t readCmd;
    // The address as sent in the report, which includes the block number for key maps and colours.
    std::uint16_t address;
    std::uint8_t length;
    Area area;
    // The same place counted from the start of the dumped area. For KeyMap2Tail the address 1472
    // is 2 * 512 + 448, which gives block 2 and offset 448.
    std::size_t areaOffset;
};

class FirmwareModelRoundTrip : public ::testing::TestWithParam<RoundTrip>
{};

// Checks the bytes twice, through the read command and through Dump. A read and a write that
// shared the same wrong address would agree with each other, and only the dump would show it.
TEST_P(FirmwareModelRoundTrip, WrittenBytesReadBackAndLandInTheArea)
{
    FirmwareModel model;
    const RoundTrip& c = GetParam();
    const auto bytes = Pattern(c.length, 0x31);
    EXPECT_EQ(Exchange(model, MakeReport(c.writeCmd, c.length, c.address, bytes))[7], kStatusOk);
    const Report reply = Exchange(model, MakeReport(c.readCmd, c.length, c.address));
    EXPECT_EQ(reply[7], kStatusOk);
    EXPECT_EQ(Payload(reply, c.length), bytes);
    const auto area = model.Dump(c.area);
    // Stops the test before the iterators below could run past the end of a short area.
    ASSERT_GE(area.size(), c.areaOffset + c.length);
    EXPECT_EQ(std::vector<std::uint8_t>(area.begin() + c.areaOffset, area.begin() + c.areaOffset + c.length),
              bytes);
}

// InfoHead stops at byte 7, because from byte 8 on the block holds values the model keeps for
// itself and would not read back as written.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirmwareModelRoundTrip,
    ::testing::Values(RoundTrip{"InfoHead", 0x04, 0x03, 0, 8, {AreaKind::Info}, 0},
                      RoundTrip{"ParamsSlot2", 0x06, 0x05, 84, 42, {AreaKind::Params}, 84},
                      RoundTrip{"KeyMap0", 0x08, 0x07, 56, 56, {AreaKind::KeyMap, 0}, 56},
                      RoundTrip{"KeyMap2Tail", 0x08, 0x07, 1024 + 448, 32, {AreaKind::KeyMap, 2}, 448},
                      RoundTrip{"Macros", 0x0A, 0x09, 112, 56, {AreaKind::Macros}, 112},
                      RoundTrip{"ColoursBank2", 0x11, 0x10, 2 * 512 + 60, 3, {AreaKind::Colours, 2}, 60}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(FirmwareModelCommands, ReadParamsAlwaysAnswers56Bytes)
{
    FirmwareModel model;
    // Asks for a single byte at 42, yet the payload must hold bytes 42 to 97.
    const Report reply = Exchange(model, MakeReport(0x05, 1, 42));
    const auto area = model.Dump({AreaKind::Params});
    EXPECT_EQ(Payload(reply, 56), std::vector<std::uint8_t>(area.begin() + 42, area.begin() + 98));
    EXPECT_EQ(reply[4], 1); // the length byte still repeats the request
}

TEST(FirmwareModelCommands, InfoBlockCarriesTheOptionsAndKeepsThemOnWriteBack)
{
    // The values differ from the defaults where the test needs to see that the options reach the
    // block.
    ModelOptions options;
    options.firmware = 0x0101;
    options.capacityUnits = 0x10;
    options.modes = {1, 2, 3, 5};
    FirmwareModel model(options);
    Report reply = Exchange(model, MakeReport(0x03, 44, 0));
    std::vector<std::uint8_t> info = Payload(reply, 44);
    // Bytes 8 and 9 hold the firmware number, byte 10 the active slot, byte 11 the capacity in
    // units of 128 bytes, and the modes follow from byte 12 with zero after the last one.
    EXPECT_EQ(info[8], 0x01);
    EXPECT_EQ(info[9], 0x01);
    EXPECT_EQ(info[10], 0);
    EXPECT_EQ(info[11], 0x10);
    EXPECT_EQ(std::vector<std::uint8_t>(info.begin() + 12, info.begin() + 17),
              (std::vector<std::uint8_t>{1, 2, 3, 5, 0}));
    EXPECT_EQ(model.Dump({AreaKind::Macros}).size(), 0x10u * 128);

    // The program writes the block back with the active slot patched; the
    // firmware's own facts survive whatever the block says.
    info[10] = 2;
    info[8] = 0xFF;
    info[11] = 0xFF;
    EXPECT_EQ(Exchange(model, MakeReport(0x04, 44, 0, info))[7], kStatusOk);
    EXPECT_EQ(model.ActiveSlot(), 2);
    reply = Exchange(model, MakeReport(0x03, 44, 0));
    // The payload starts at byte 8 of the report, so info byte 8 is reply byte 16. It shows 0x01
    // again, not the 0xFF just written.
    EXPECT_EQ(reply[8 + 8], 0x01);
    EXPECT_EQ(reply[8 + 11], 0x10);

    info[10] = 3; // there is no fourth slot
    EXPECT_EQ(Exchange(model, MakeReport(0x04, 44, 0, info))[7], kStatusRefused);
    // The refused write must leave the slot chosen earlier in place.
    EXPECT_EQ(model.ActiveSlot(), 2);
}

// The colour address names a bank but no slot. The same address is written twice with a slot
// change in between, and the two writes must land in different memory.
TEST(FirmwareModelCommands, KeyColoursGoToTheActiveSlotsBanks)
{
    FirmwareModel model;
    Exchange(model, MakeReport(0x11, 3, 2 * 512 + 60, {1, 2, 3}));
    // Reads the whole block first, so that writing it back changes nothing but the active slot.
    std::vector<std::uint8_t> info = Payload(Exchange(model, MakeReport(0x03, 44, 0)), 44);
    info[10] = 1;
    Exchange(model, MakeReport(0x04, 44, 0, info));
    Exchange(model, MakeReport(0x11, 3, 2 * 512 + 60, {4, 5, 6}));

    // The third value picks the slot. Slot 0 is read after the second write to prove that it was
    // not overwritten.
    const auto slot0 = model.Dump({AreaKind::Colours, 2, 0});
    const auto slot1 = model.Dump({AreaKind::Colours, 2, 1});
    EXPECT_EQ(std::vector<std::uint8_t>(slot0.begin() + 60, slot0.begin() + 63),
              (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(std::vector<std::uint8_t>(slot1.begin() + 60, slot1.begin() + 63),
              (std::vector<std::uint8_t>{4, 5, 6}));
}

TEST(FirmwareModelCommands, FreshMemoryHasDefaultLightingEmptyMacrosAndDefaultKeyMaps)
{
    FirmwareModel model;
    const auto params = model.Dump({AreaKind::Params});
    for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
        // Each slot has its own record, placed one after the other, so slot 1 starts one record
        // size in.
        const auto* r = params.data() + slot * kLightingRecordSize;
        EXPECT_EQ(r[0], 2) << "mode, slot " << slot;
        EXPECT_EQ(r[1], 4) << "brightness";
        EXPECT_EQ(r[2], 2) << "speed";
        EXPECT_EQ(r[3], 0) << "direction";
        EXPECT_EQ(r[15], 0) << "report rate";
    }
    const auto macros = model.Dump({AreaKind::Macros});
    // Only the pair AA 55 counts as the start of a payload; one matching byte alone is allowed.
    EXPECT_FALSE(macros[0] == 0xAA && macros[1] == 0x55) << "a fresh macro area holds no payload";
    const auto& defaults = FactoryDefaultKeyMap();
    EXPECT_EQ(model.Dump({AreaKind::DefaultKeyMap}),
              std::vector<std::uint8_t>(defaults.begin(), defaults.end()));
    for (unsigned k = 0; k < kKeyMapCount; ++k)
        EXPECT_EQ(model.Dump({AreaKind::KeyMap, k}),
                  std::vector<std::uint8_t>(defaults.begin(), defaults.end()));
}

TEST(FirmwareModelCommands, WritesOutsideABeginEndFrameAreAccepted)
{
    FirmwareModel model;
    // Sent as the very first report, with no other command before it. Byte 1 is the brightness of
    // slot 0, which starts at 4, so reading 3 proves the write took effect.
    EXPECT_EQ(Exchange(model, MakeReport(0x06, 1, 1, {3}))[7], kStatusOk);
    EXPECT_EQ(model.Dump({AreaKind::Params})[1], 3);
}

// --- faults -------------------------------------------------------------

TEST(FirmwareModelFaults, DropSkipsRepliesButTheKeyboardStillDidTheWork)
{
    FirmwareModel model;
    // The count is the number of replies to swallow, so the third request is answered again.
    model.InjectFault(FaultKind::Drop, 2);
    EXPECT_FALSE(model.HandleReport(MakeReport(0x06, 1, 1, {1})));
    EXPECT_FALSE(model.HandleReport(MakeReport(0x06, 1, 2, {1})));
    EXPECT_TRUE(model.HandleReport(MakeReport(0x06, 1, 3, {1})));
    const auto params = model.Dump({AreaKind::Params});
    // Fresh memory holds 4 and 2 here, so finding 1 in both places shows that the unanswered
    // writes were carried out.
    EXPECT_EQ(params[1], 1);
    EXPECT_EQ(params[2], 1);
}

struct StatusFault
{
    const char* name;
    FaultKind kind;
    std::uint8_t status;
};

class FirmwareModelStatusFault : public ::testing::TestWithParam<StatusFault>
{};

// Unlike Drop, a status fault answers but skips the work, so the sender may simply repeat the
// request.
TEST_P(FirmwareModelStatusFault, RefusesTheNextRepliesAndChangesNothing)
{
    FirmwareModel model;
    model.InjectFault(GetParam().kind, 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Exchange(model, MakeReport(0x06, 1, 1, {1}))[7], GetParam().status);
    // Still the factory brightness after two refused writes; the third write, with the fault used
    // up, changes it.
    EXPECT_EQ(model.Dump({AreaKind::Params})[1], 4);
    EXPECT_EQ(Exchange(model, MakeReport(0x06, 1, 1, {1}))[7], kStatusOk);
    EXPECT_EQ(model.Dump({AreaKind::Params})[1], 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, FirmwareModelStatusFault,
                         ::testing::Values(StatusFault{"FF", FaultKind::StatusFF, kStatusRefused},
                                           StatusFault{"FE", FaultKind::StatusFE, kStatusBadReport}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(FirmwareModelFaults, WrongCodeAnswersAnotherCommandThenRecovers)
{
    FirmwareModel model;
    model.InjectFault(FaultKind::WrongCode, 1);
    // Any other command code will do; the test does not fix which one is sent.
    EXPECT_NE(Exchange(model, MakeReport(0x03, 44, 0))[3], 0x03);
    EXPECT_EQ(Exchange(model, MakeReport(0x03, 44, 0))[3], 0x03);
}

// The status fault is injected first but the drop still acts first, so the kind decides the order.
// The dropped report must not use up the status fault, which then hits the second request.
TEST(FirmwareModelFaults, DropComesBeforeStatusAndClearEndsAll)
{
    FirmwareModel model;
    model.InjectFault(FaultKind::StatusFF, 1);
    model.InjectFault(FaultKind::Drop, 1);
    EXPECT_FALSE(model.HandleReport(MakeReport(0x01, 0, 0)));
    EXPECT_EQ(Exchange(model, MakeReport(0x01, 0, 0))[7], kStatusRefused);
    // Five drops are pending, so an answer right after ClearFaults proves that all of them are
    // gone.
    model.InjectFault(FaultKind::Drop, 5);
    model.ClearFaults();
    EXPECT_EQ(Exchange(model, MakeReport(0x01, 0, 0))[7], kStatusOk);
}

// --- boot report, log, status writes -------------------------------------

TEST(FirmwareModelBoot, BootReportIsNeverAnsweredAndCallsTheHandler)
{
    FirmwareModel model;
    int calls = 0;
    model.SetBootHandler([&] { ++calls; });
    // The checksum stays zero although bytes 3 and 4 sum to 0x1DC. The report must be taken as a
    // boot request all the same, not answered with a bad report status.
    Report boot{};
    boot[0] = 4;
    boot[3] = 0xEE;
    boot[4] = 0xEE;
    EXPECT_FALSE(model.HandleReport(boot));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(model.BootRequests(), 1u);
    ASSERT_EQ(model.Log().size(), 1u);
    // Byte 4 is logged as the length like in any other report, so 0xEE appears as 238. The dashes
    // mean that no reply was sent.
    EXPECT_EQ(FormatLogLine(model.Log()[0]), "cmd=ee len=238 addr=0000 status=--");
}

// Covers the three outcomes a line can show: an accepted report, a damaged one and one whose reply
// was dropped. The address is printed in hex and the length in decimal, so 56 and 0038 are the
// same number.
TEST(FirmwareModelLog, OneLinePerReportInOrder)
{
    FirmwareModel model;
    model.HandleReport(MakeReport(0x0A, 56, 0x38, Pattern(56, 0)));
    Report bad = MakeReport(0x03, 44, 0);
    // Flipping one bit of the checksum is sure to make it wrong, whatever its value was.
    bad[1] ^= 1;
    model.HandleReport(bad);
    model.InjectFault(FaultKind::Drop, 1);
    model.HandleReport(MakeReport(0x02, 0, 0));
    std::vector<std::string> lines;
    for (const LogEntry& e : model.Log())
        lines.push_back(FormatLogLine(e));
    EXPECT_EQ(lines, (std::vector<std::string>{"cmd=0a len=56 addr=0038 status=00",
                                               "cmd=03 len=44 addr=0000 status=fe",
                                               "cmd=02 len=0 addr=0000 status=--"}));
    model.ClearLog();
    EXPECT_TRUE(model.Log().empty());
}

TEST(FirmwareModelStatus, StatusWritesAreRecorded)
{
    FirmwareModel model;
    EXPECT_TRUE(model.LastStatusWrite().empty());
    // The bytes must come back exactly as written, with nothing added or removed.
    const std::vector<std::uint8_t> bankB{0x05, 0x03};
    model.HandleStatusWrite(bankB);
    EXPECT_EQ(model.LastStatusWrite(), bankB);
}

// --- loads, reset, state ----------------------------------------------------

TEST(FirmwareModelMemory, LoadRefusesWhatDoesNotFit)
{
    FirmwareModel model;
    // 480 bytes fill the area exactly. One byte more is refused as a whole, so the first byte
    // below is still 1 and not 2.
    EXPECT_TRUE(model.Load({AreaKind::DefaultKeyMap}, std::vector<std::uint8_t>(480, 1)));
    EXPECT_FALSE(model.Load({AreaKind::DefaultKeyMap}, std::vector<std::uint8_t>(481, 2)));
    EXPECT_EQ(model.Dump({AreaKind::DefaultKeyMap})[0], 1);
    // Three bytes would fit, but key maps are numbered 0 to 2.
    EXPECT_FALSE(model.Load({AreaKind::KeyMap, 3}, std::vector<std::uint8_t>(3, 2)));
}

// Reset must undo the key map write and also end the pending drops; if one survived, the last
// request would get no reply.
TEST(FirmwareModelMemory, ResetRestoresTheFactoryMemory)
{
    FirmwareModel model;
    model.HandleReport(MakeReport(0x08, 3, 0, {1, 2, 3}));
    model.InjectFault(FaultKind::Drop, 3);
    model.Reset();
    const auto& defaults = FactoryDefaultKeyMap();
    EXPECT_EQ(model.Dump({AreaKind::KeyMap, 0}), std::vector<std::uint8_t>(defaults.begin(), defaults.end()));
    EXPECT_TRUE(model.HandleReport(MakeReport(0x01, 0, 0)));
}

// Restores a saved image into a second model and compares areas, then shows that a damaged or cut
// image is refused.
TEST(FirmwareModelState, ImageRoundTripsAndDamageIsRefused)
{
    FirmwareModel model;
    model.HandleReport(MakeReport(0x0A, 4, 0, {0xAA, 0x55, 0x10, 0x00}));
    // Address 600 is 512 + 88, so the colour lands in bank 1, the bank compared below.
    model.HandleReport(MakeReport(0x11, 3, 600, {7, 8, 9}));
    const auto image = model.SaveState();

    FirmwareModel copy;
    std::string error;
    ASSERT_TRUE(copy.RestoreState(image, error)) << error;
    EXPECT_EQ(copy.Dump({AreaKind::Macros}), model.Dump({AreaKind::Macros}));
    EXPECT_EQ(copy.Dump({AreaKind::Colours, 1}), model.Dump({AreaKind::Colours, 1}));

    FirmwareModel fresh;
    // Tries the first, middle and last byte, so that damage is noticed wherever it lies and not
    // just in a header.
    for (std::size_t at : {std::size_t{0}, image.size() / 2, image.size() - 1}) {
        auto damaged = image;
        damaged[at] ^= 0x40;
        EXPECT_FALSE(fresh.RestoreState(damaged, error)) << "byte " << at;
    }
    EXPECT_FALSE(fresh.RestoreState(std::vector<std::uint8_t>(image.begin(), image.begin() + 20), error));
    // After four refused restores the model must still hold fresh memory, not the AA that starts
    // the saved macros.
    EXPECT_NE(fresh.Dump({AreaKind::Macros})[0], 0xAA);
}

// The image comes from a model with default options. Restoring it must not bring back that model's
// firmware number or capacity, since the options of the receiving model win.
TEST(FirmwareModelState, OptionsOverrideTheFactsOfAnOlderImage)
{
    FirmwareModel model;
    const auto image = model.SaveState();
    ModelOptions options;
    options.firmware = 0x0200;
    options.capacityUnits = 1;
    FirmwareModel other(options);
    std::string error;
    ASSERT_TRUE(other.RestoreState(image, error)) << error;
    const auto info = other.Dump({AreaKind::Info});
    // The two bytes differ here, 00 and then 02, so swapping them would give 0x0002 and fail.
    EXPECT_EQ(info[8] | (info[9] << 8), 0x0200);
    // One unit is 128 bytes, so the larger macro area in the image has to shrink to the new
    // capacity.
    EXPECT_EQ(other.Dump({AreaKind::Macros}).size(), 128u);
}

} // namespace
} // namespace tarvelon::vkbd
