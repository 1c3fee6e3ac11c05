// What the main window asks of the profile store. The application implements
// it on the process-wide stores and their locks; tests hand in their own.
#pragma once

namespace tarvelon::ui {

class MainDataPort
{
public:
    virtual ~MainDataPort() = default;
    // The empty profile store in memory, at start.
    virtual void CreateEmptyStore() = 0;
    // Apply: under workingDataLock save the store to its file and upload the
    // active slot. True when both succeeded.
    virtual bool Commit() = 0;
    // The keyboard was found: rebuild the store from it (keeps the Apply state
    // unless told otherwise by the window, which clears it).
    virtual void LoadFromKeyboard() = 0;
    // Shutdown: release the profile store, then the applied store, each under its lock.
    virtual void ReleaseStores() = 0;
};

} // namespace tarvelon::ui
