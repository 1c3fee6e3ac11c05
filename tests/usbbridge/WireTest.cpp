// The framing of the virtual keyboard's cable: frames survive any split of
// the byte stream, and a stream that is not ours stops the decoder for good.
#include "VkbdWire.h"

#include <gtest/gtest.h>

namespace tarvelon::usbbridge::wire {
namespace {

// Checks the frame encoder and decoder on byte vectors, and the choice of the socket path.
// TwoFrames joins a frame with a 64-byte payload and one with a 1-byte payload into one stream.
// The decoder tests push bytes in with Feed and take frames out with Next until it gives none;
// Broken then tells an unusable stream from one that is merely incomplete. The path test steers
// DefaultSocketPath through two environment variables.
std::vector<std::uint8_t> TwoFrames()
{
    const std::vector<std::uint8_t> report(64, 0x5A);
    auto bytes = EncodeFrame(MessageType::VendorInput, report);
    const std::uint8_t plugged = 1;
    const auto second = EncodeFrame(MessageType::Plugged, {&plugged, 1});
    bytes.insert(bytes.end(), second.begin(), second.end());
    return bytes;
}

TEST(FrameDecoder, EverySplitOfTheStreamYieldsTheSameFrames)
{
    const auto bytes = TwoFrames();
    // Both ends are included: at 0 and at bytes.size() one of the two Feed calls gets no bytes at
    // all.
    for (std::size_t split = 0; split <= bytes.size(); ++split) {
        FrameDecoder decoder;
        std::vector<Frame> frames;
        decoder.Feed({bytes.data(), split});
        // Drained between the feeds, so the decoder must keep a partial frame across calls to Next
        // that return nothing.
        while (auto f = decoder.Next())
            frames.push_back(*f);
        decoder.Feed({bytes.data() + split, bytes.size() - split});
        while (auto f = decoder.Next())
            frames.push_back(*f);
        ASSERT_EQ(frames.size(), 2u) << "split at " << split;
        EXPECT_EQ(frames[0].type, MessageType::VendorInput);
        EXPECT_EQ(frames[0].payload, std::vector<std::uint8_t>(64, 0x5A));
        EXPECT_EQ(frames[1].type, MessageType::Plugged);
        EXPECT_EQ(frames[1].payload, std::vector<std::uint8_t>{1});
        EXPECT_FALSE(decoder.Broken());
    }
}

struct BrokenCase
{
    const char* name;
    std::vector<std::uint8_t> bytes;
};

class FrameDecoderBroken : public ::testing::TestWithParam<BrokenCase>
{};

TEST_P(FrameDecoderBroken, StopsForGood)
{
    FrameDecoder decoder;
    decoder.Feed(GetParam().bytes);
    EXPECT_FALSE(decoder.Next());
    EXPECT_TRUE(decoder.Broken());
    // A valid frame, so nothing but the remembered broken state can hold it back.
    const auto good = EncodeFrame(MessageType::Hello, {});
    decoder.Feed(good);
    EXPECT_FALSE(decoder.Next());
}

// The two length rows end after the length field, so the decoder must refuse them without waiting
// for a payload. Read low byte first, 01 00 10 00 is 0x00100001, or 1048577, one more than 1 MiB.
INSTANTIATE_TEST_SUITE_P(Cases, FrameDecoderBroken,
                         ::testing::Values(BrokenCase{"UnknownType", {0x7F, 0, 0, 0, 0}},
                                           BrokenCase{"ZeroType", {0x00, 1, 0, 0, 0, 9}},
                                           BrokenCase{"OversizedLength", {0x10, 0x01, 0x00, 0x10, 0x00}},
                                           BrokenCase{"HugeLength", {0x21, 0xFF, 0xFF, 0xFF, 0xFF}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(FrameDecoder, IncompleteFrameWaitsForMore)
{
    const std::uint8_t payload[3] = {1, 2, 3};
    const auto bytes = EncodeFrame(MessageType::ConsumerInput, payload);
    FrameDecoder decoder;
    decoder.Feed({bytes.data(), bytes.size() - 1});
    EXPECT_FALSE(decoder.Next());
    EXPECT_FALSE(decoder.Broken());
    decoder.Feed({bytes.data() + bytes.size() - 1, 1});
    const auto frame = decoder.Next();
    ASSERT_TRUE(frame);
    // The outer parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(frame->payload, (std::vector<std::uint8_t>{1, 2, 3}));
}

struct PathCase
{
    const char* name;
    // Null means the variable is unset, while "" means it is set but empty; the rows treat these
    // as separate inputs.
    const char* explicitPath;
    const char* runtimeDir;
    std::string expected;
};

TEST(SocketPath, ExplicitPathWinsThenTheRuntimeFolder)
{
    const PathCase cases[] = {
        {"Explicit", "/tmp/x.sock", "/run/user/1", "/tmp/x.sock"},
        {"RuntimeFolder", nullptr, "/run/user/1", "/run/user/1/tarvelon-vkbd.sock"},
        {"EmptyExplicitIgnored", "", "/run/user/2", "/run/user/2/tarvelon-vkbd.sock"},
        {"Neither", nullptr, nullptr, ""},
    };
    // Copied into a string, because the pointer from getenv may no longer hold once setenv changes
    // the variable.
    const std::string savedRuntime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    for (const PathCase& c : cases) {
        c.explicitPath ? ::setenv("TARVELON_VKBD_SOCKET", c.explicitPath, 1)
                       : ::unsetenv("TARVELON_VKBD_SOCKET");
        c.runtimeDir ? ::setenv("XDG_RUNTIME_DIR", c.runtimeDir, 1) : ::unsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(DefaultSocketPath(), c.expected) << c.name;
    }
    ::unsetenv("TARVELON_VKBD_SOCKET");
    ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
}

} // namespace
} // namespace tarvelon::usbbridge::wire
