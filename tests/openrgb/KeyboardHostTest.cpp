// The server's host on the firmware model in the process with the window's
// lighting model: an effect chosen by a client writes the panel's fields;
// Direct puts the client's colours in the user light mode's bank and leaves
// the user's saved colours alone until a save asks for it; ending Direct puts
// the user's colours and mode back.
#include "openrgb/KeyboardHost.h"

#include "../lighting/KeyboardWithModes.h"
#include "lighting/ColourTables.h"
#include "lighting/LightingModel.h"
#include "openrgb/KeyboardController.h"
#include "platform/FileIo.h"

#include <gtest/gtest.h>

namespace tarvelon::openrgb {
namespace {

class OpenRgbKeyboardHost : public lighting::KeyboardWithModes
{
protected:
    OpenRgbKeyboardHost() : KeyboardWithModes({1, 2, 3, 5, 10, 18}) {}

    void SetUp() override
    {
        // The base goes first because the lighting model reads the keyboard through its link. The
        // host is built last, on a model that has already read the lighting.
        KeyboardWithModes::SetUp();
        m_lighting = std::make_unique<lighting::LightingModel>(m_paths);
        m_lighting->SetLink(&m_link);
        ASSERT_EQ(m_lighting->ReadLighting(0), 0);
        m_lighting->FillUserLightModeNames();
        m_lighting->RefreshLightingPanel();
        m_host = std::make_unique<KeyboardHost>(*m_lighting, [this] { ++m_redraws; });
        m_host->SetLink(&m_link);
    }
    void TearDown() override
    {
        // The host goes before the base is torn down, while the model and the link it was given
        // still exist.
        m_host.reset();
        KeyboardWithModes::TearDown();
    }

    // Looks the index up by name because it depends on the listed codes: with the list of this
    // fixture, Reactive is 5, after Direct and codes 1, 2, 3 and 5. An unknown name fails the test
    // and returns 0, which is the index of Direct.
    uint32_t ModeIndex(std::string_view name)
    {
        const std::vector<Mode> modes = m_host->Controllers().at(0).modes;
        for (std::size_t i = 0; i < modes.size(); ++i) {
            if (modes[i].name == name)
                return static_cast<uint32_t>(i);
        }
        ADD_FAILURE() << name;
        return 0;
    }
    uint8_t RecordByte(int offset) { return Params()[static_cast<std::size_t>(offset)]; }
    // Reads the bank from the firmware model, not from the window's table, and packs three bytes
    // with red lowest, so the result compares directly with a client's colour.
    uint32_t BankColour(int bank, int position)
    {
        const std::vector<uint8_t> colours =
            m_keyboard.Model().Dump({vkbd::AreaKind::Colours, static_cast<unsigned>(bank), -1});
        const auto at = static_cast<std::size_t>(position) * 3;
        return profiles::PackColor(colours[at], colours[at + 1], colours[at + 2]);
    }
    static int PositionOfA() { return lighting::ColourPositionOf(ids::GridButtonOfKey(0x01E)); }
    // Two empty results also compare equal, so the comparison works whether or not there was a
    // file at the start.
    std::optional<std::string> UserFile() { return platform::ReadWholeFile(m_paths.UserLightFile(0)); }

    std::unique_ptr<lighting::LightingModel> m_lighting;
    std::unique_ptr<KeyboardHost> m_host;
    int m_redraws = 0;
};

TEST_F(OpenRgbKeyboardHost, AnEffectWritesWhatThePanelWrites)
{
    ModeUpdate update;
    update.mode = ModeIndex("Reactive");
    update.speed = 1;
    update.brightness = 2;
    update.colourMode = kColourModeSpecific;
    update.colours = {0x332211};
    m_host->Apply(update);
    EXPECT_EQ(RecordByte(lighting::kMode), 10);
    EXPECT_EQ(RecordByte(lighting::kBrightness), 2);
    EXPECT_EQ(RecordByte(lighting::kSpeed), 1);
    // A specific colour was asked for, so the multicolour byte has to be off; the next two checks
    // see its red and blue bytes stored red first.
    EXPECT_EQ(RecordByte(lighting::kColourful), 0);
    EXPECT_EQ(RecordByte(lighting::kEffectColour), 0x11);
    EXPECT_EQ(RecordByte(lighting::kEffectColour + 2), 0x33);
    EXPECT_EQ(m_lighting->Vars().modeCode, 10) << "the window shows it";
    EXPECT_EQ(m_redraws, 1);
    const Controller controller = m_host->Controllers().at(0);
    EXPECT_EQ(controller.modes[static_cast<std::size_t>(controller.activeMode)].name, "Reactive");
}

TEST_F(OpenRgbKeyboardHost, DirectLeavesTheUsersColoursAloneAndEndsWithThemBack)
{
    // The mode and the colour must be read before the first update, since Direct overwrites both
    // the mode byte and the bank.
    const int bank = m_lighting->Vars().userModeIndex;
    const uint8_t modeBefore = RecordByte(lighting::kMode);
    const uint32_t userColour = m_lighting->TableColour(0, PositionOfA());
    const std::optional<std::string> fileBefore = UserFile();

    // Colours alone are enough to enter Direct; no mode update comes first. One colour per LED
    // covers the whole keyboard, here in red.
    m_host->Apply(LedUpdate{
        .controller = 0, .first = 0, .colours = std::vector<uint32_t>(KeyboardLeds().size(), 0x0000FF)});
    // Frames go out through a writer that may still be holding one, so the bank is read only after
    // the flush.
    m_host->FlushFrames();
    EXPECT_TRUE(m_host->Direct());
    EXPECT_EQ(RecordByte(lighting::kMode), lighting::kUserLightModeCode);
    EXPECT_EQ(BankColour(bank, PositionOfA()), 0x0000FFu);
    EXPECT_EQ(m_lighting->TableColour(0, PositionOfA()), userColour) << "the window's colours are the user's";
    EXPECT_EQ(UserFile(), fileBefore);
    EXPECT_EQ(m_host->Controllers().at(0).activeMode, 0);
    EXPECT_EQ(m_host->Controllers().at(0).colours.front(), 0x0000FFu);

    // Puts back two things, the bank's colours and the mode byte, and the checks below cover both.
    m_host->EndDirect(true);
    EXPECT_FALSE(m_host->Direct());
    EXPECT_EQ(BankColour(bank, PositionOfA()), userColour);
    EXPECT_EQ(RecordByte(lighting::kMode), modeBefore);
}

TEST_F(OpenRgbKeyboardHost, SavingDirectStoresTheColoursInTheUserLightMode)
{
    m_host->Apply(LedUpdate{
        .controller = 0, .first = 0, .colours = std::vector<uint32_t>(KeyboardLeds().size(), 0x00FF00)});
    ModeUpdate save;
    save.mode = ModeIndex("Direct");
    // The save flag makes the difference to the test above: with it the colours on the keys also
    // go into the window's table.
    save.save = true;
    save.colourMode = kColourModePerLed;
    m_host->Apply(save);
    m_host->FlushFrames();
    EXPECT_EQ(m_lighting->TableColour(0, PositionOfA()), 0x00FF00u);
    // Ending Direct writes the user's colours to the bank again. These are now the saved green
    // ones, so the keys don't change.
    m_host->EndDirect(true);
    EXPECT_EQ(BankColour(m_lighting->Vars().userModeIndex, PositionOfA()), 0x00FF00u)
        << "they stay after Direct";
}

TEST_F(OpenRgbKeyboardHost, AKeyboardThatGoesTakesDirectWithIt)
{
    // A single colour starting at LED 3 is enough to start Direct; an update need not cover all
    // LEDs.
    m_host->Apply(LedUpdate{.controller = 0, .first = 3, .colours = {0x010203}});
    ASSERT_TRUE(m_host->Direct());
    // A null link means the keyboard is gone. Direct ends without EndDirect, and with the
    // controller list empty, ModeIndex can't be used from here on because its at(0) would throw.
    m_host->SetLink(nullptr);
    EXPECT_FALSE(m_host->Direct());
    EXPECT_TRUE(m_host->Controllers().empty());
    m_host->Apply(LedUpdate{.controller = 0, .first = 0, .colours = {0x010203}});
    EXPECT_FALSE(m_host->Direct()) << "nothing to drive without a keyboard";
}

} // namespace
} // namespace tarvelon::openrgb
