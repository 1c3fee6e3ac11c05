// The profile store as the main window needs it, on the process-wide stores
// and their locks.
#pragma once

#include "app/ProcessState.h"
#include "keys/KeyMapCodec.h"
#include "profiles/UserFolder.h"
#include "ui/main/MainDataPort.h"

#include <functional>
#include <memory>
#include <mutex>

namespace tarvelon::device {
class DeviceLink;
}
namespace tarvelon::platform {
class Prompt;
}
namespace tarvelon::skin {
class TextLookup;
}
namespace tarvelon::profiles {
class DeviceLinkPort;
}

namespace tarvelon::app {

class ProfileDataPort : public ui::MainDataPort
{
public:
    ProfileDataPort(ProcessState& state, const skin::TextLookup& texts, platform::Prompt& prompt,
                    profiles::UserPaths paths);
    ~ProfileDataPort() override;

    // The keyboard, once the main window has bound the transport, and the
    // default key map as the connection monitor last read it.
    void SetKeyboard(device::DeviceLink* link, std::function<keys::KeyMapBlock()> defaultKeyMap);

    void CreateEmptyStore() override;
    bool Commit() override;
    void LoadFromKeyboard() override;
    void ReleaseStores() override;

private:
    ProcessState& m_state;
    const skin::TextLookup& m_texts;
    platform::Prompt& m_prompt;
    profiles::UserPaths m_paths;
    std::mutex m_keyboardMutex;
    std::unique_ptr<profiles::DeviceLinkPort> m_keyboard;
    std::function<keys::KeyMapBlock()> m_defaultKeyMap;
};

} // namespace tarvelon::app
