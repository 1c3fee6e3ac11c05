// The packet header and the body primitives, against bytes written from the
// SDK's documentation.
#include "openrgb/Wire.h"

#include "Hex.h"

#include <gtest/gtest.h>

namespace tarvelon::openrgb {
namespace {

using testing::Hex;

// Checks the lowest layer, on which the packets of the protocol are built: ParseHeader judges the
// first bytes of a packet, Packet joins a header to a body, and Writer and Reader handle the
// fields inside. Expected bytes are spelled out in hex, so a mistake shared by writing and reading
// cannot hide.
TEST(OpenRgbHeader, StatusOfEachKindOfStart)
{
    struct Case
    {
        const char* what;
        const char* bytes;
        HeaderStatus status;
    };
    // Sizes are little-endian: 00000100 is 65536, the largest body allowed, and 01000100 is 65537.
    // A wrong magic is reported from the first byte that differs, without waiting for 16 bytes.
    const Case cases[] = {
        {"nothing yet", "", HeaderStatus::Incomplete},
        {"half a header", "4f52 4742 0000 0000", HeaderStatus::Incomplete},
        {"one wrong byte is enough to know", "58", HeaderStatus::BadMagic},
        {"lower-case magic", "6f726762 00000000 00000000 00000000", HeaderStatus::BadMagic},
        {"the largest body", "4f524742 00000000 1a040000 00000100", HeaderStatus::Ok},
        {"one byte beyond", "4f524742 00000000 1a040000 01000100", HeaderStatus::TooLarge},
        {"a size no client needs", "4f524742 00000000 1a040000 ffffffff", HeaderStatus::TooLarge},
    };
    for (const Case& c : cases) {
        Header header;
        EXPECT_EQ(ParseHeader(Hex(c.bytes), header), c.status) << c.what;
    }
}

TEST(OpenRgbHeader, FieldsAreLittleEndian)
{
    Header header;
    ASSERT_EQ(ParseHeader(Hex("4f524742 02000000 1a040000 06000000"), header), HeaderStatus::Ok);
    EXPECT_EQ(header.device, 2u);
    // The bytes 1a 04 00 00 are 0x041a, which is 1050.
    EXPECT_EQ(header.id, 1050u);
    EXPECT_EQ(header.size, 6u);
}

TEST(OpenRgbWire, PacketIsHeaderAndBodyInOneBuffer)
{
    EXPECT_EQ(Packet(0, kRequestProtocolVersion, Hex("05000000")),
              Hex("4f524742 00000000 28000000 04000000 05000000"));
    EXPECT_EQ(Packet(0, kDeviceListUpdated, {}), Hex("4f524742 00000000 64000000 00000000"));
}

TEST(OpenRgbWire, StringsCountTheirNulAndColoursAreRgbZero)
{
    Writer writer;
    // Six characters and the closing zero byte give a length of 7; the empty string still has a
    // length of 1.
    writer.String("Key: A");
    writer.String("");
    writer.Colour(0xFF030201); // the high byte is never sent
    EXPECT_EQ(writer.Bytes(), Hex("0700 4b65793a204100  0100 00  01020300"));
}

TEST(OpenRgbWire, ReaderFailsOnShortDataAndStaysFailed)
{
    const std::vector<uint8_t> bytes = Hex("0600 4142 0000 01");
    Reader reader(bytes);
    EXPECT_FALSE(reader.String()); // claims 6 bytes, has 5
    EXPECT_FALSE(reader.U16());    // two bytes would be there, but the reader has failed
    const std::vector<uint8_t> text = Hex("0300 4142 00 2a000000");
    Reader plain(text);
    EXPECT_EQ(plain.String(), "AB");
    EXPECT_EQ(plain.U32(), 42u);
    EXPECT_TRUE(plain.AtEnd());
    // Reading at the end gives no value, not zero.
    EXPECT_FALSE(plain.U32());
}

} // namespace
} // namespace tarvelon::openrgb
