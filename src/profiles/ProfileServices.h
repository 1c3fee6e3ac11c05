// Everything the operations that move profiles between the store, its files
// and the keyboard need, handed in by the application (or a test).
#pragma once

#include "keys/KeyMapCodec.h"
#include "language/TextLookup.h"
#include "platform/FileIo.h"
#include "platform/Prompts.h"
#include "profiles/KeyboardPort.h"
#include "profiles/StoreFile.h"
#include "profiles/UserFolder.h"

#include <functional>

namespace tarvelon::profiles {

struct ProfileHooks
{
    // Redraws the key grid from the active slot's records; called with
    // workingDataLock held.
    std::function<void()> redrawGrid;
    // Disables Apply: no unapplied edits are left.
    std::function<void()> clearApply;
};

struct ProfileServices
{
    StoreSet& stores;
    UserPaths paths;
    KeyboardPort& keyboard;
    platform::Prompt& prompt;
    const language::TextLookup& texts;
    // The keyboard's default key map as read at attach (the built-in one before).
    const keys::KeyMapBlock& defaultKeyMap;
    ProfileHooks hooks{};
    platform::FileIo* io = nullptr; // null: the real system calls

    platform::FileIo& Io() const { return io != nullptr ? *io : platform::SystemFileIo(); }
    void RedrawGrid() const
    {
        if (hooks.redrawGrid) {
            hooks.redrawGrid();
        }
    }
    void ClearApply() const
    {
        if (hooks.clearApply) {
            hooks.clearApply();
        }
    }
};

} // namespace tarvelon::profiles
