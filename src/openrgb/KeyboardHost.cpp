/*
 * A client's action reaches the keyboard by one of two routes. LED colours or a change to Direct
 * go through EnterDirect, which notes what the slot had, and ShowFrame, which gives whole colour
 * tables to a FrameWriter. An effect ends Direct and is written as lighting fields, after which
 * the model reads the slot again. The noted slot, bank, mode and direction hold for one Direct
 * spell, until EndDirect or SetLink closes it. While m_link is null, no controller is listed and
 * actions do nothing.
 */
#include "openrgb/KeyboardHost.h"

#include "device/LinkResult.h"
#include "lighting/LightingModel.h"
#include "lighting/LightingPanel.h"
#include "lighting/LightingSettings.h"
#include "lighting/ModeTable.h"
#include "openrgb/KeyboardController.h"

#include <algorithm>

namespace tarvelon::openrgb {

namespace {

// The record as the panel's variables hold it: what a client sees is what the window shows.
lighting::Record RecordOf(const lighting::PanelVars& vars)
{
    using namespace lighting;
    Record record{};
    record[kMode] = static_cast<uint8_t>(vars.modeCode);
    record[kBrightness] = static_cast<uint8_t>(vars.brightness);
    record[kSpeed] = static_cast<uint8_t>(vars.speed);
    record[kDirection] = static_cast<uint8_t>(vars.direction);
    // The copy starts at the kColourful byte itself, so the flag has to be written after it; the
    // other way round an index would replace the 1 or 0.
    std::copy(vars.colourIndexes.begin(), vars.colourIndexes.end(), record.begin() + kColourful);
    record[kColourful] = vars.colourful ? 1 : 0;
    record[kEffectColour] = profiles::RedOf(vars.effectColour);
    record[kEffectColour + 1] = profiles::GreenOf(vars.effectColour);
    record[kEffectColour + 2] = profiles::BlueOf(vars.effectColour);
    record[kUserModeIndex] = static_cast<uint8_t>(vars.userModeIndex);
    return record;
}

} // namespace

KeyboardHost::KeyboardHost(lighting::LightingModel& lighting, std::function<void()> lightingChanged)
    : m_lighting(lighting), m_lightingChanged(std::move(lightingChanged)), m_colours(KeyboardLeds().size(), 0)
{}

KeyboardHost::~KeyboardHost()
{
    EndDirect(true);
}

void KeyboardHost::SetLink(device::DeviceLink* link)
{
    if (link == m_link)
        return;
    if (link == nullptr) {
        // The keyboard went away with the client's colours: nothing to put back.
        StopWriter();
        // Cleared here without EndDirect, which would write to the link; a later EndDirect then
        // returns at once.
        m_direct = false;
    } else {
        // Runs while m_link is still the old link, so the user's colours go to the keyboard that
        // showed the client's.
        EndDirect(true);
    }
    m_link = link;
}

std::vector<Controller> KeyboardHost::Controllers()
{
    if (m_link == nullptr)
        return {};
    KeyboardState state;
    state.modes = m_lighting.Vars().modes;
    state.record = RecordOf(m_lighting.Vars());
    state.direct = m_direct;
    if (m_direct) {
        state.colours = m_colours;
    } else {
        for (std::size_t i = 0; i < KeyboardLeds().size(); ++i)
            state.colours.push_back(m_lighting.TableColour(m_lighting.SelectedSlot(), LedColourPosition(i)));
    }
    return {DescribeKeyboard(state)};
}

void KeyboardHost::Apply(const Action& action)
{
    if (m_link == nullptr)
        return;
    // An update may cover part of the keys: with first 10 and three colours, entries 10 to 12
    // change and the rest keep what they held. Colours past the last LED are dropped.
    if (const auto* leds = std::get_if<LedUpdate>(&action)) {
        // Colours for the keys are asked to be seen: they take the keys over.
        for (std::size_t i = 0; i < leds->colours.size() && leds->first + i < m_colours.size(); ++i)
            m_colours[leds->first + i] = leds->colours[i];
        if (!m_direct)
            EnterDirect();
        ShowFrame();
        return;
    }
    const auto& update = std::get<ModeUpdate>(action);
    // Kept in a local because `mode` refers into it.
    const std::vector<Controller> controllers = Controllers();
    const Mode& mode = controllers.front().modes.at(update.mode);
    const std::optional<lighting::LightingChange> change = KeyboardModeChange(mode, update);
    if (!change) {
        if (!m_direct)
            EnterDirect();
        ShowFrame();
        if (update.save)
            SaveDirect();
        return;
    }
    // An effect: the user's colours go back first, then the fields the panel writes.
    EndDirect(false);
    const lighting::LightingSetResult result =
        lighting::SetLighting(*m_link, m_lighting.SelectedSlot(), *change);
    device::Unexamined(result.written);
    m_lighting.ReadLighting(m_lighting.SelectedSlot());
    m_lighting.RefreshLightingPanel();
    if (m_lightingChanged)
        m_lightingChanged();
}

void KeyboardHost::EnterDirect()
{
    const lighting::PanelVars& vars = m_lighting.Vars();
    // Noted before the mode byte is overwritten, because EndDirect writes back from these fields.
    m_slot = m_lighting.SelectedSlot();
    m_bank = vars.userModeIndex;
    m_modeBefore = static_cast<uint8_t>(vars.modeCode);
    m_directionBefore = static_cast<uint8_t>(vars.direction);
    // The slot shows the user light mode; its bank takes the frames.
    lighting::WriteLightingByte(*m_link, m_slot, lighting::kMode, lighting::kUserLightModeCode);
    m_direct = true;
    device::DeviceLink* link = m_link;
    const int bank = m_bank;
    // The callback has its own copies of link and bank, so it reads no members of this object.
    // `shown` starts as the user's table and moves on when a frame succeeds; after a failed one
    // WriteFrame still gets the last table that was written.
    m_writer =
        std::make_unique<FrameWriter>([link, bank, shown = UserTable()](const ColourTable& table) mutable {
            const int result = WriteFrame(*link, bank, table, &shown);
            if (result == device::LINK_OK)
                shown = table;
            return result;
        });
}

void KeyboardHost::ShowFrame()
{
    if (m_writer)
        m_writer->Submit(FrameTable(m_colours, UserTable()));
}

void KeyboardHost::SaveDirect()
{
    // The colours become the user's own, in the user light mode in use.
    for (std::size_t i = 0; i < KeyboardLeds().size(); ++i)
        m_lighting.PaintKeyInMode(KeyboardLeds()[i].button, m_bank, m_colours[i]);
}

ColourTable KeyboardHost::UserTable() const
{
    ColourTable table{};
    for (int position = 0; position < lighting::kColourPositions; ++position) {
        const uint32_t colour = m_lighting.TableColour(m_lighting.SelectedSlot(), position);
        // Three bytes per position, red first: position 5 fills bytes 15, 16 and 17.
        const auto at = static_cast<std::size_t>(position) * 3;
        table[at] = profiles::RedOf(colour);
        table[at + 1] = profiles::GreenOf(colour);
        table[at + 2] = profiles::BlueOf(colour);
    }
    return table;
}

void KeyboardHost::EndDirect(bool restoreMode)
{
    if (!m_direct)
        return;
    m_direct = false;
    // The writer has to finish before the user's table is written, or a waiting frame could land
    // on top of it.
    StopWriter();
    if (m_link == nullptr)
        return;
    device::Unexamined(WriteFrame(*m_link, m_bank, UserTable()));
    // With restoreMode false the slot keeps the mode it has now; Apply counts on this and writes
    // the new effect straight after.
    if (restoreMode) {
        const std::array<uint8_t, 1> mode{m_modeBefore};
        const std::array<uint8_t, 1> direction{m_directionBefore};
        device::Unexamined(
            lighting::WriteLightingFields(*m_link, m_slot,
                                          std::array{lighting::Field{lighting::kMode, mode},
                                                     lighting::Field{lighting::kDirection, direction}}));
    }
}

void KeyboardHost::StopWriter()
{
    if (!m_writer)
        return;
    // Flushing first lets the last frames enter the counts, which would otherwise go with the
    // writer.
    m_writer->Flush();
    const FrameWriter::Counts counts = m_writer->Stats();
    m_finished.submitted += counts.submitted;
    m_finished.written += counts.written;
    m_finished.replaced += counts.replaced;
    m_finished.failed += counts.failed;
    m_writer.reset();
}

void KeyboardHost::FlushFrames()
{
    if (m_writer)
        m_writer->Flush();
}

FrameWriter::Counts KeyboardHost::FrameStats() const
{
    // Earlier spells plus the running one: 40 frames written before and 5 by the current writer
    // give 45.
    FrameWriter::Counts counts = m_finished;
    if (m_writer) {
        const FrameWriter::Counts now = m_writer->Stats();
        counts.submitted += now.submitted;
        counts.written += now.written;
        counts.replaced += now.replaced;
        counts.failed += now.failed;
    }
    return counts;
}

} // namespace tarvelon::openrgb
