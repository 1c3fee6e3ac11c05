/*
 * Carries the main window's store requests to the profile services. SetKeyboard supplies the
 * keyboard port and the source of the default key map; until it has been given a link, Commit
 * returns false and LoadFromKeyboard does nothing. Both bundle the two shared stores with their
 * locks for the service call, while creating and releasing stores takes those locks here.
 */
#include "app/ProfileDataPort.h"

#include "profiles/KeyboardPort.h"
#include "profiles/KeyboardSync.h"
#include "profiles/ProfileServices.h"

namespace tarvelon::app {

ProfileDataPort::ProfileDataPort(ProcessState& state, const skin::TextLookup& texts, platform::Prompt& prompt,
                                 profiles::UserPaths paths)
    : m_state(state), m_texts(texts), m_prompt(prompt), m_paths(std::move(paths))
{}

ProfileDataPort::~ProfileDataPort() = default;

void ProfileDataPort::SetKeyboard(device::DeviceLink* link, std::function<keys::KeyMapBlock()> defaultKeyMap)
{
    // Waits for a running Commit or load, which hold this mutex throughout, so the port is not
    // replaced while they use it.
    std::lock_guard lock(m_keyboardMutex);
    m_keyboard = link ? std::make_unique<profiles::DeviceLinkPort>(*link) : nullptr;
    m_defaultKeyMap = std::move(defaultKeyMap);
}

void ProfileDataPort::CreateEmptyStore()
{
    std::lock_guard lock(*m_state.workingDataLock);
    m_state.profileStore.CreateEmpty();
}

bool ProfileDataPort::Commit()
{
    std::lock_guard lock(m_keyboardMutex);
    if (!m_keyboard)
        return false;
    // The callback runs with the keyboard mutex held, and that mutex is not recursive: it must not
    // call back into SetKeyboard, Commit or LoadFromKeyboard.
    const keys::KeyMapBlock defaultMap = m_defaultKeyMap ? m_defaultKeyMap() : keys::BuiltInDefaultKeyMap();
    profiles::StoreSet stores{m_state.profileStore, m_state.appliedStore, *m_state.workingDataLock,
                              *m_state.appliedDataLock};
    // The window clears Apply itself on its own thread when this succeeds.
    const profiles::ProfileServices services{stores, m_paths, *m_keyboard, m_prompt, m_texts, defaultMap};
    return profiles::Commit(services) == 1;
}

void ProfileDataPort::LoadFromKeyboard()
{
    std::lock_guard lock(m_keyboardMutex);
    if (!m_keyboard)
        return;
    const keys::KeyMapBlock defaultMap = m_defaultKeyMap ? m_defaultKeyMap() : keys::BuiltInDefaultKeyMap();
    profiles::StoreSet stores{m_state.profileStore, m_state.appliedStore, *m_state.workingDataLock,
                              *m_state.appliedDataLock};
    const profiles::ProfileServices services{stores, m_paths, *m_keyboard, m_prompt, m_texts, defaultMap};
    profiles::LoadFromKeyboard(services, true);
}

void ProfileDataPort::ReleaseStores()
{
    {
        // The inner scope drops the working lock before the applied one is taken, so this method
        // never holds both.
        std::lock_guard lock(*m_state.workingDataLock);
        m_state.profileStore.FreeAll();
    }
    std::lock_guard lock(*m_state.appliedDataLock);
    m_state.appliedStore.FreeAll();
}

} // namespace tarvelon::app
