// What the program knows about the keyboard for the whole run, without a
// widget: the transport binding, the device link, the connection monitor, the
// profile store pair and its locks, the active and selected slot, the unapplied
// edits, the G-key bank and the profile menu. The main window is its view: it
// routes commands here and draws what the session reports through SessionView.
//
// Every operation runs on the thread that created the session (the UI thread).
// The monitor's runs and the keyboard's events reach that thread through
// queued calls; the upload of Apply runs on a worker while the UI thread keeps
// its event loop turning. Keyboard events that arrive while an upload runs or
// a box is open wait and are handled after it, in order: they would otherwise
// take the store locks the upload holds, open a write group inside the
// upload's, or close the dialog whose question is on screen.
#pragma once

#include "device/DeviceLink.h"
#include "device/Transport.h"
#include "lighting/LightingModel.h"
#include "lighting/ScreenDim.h"
#include "profiles/BackupRestore.h"
#include "profiles/ProfileStore.h"
#include "profiles/StoreFile.h"
#include "profiles/UserFolder.h"
#include "session/ConnectionMonitor.h"
#include "session/ProfileMenu.h"
#include "session/Question.h"
#include "session/StoreAccess.h"
#include "session/StoreHistory.h"
#include "session/SwitchBlock.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tarvelon::platform {
class Prompt;
}
namespace tarvelon::language {
class TextLookup;
}
namespace tarvelon::profiles {
class DeviceLinkPort;
}

namespace tarvelon::session {

class UiCalls;

inline constexpr int kSlotCount = 3;
inline constexpr int kGKeysPerBank = 9;

// What the session tells its view. Always called on the UI thread.
class SessionView
{
public:
    virtual ~SessionView() = default;
    // The records of the active slot changed: the key grid redraws from them.
    virtual void GridChanged() = 0;
    // Unapplied edits exist (Apply enabled) or not.
    virtual void ApplyEnabledChanged(bool enabled) = 0;
    // The profile menu's items or check mark, the window text or the profile tooltip changed.
    virtual void ProfileMenuChanged() = 0;
    // The profile button of this slot shows its on face, the others their normal face.
    virtual void SelectedSlotChanged(int slot) = 0;
    // The G-key bank changed (0 first, 1 second).
    virtual void BankChanged(int bank) = 0;
    virtual void TrayIconChanged(int iconId) = 0;
    // The keyboard was found for the first time: the window comes up (the Open action).
    virtual void OpenRequested() = 0;
    virtual void HideRequested() = 0;
    // The keyboard went away: child dialogs close.
    virtual void Detached() = 0;
    // Work the user waits for is in progress (the busy indicator).
    virtual void BusyChanged(bool busy) = 0;
    // Default puts the report-rate buttons back to their first face (nothing is sent).
    virtual void ReportRateFacesReset() = 0;
    // The lighting model's panel or key tints changed.
    virtual void LightingChanged() = 0;
};

// Who follows the session's slot changes besides its view (automatic
// switching). Empty functions: nobody listens.
struct SlotWatch
{
    // The user picked a slot by hand (a profile button or a menu item).
    std::function<void()> handPicked;
    // Unapplied edits were applied or discarded, or a dialog that holds slot
    // switches back (the editor, the profile manager) closed.
    std::function<void()> editsSettled;
    // The keyboard came and the session follows its slot.
    std::function<void()> attached;
};

// Who follows the keyboard's coming and going and the user's lighting
// choices besides the view (the OpenRGB server). Empty functions: nobody
// listens. Always called on the UI thread.
struct KeyboardWatch
{
    // The keyboard came and its lighting has been read.
    std::function<void()> attached;
    // The keyboard went away.
    std::function<void()> detached;
    // The user chose lighting (in the panel, a slot, or from another program);
    // runs before the choice is written (`written` false) or, when another
    // program already wrote it (`written` true), before it is read back.
    std::function<void(bool written)> lightingChosen;
};

struct SessionServices
{
    std::filesystem::path programFolder;
    profiles::UserPaths userPaths;
    const language::TextLookup& texts;
    platform::Prompt& prompt;
    // Binds the transport; empty: libUsbBridge.so from the program folder.
    std::function<device::BindResult()> bindTransport{};
    // "/Start": a keyboard found after start never brings the window up by itself.
    bool startHidden = false;
    // Writes whose results nobody examines go out behind the window's thread
    // (DeviceLink::SendBehind): the window never waits out their pauses.
    bool writeBehind = false;
    // The record that puts the user's brightness back after a crash while the
    // screen lock held the keyboard dim; empty: the user's state folder.
    std::filesystem::path dimRecordFile{};
    // What the screen lock does to the lighting (the user's setting).
    lighting::LockLighting lockLighting = lighting::LockLighting::Dim;
};

class KeyboardSession final : public StoreAccess,
                              public SwitchGate,
                              private device::LinkEvents,
                              private ConnectionMonitor::Window
{
public:
    explicit KeyboardSession(SessionServices services);
    ~KeyboardSession() override;
    KeyboardSession(const KeyboardSession&) = delete;
    KeyboardSession& operator=(const KeyboardSession&) = delete;

    void SetView(SessionView* view) { m_view = view; }
    void SetSlotWatch(SlotWatch watch) { m_slotWatch = std::move(watch); }
    void SetKeyboardWatch(KeyboardWatch watch) { m_keyboardWatch = std::move(watch); }
    // SwitchGate: the key editor and the profile manager while they are open.
    void AddBlocker(SwitchBlocker& blocker) override;
    void RemoveBlocker(SwitchBlocker& blocker) override;
    // A switch must wait: an upload runs, edits are unapplied or a blocker is open.
    bool SwitchesHeld() const;
    // An open blocker refuses switches, undo and redo (the key editor).
    bool StoreHeldByEditor() const;

    // Binds the transport, starts the link and takes the first keyboard count.
    // False (with why) when the transport cannot be used: the program cannot
    // live without it.
    bool Start(std::string& error);
    // The view's deferred initialisation is done (its tray icon exists): the
    // monitor's runs may finish.
    void SetInitDone();
    // The monitor and the link stop; no worker touches the stores afterwards.
    void Stop();

    // --- the profile store ---
    void CreateEmptyStore();
    // Releases the profile store, then the applied store, each under its lock.
    void ReleaseStores();
    bool ChangesPending() const { return m_changesPending; }
    // Always mirrored by the view's Apply button.
    void SetChangesPending(bool pending);

    // --- the profile slots ---
    // Profile buttons 1-3: selects slot n (0-2) and switches the keyboard to it.
    void SelectProfile(int slot);
    // Makes slot the keyboard's active slot, settling unapplied edits first.
    // A slot of 3 or more counts as 0; a negative one changes no slot. 1 when
    // the switch went ahead, 0 when it was refused.
    int SwitchSlot(int slot);
    // Profile menu command 9000-9003.
    void OnProfileMenuCommand(int command);
    // Rebuilds the store file from the keyboard and loads it. 1 when the
    // store came from the keyboard, 0 when it is empty instead.
    int LoadFromKeyboard(bool keepApply);
    // Apply: saves the store file and uploads the active slot when edits are
    // pending; true when nothing is left pending. An upload that did not reach
    // the keyboard keeps the edits pending, says so, and is owed: the next
    // attach gives the keyboard this store instead of reading it back.
    bool Commit();
    // An Apply or restore did not reach the keyboard and is given to it at the next attach.
    bool UploadOwed() const { return m_uploadOwed; }
    // Unapplied edits are settled before something replaces the store (the
    // profile manager's Apply): the unsaved-edits question, then a commit or
    // a discard. False when the store must stay as it is: the commit did not
    // reach the keyboard, or the keyboard or slot changed while the question
    // was open.
    bool SettleEdits();
    // Default: after the user agrees, clears the active slot's keys and commits.
    void RestoreDefault();
    // Clears the active slot's 104 grid keys and the current bank's nine G
    // keys; false (nothing changed) when the keyboard cannot name its slot.
    bool ResetSlotKeys();
    // Inverts the mark of one record of the active slot (the grid's mark mode).
    void ToggleMark(int recordIndex);

    // The editors' access to the working store: an edit is one undo step.
    void Read(const std::function<void(const profiles::ProfileStore&)>& read) override;
    void Edit(const std::function<void(profiles::ProfileStore&)>& edit) override;
    // Undo and redo of the store's edits; refused while busy or while an editor is open.
    bool CanUndo() const;
    bool CanRedo() const;
    bool Undo();
    bool Redo();
    void RebuildProfileMenu();

    // The hidden Test button's command.
    void SendTestCommand();

    // --- the keyboard comes and goes ---
    void OnAttached();
    void OnDetached();
    // The keyboard toggled the G-key bank (the link already sent the new status).
    void OnBankMessage();
    // Another program changed the keyboard (OutsideChange bits): the slot, the
    // lighting, and the key maps and macros are read again as after an attach,
    // except that unapplied edits stay as they are, still pending. A slot set
    // from outside holds like one picked by hand.
    void OnChangedElsewhere(unsigned changes);
    // A notice from another program: answered at once, followed like a
    // keyboard event (after an upload or an open box); several notices in a
    // row make one re-read.
    void NoteChangedElsewhere(unsigned changes);

    // --- the lighting of the selected slot ---
    lighting::LightingModel& Lighting() { return m_lighting; }
    // Reads the selected slot's lighting again and redraws the panel (the
    // keyboard changed its settings, or the language changed the mode names).
    void ReloadLighting();
    // The lighting model was changed by another face (an OpenRGB client's
    // effect): the view draws it again; nothing is read or written.
    void LightingChangedElsewhere()
    {
        if (m_view)
            m_view->LightingChanged();
    }

    // --- the screen lock ---
    // The desktop, or tarvelonctl for a locker that tells nobody, says the
    // screen locked or unlocked, or the computer sleeps or woke up: followed
    // like a keyboard event (after an upload or an open box).
    void ScreenLocked(bool locked);
    void Sleeping(bool asleep);
    void SetLockLighting(lighting::LockLighting setting);
    // What tarvelonctl asks of the running program (UM_LIGHTS, a LightsRequest
    // of session/ScreenLighting.h): 1 when the request is one of them, else 0.
    int64_t OnLightsRequest(int64_t request);
    const lighting::ScreenDim& ScreenLighting() const { return m_screenDim; }

    // --- state for the view ---
    int SelectedSlot() const { return m_selectedSlot; }
    int ActiveSlot() const; // the cached slot, -1 when unknown
    // The active slot, read from the keyboard when the cache is unset (after
    // a refused slot write); -1 when the keyboard cannot tell.
    int ReadActiveSlot();
    // Moves on whenever the keyboard comes or goes, the slot changes or the
    // store is reloaded: a question about the store watches it.
    const ChangeCount& Changes() const { return m_changes; }
    int Bank() const { return m_bank; }
    int DeviceCount() const;
    // An Open with no keyboard counted yet: true when one is on its way in and
    // the window will come up once it is counted (see ConnectionMonitor).
    bool OpenOnArrival();
    int TrayIcon() const { return m_trayIcon; }
    bool Busy() const { return m_busy; }
    const ProfileMenu& Menu() const { return m_menu; }
    const std::string& WindowText() const { return m_menu.WindowText(); }
    std::string ProfileTip() const;

    // Backup and restore of every slot's assignments and the macros, to and
    // from a file the user chose (see profiles/BackupRestore.h). Both give 0 /
    // nothing restored before Start.
    int BackupTo(const std::filesystem::path& path);
    profiles::RestoreResult RestoreFrom(const std::filesystem::path& path);

    // The store pair as the editors and backups need it.
    profiles::StoreSet Stores();
    // The link, for the models beside the session (lighting, update); null before Start.
    device::DeviceLink* Link() const { return m_link.get(); }
    const profiles::UserPaths& UserPaths() const { return m_services.userPaths; }

private:
    // device::LinkEvents (the transport's thread).
    void OnBankToggle() override;
    void OnSettingsChanged() override;
    void OnIndicator(bool on) override;
    void OnKeyboardCountChanged(int count) override;
    // ConnectionMonitor::Window (the monitor's thread).
    void SendDetached() override;
    void SendProfile() override;
    void PostAttached() override;
    void PostDefaultMapUnread() override;
    void PostOpen() override;
    void HideWindow() override;
    void SetConnectionIcon(int iconId) override;

    void Post(std::function<void()> call);
    void Send(std::function<void()> call);
    // A keyboard event on the UI thread: runs now, or after the upload or box
    // that holds events back.
    void RunKeyboardEvent(std::function<void()> call);
    void PostKeyboardEvent(std::function<void()> call);
    void HoldEvents() { ++m_eventHolds; }
    // Runs the events held back, once no hold remains.
    void ReleaseEvents();
    bool HoldingEvents() const;
    void RunHeldEvents();
    // Saves the store file and uploads on a worker, events held back meanwhile.
    profiles::CommitResult RunCommit();
    // Tells the user how an upload ended, events still held back.
    void TellOutcome(profiles::UploadOutcome outcome);
    void SetTrayIcon(int iconId);
    // Runs operation with the services of the profile code; on a worker, the
    // calls that reach the view stay empty.
    template <typename F>
    auto WithServices(bool onWorker, F&& operation);
    // Runs the lighting steps of a selection for slot.
    void RereadSlotView(int slot);
    void LightingShown();
    void ShowBusy(bool busy);
    // The unsaved-edits question and its answer; false when the answer came too late to count.
    bool AskAboutEdits();
    // Apply follows whether the store differs from what the keyboard was last given.
    void FollowHistory();

    SessionServices m_services;
    // Before the lighting model, which shows the user's brightness through it.
    lighting::ScreenDim m_screenDim;
    lighting::LightingModel m_lighting;
    std::vector<SwitchBlocker*> m_blockers;
    unsigned m_outsideChanges = 0;
    bool m_outsideQueued = false;
    SlotWatch m_slotWatch;
    KeyboardWatch m_keyboardWatch;
    SessionView* m_view = nullptr;
    // Lives on the UI thread: calls from other threads run there.
    std::unique_ptr<UiCalls> m_context;
    // A call sent from another thread is done, or the session stops.
    std::mutex m_sendMutex;
    std::condition_variable m_sendDone;
    bool m_stopping = false;

    std::unique_ptr<device::DeviceLink> m_link;
    std::unique_ptr<profiles::DeviceLinkPort> m_port;
    std::unique_ptr<ConnectionMonitor> m_monitor;

    // Guards the working key assignments and macros the dialogs edit.
    std::recursive_mutex workingDataLock;
    // Guards the applied copy, the one written to the keyboard. Taken after workingDataLock.
    std::recursive_mutex appliedDataLock;
    profiles::ProfileStore m_profileStore;
    profiles::ProfileStore m_appliedStore;
    profiles::StoreSet m_stores;
    StoreHistory m_history{m_profileStore, workingDataLock};

    int m_selectedSlot = 0;
    bool m_changesPending = false;
    bool m_uploadOwed = false;
    // An attach left the owed upload to the job that follows its count.
    bool m_owedAfterAttach = false;
    ChangeCount m_changes;
    int m_eventHolds = 0;
    int m_boxWatch = 0;
    std::deque<std::function<void()>> m_heldEvents;
    bool m_asking = false; // the unsaved-edits question is on screen
    bool m_busy = false;
    bool m_settingsChangeQueued = false;
    int m_bank = 0;
    int m_trayIcon = kIconNoKeyboard;
    std::atomic<int> m_connectionIcon{kIconNoKeyboard};
    ProfileMenu m_menu;
};

} // namespace tarvelon::session
