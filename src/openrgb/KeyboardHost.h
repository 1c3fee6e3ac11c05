// The server's host for the keyboard: the controller clients see, built from
// the lighting the window shows, and their actions carried out on it. An
// effect's mode change writes the fields the lighting panel writes; Direct
// shows the client's colours through the user light mode in use, frame by
// frame, newest first, without touching the user's saved colours, until the
// user picks lighting again or the program ends.
#pragma once

#include "openrgb/DirectFrame.h"
#include "openrgb/Server.h"

#include <functional>
#include <memory>
#include <vector>

namespace tarvelon::device {
class DeviceLink;
}
namespace tarvelon::lighting {
class LightingModel;
}

namespace tarvelon::openrgb {

class KeyboardHost final : public ServerHost
{
public:
    // `lighting` is the window's lighting model (its selected slot);
    // `lightingChanged` runs after a client changed the lighting, so the
    // window shows it.
    KeyboardHost(lighting::LightingModel& lighting, std::function<void()> lightingChanged);
    // Ends Direct, as the program's end does.
    ~KeyboardHost() override;

    // The keyboard came (its link) or went (null, and Direct ends without a
    // write). The server's DeviceListChanged is the caller's to send.
    void SetLink(device::DeviceLink* link);

    std::vector<Controller> Controllers() override;
    void Apply(const Action& action) override;

    // A client's colours are on the keys.
    bool Direct() const { return m_direct; }
    // The user's own lighting goes back on the keyboard: their colours into
    // the bank Direct used and, with `restoreMode`, the mode the slot had
    // before (not when the user just chose another).
    void EndDirect(bool restoreMode);
    // Waits until the frames given so far are on the keyboard (tests, and
    // before the user's colours go back).
    void FlushFrames();
    FrameWriter::Counts FrameStats() const;

private:
    void EnterDirect();
    // Waits out the frames given, keeps the writer's counts and ends it.
    void StopWriter();
    void ShowFrame();
    void SaveDirect();
    ColourTable UserTable() const;

    lighting::LightingModel& m_lighting;
    std::function<void()> m_lightingChanged;
    device::DeviceLink* m_link = nullptr;
    std::vector<uint32_t> m_colours; // the clients' colours, one per LED
    bool m_direct = false;
    int m_slot = 0;
    int m_bank = 0;
    uint8_t m_modeBefore = 0;
    uint8_t m_directionBefore = 0;
    std::unique_ptr<FrameWriter> m_writer;
    FrameWriter::Counts m_finished; // counts of the writers of earlier Direct spells
};

} // namespace tarvelon::openrgb
