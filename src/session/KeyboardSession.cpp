#include "session/KeyboardSession.h"

#include "keys/KeyMapCodec.h"
#include "keys/KeyTable.h"
#include "language/TextLookup.h"
#include "platform/ModalBoxes.h"
#include "platform/Prompts.h"
#include "profiles/KeyboardPort.h"
#include "profiles/KeyboardSync.h"
#include "profiles/ProfileServices.h"
#include "profiles/StoreFile.h"
#include "session/GridButtons.h"
#include "session/KeyGrid.h"
#include "session/OutsideChanges.h"
#include "session/ScreenLighting.h"
#include "session/UiCalls.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <thread>

#include <QEventLoop>

namespace tarvelon::session {

namespace {

// How long the end of the program waits for lighting writes still on their way.
constexpr std::chrono::milliseconds kLastWritesWait{2000};

template <typename F, typename... Args>
void Call(const F& hook, Args... args)
{
    if (hook)
        hook(args...);
}

} // namespace

KeyboardSession::KeyboardSession(SessionServices services)
    : m_services(std::move(services)),
      m_screenDim(m_services.dimRecordFile.empty() ? lighting::DefaultRestoreRecordPath()
                                                   : m_services.dimRecordFile,
                  m_services.lockLighting),
      m_lighting(m_services.userPaths),
      m_context(std::make_unique<UiCalls>()), m_stores{m_profileStore, m_appliedStore, workingDataLock,
                                                       appliedDataLock}
{
    m_lighting.SetScreenDim(&m_screenDim);
    m_profileStore.CreateEmpty();
    m_history.Reset();
    RebuildProfileMenu();
    m_lighting.SetBeforeChoice([this] { Call(m_keyboardWatch.lightingChosen, false); });
    // Events held back while a box was open run once it has closed and the
    // code that showed it has acted on the answer.
    m_boxWatch = platform::ModalBoxes::Watch([this] { Post([this] { RunHeldEvents(); }); });
}

KeyboardSession::~KeyboardSession()
{
    platform::ModalBoxes::Unwatch(m_boxWatch);
    Stop();
}

bool KeyboardSession::Start(std::string& error)
{
    device::BindResult bound = m_services.bindTransport ? m_services.bindTransport()
                                                        : device::LoadTransport(m_services.programFolder);
    if (!bound.ok) {
        error = bound.error;
        return false;
    }
    m_link = std::make_unique<device::DeviceLink>(bound.transport);
    m_link->SetWriteBehind(m_services.writeBehind);
    m_link->ForgetActiveProfile();
    m_port = std::make_unique<profiles::DeviceLinkPort>(*m_link);
    // The monitor is there before the link can report a count from its thread.
    ConnectionMonitor::Window& told = *this;
    m_monitor = std::make_unique<ConnectionMonitor>(*m_link, told);
    // A keyboard found after a hidden start must not bring the window up by itself...
    if (m_services.startHidden)
        m_monitor->ForgoAutoOpen();
    m_link->SetEvents(this);
    m_link->Start();
    m_lighting.SetLink(m_link.get());

    const int count = m_link->GetKeyboardCount();
    // ...nor one plugged in later.
    if (count <= 0)
        m_monitor->ForgoAutoOpen();
    m_monitor->OnKeyboardCount(count);
    return true;
}

void KeyboardSession::SetInitDone()
{
    if (m_monitor)
        m_monitor->SetInitDone();
}

void KeyboardSession::Stop()
{
    {
        std::lock_guard lock(m_sendMutex);
        m_stopping = true;
    }
    m_sendDone.notify_all();
    // The runs and the link stop before the stores go, so no worker touches
    // them. The link stops before the monitor is waited for: an attach's reads
    // on a keyboard that does not answer (3 s each) then fail at once instead
    // of holding Exit up.
    if (m_monitor)
        m_monitor->RequestStop();
    m_screenDim.Detached();
    if (m_link) {
        m_link->SetEvents(nullptr);
        // The last lighting writes still reach a keyboard that answers.
        m_link->AwaitBehindFor(kLastWritesWait);
        m_link->Stop();
    }
    if (m_monitor)
        m_monitor->Stop();
}

void KeyboardSession::Post(std::function<void()> call)
{
    m_context->Post(std::move(call));
}

void KeyboardSession::Send(std::function<void()> call)
{
    if (m_context->OnOwnThread()) {
        RunKeyboardEvent(std::move(call));
        return;
    }
    // Waits for the UI thread like a blocking queued call, but gives up when the
    // session stops: the UI thread may itself be waiting in Stop() for this
    // thread to end, and the call is then not run at all. While an upload holds
    // events back the wait lasts until it is done; this thread holds no lock
    // the upload needs.
    auto finished = std::make_shared<bool>(false);
    auto abandoned = std::make_shared<bool>(false);
    PostKeyboardEvent([this, call = std::move(call), finished, abandoned] {
        {
            std::lock_guard lock(m_sendMutex);
            if (*abandoned)
                return;
        }
        call();
        {
            std::lock_guard lock(m_sendMutex);
            *finished = true;
        }
        m_sendDone.notify_all();
    });
    std::unique_lock lock(m_sendMutex);
    m_sendDone.wait(lock, [&] { return *finished || m_stopping; });
    *abandoned = !*finished;
}

void KeyboardSession::PostKeyboardEvent(std::function<void()> call)
{
    Post([this, call = std::move(call)]() mutable { RunKeyboardEvent(std::move(call)); });
}

bool KeyboardSession::HoldingEvents() const
{
    // A box runs its own event loop: the keyboard leaving under it would
    // change what its answer acts on, and tear down the dialog that asked.
    return m_eventHolds > 0 || platform::ModalBoxes::Open() > 0;
}

void KeyboardSession::RunKeyboardEvent(std::function<void()> call)
{
    // Behind events already held, even while they are being released, so the order stays.
    if (HoldingEvents() || !m_heldEvents.empty()) {
        m_heldEvents.push_back(std::move(call));
        return;
    }
    call();
}

void KeyboardSession::ReleaseEvents()
{
    if (m_eventHolds > 0)
        --m_eventHolds;
    RunHeldEvents();
}

void KeyboardSession::RunHeldEvents()
{
    while (!HoldingEvents() && !m_heldEvents.empty()) {
        std::function<void()> call = std::move(m_heldEvents.front());
        m_heldEvents.pop_front();
        call();
    }
}

// --- the profile store ---

profiles::StoreSet KeyboardSession::Stores()
{
    return m_stores;
}

template <typename F>
auto KeyboardSession::WithServices(bool onWorker, F&& operation)
{
    const keys::KeyMapBlock defaultMap =
        m_monitor ? m_monitor->DefaultKeyMap() : keys::BuiltInDefaultKeyMap();
    profiles::ProfileHooks hooks;
    if (!onWorker) {
        // Both run on this thread.
        hooks.redrawGrid = [this] {
            if (m_view)
                m_view->GridChanged();
        };
        hooks.clearApply = [this] {
            m_history.Settle();
            SetChangesPending(false);
        };
    }
    const profiles::ProfileServices services{
        m_stores, m_services.userPaths, *m_port, m_services.prompt, m_services.texts, defaultMap, hooks};
    return operation(services);
}

void KeyboardSession::CreateEmptyStore()
{
    std::lock_guard lock(workingDataLock);
    m_profileStore.CreateEmpty();
}

void KeyboardSession::ReleaseStores()
{
    {
        std::lock_guard lock(workingDataLock);
        m_profileStore.FreeAll();
    }
    std::lock_guard lock(appliedDataLock);
    m_appliedStore.FreeAll();
}

void KeyboardSession::SetChangesPending(bool pending)
{
    const bool settled = m_changesPending && !pending;
    m_changesPending = pending;
    if (m_view)
        m_view->ApplyEnabledChanged(pending);
    if (settled)
        Call(m_slotWatch.editsSettled);
}

void KeyboardSession::AddBlocker(SwitchBlocker& blocker)
{
    m_blockers.push_back(&blocker);
}

void KeyboardSession::RemoveBlocker(SwitchBlocker& blocker)
{
    std::erase(m_blockers, &blocker);
    // Told after the closing dialog has finished its own work.
    if (m_blockers.empty())
        Post([this] {
            if (m_blockers.empty())
                Call(m_slotWatch.editsSettled);
        });
}

bool KeyboardSession::SwitchesHeld() const
{
    return m_busy || m_changesPending || !m_blockers.empty();
}

bool KeyboardSession::StoreHeldByEditor() const
{
    return std::any_of(m_blockers.begin(), m_blockers.end(),
                       [](const SwitchBlocker* b) { return b->RefusesSwitch(); });
}

void KeyboardSession::ShowBusy(bool busy)
{
    m_busy = busy;
    if (m_view)
        m_view->BusyChanged(busy);
}

// --- the profile slots ---

int KeyboardSession::ActiveSlot() const
{
    return m_link ? m_link->CachedActiveProfile() : -1;
}

int KeyboardSession::ReadActiveSlot()
{
    return m_port ? m_port->ReadActiveProfile() : -1;
}

bool KeyboardSession::OpenOnArrival()
{
    return m_monitor && m_monitor->OpenOnArrival();
}

int KeyboardSession::DeviceCount() const
{
    return m_monitor ? m_monitor->DeviceCount() : 0;
}

void KeyboardSession::RereadSlotView(int slot)
{
    m_lighting.ReadLighting(slot);
    m_lighting.FillUserLightModeNames();
    m_lighting.LoadUserLightMode();
    LightingShown();
}

void KeyboardSession::LightingShown()
{
    m_lighting.RefreshLightingPanel();
    if (m_view)
        m_view->LightingChanged();
}

void KeyboardSession::ReloadLighting()
{
    m_lighting.ReadLighting(m_selectedSlot);
    LightingShown();
}

void KeyboardSession::SelectProfile(int slot)
{
    if (slot < 0 || slot >= kSlotCount || m_busy)
        return;
    Call(m_keyboardWatch.lightingChosen, false);
    Call(m_slotWatch.handPicked);
    m_selectedSlot = slot;
    RereadSlotView(slot);
    if (m_lighting.PerKeyColourMode()) {
        m_lighting.LeavePerKeyColourMode();
        if (m_view)
            m_view->LightingChanged();
    }
    if (!m_port || m_port->ReadActiveProfile() == slot)
        return;
    if (SwitchSlot(slot) == 0)
        return;
    if (m_view) {
        m_view->SelectedSlotChanged(slot);
        m_view->GridChanged();
    }
}

int KeyboardSession::SwitchSlot(int slot)
{
    if (slot >= kSlotCount)
        slot = 0;
    if (StoreHeldByEditor()) {
        m_services.prompt.Show(m_services.texts.Text("PROFILE_SEELCT_PROMPT2"), "",
                               platform::PromptButtons::Ok);
        return 0;
    }
    const bool blockerEdits = std::any_of(m_blockers.begin(), m_blockers.end(),
                                          [](const SwitchBlocker* b) { return b->HasUnappliedEdits(); });
    if (blockerEdits || m_changesPending) {
        if (!m_asking) {
            if (!AskAboutEdits())
                return 0;
        }
        // A refused slot write leaves the slot unknown to the link: it is read
        // again where it is needed, so the result is not looked at here.
        if (m_link)
            device::Unexamined(m_link->SetActiveProfile(slot));
    } else {
        if (m_link)
            device::Unexamined(m_link->SetActiveProfile(slot));
        if (slot >= 0)
            for (SwitchBlocker* blocker : std::vector(m_blockers))
                blocker->FollowSlot(slot);
    }
    m_changes.Advance();
    // Steps are store-wide; after a switch they would touch a slot no longer shown.
    m_history.Reset();
    {
        std::lock_guard lock(workingDataLock);
        if (m_view)
            m_view->GridChanged();
    }
    RebuildProfileMenu();
    return 1;
}

bool KeyboardSession::AskAboutEdits()
{
    m_asking = true;
    const std::optional<platform::PromptAnswer> answer =
        session::Ask(m_services.prompt, m_services.texts.Text("PROFILE_SELECT_PROMPT"), {&m_changes});
    m_asking = false;
    // The keyboard came or went, or the slot changed, while the box was open:
    // the answer was given to a question about another state.
    if (!answer)
        return false;
    if (*answer == platform::PromptAnswer::Yes) {
        // The commit runs to its end before the switch goes on.
        Commit();
    } else {
        SetChangesPending(false);
        m_uploadOwed = false;
        // Without a readable slot the store file may not be the keyboard's: keep the store.
        if (m_port && m_port->ReadActiveProfile() >= 0)
            profiles::ReloadStoreFile(m_stores, m_services.userPaths);
    }
    return true;
}

bool KeyboardSession::SettleEdits()
{
    if (m_busy || m_asking)
        return false;
    if (!m_changesPending)
        return true;
    if (!AskAboutEdits())
        return false;
    // A commit that did not reach the keyboard keeps the edits: nothing may replace them now.
    return !m_changesPending;
}

void KeyboardSession::OnProfileMenuCommand(int command)
{
    if (command == kMenuDefault)
        SwitchSlot(-1);
    else if (command > kMenuDefault && command <= kMenuLastCommand) {
        Call(m_slotWatch.handPicked);
        SwitchSlot(command - kMenuFirstSlot);
    }
}

void KeyboardSession::RebuildProfileMenu()
{
    const std::string storeName = profiles::StoreFilePath(m_services.userPaths).stem().string();
    m_menu.Rebuild(m_services.texts.Text("DEFAULT_PROFILE_NAME"), storeName, ActiveSlot());
    if (m_view)
        m_view->ProfileMenuChanged();
}

std::string KeyboardSession::ProfileTip() const
{
    return m_services.texts.Text("PROFILE_TIP") + m_menu.WindowText();
}

int KeyboardSession::LoadFromKeyboard(bool keepApply)
{
    if (!m_port)
        return 0;
    const int result = WithServices(false, [&](const profiles::ProfileServices& services) {
        return profiles::LoadFromKeyboard(services, keepApply);
    });
    m_changes.Advance();
    // The store is the keyboard's now: nothing of the user's is left to give it.
    m_uploadOwed = false;
    if (!keepApply)
        m_history.Reset();
    return result;
}

bool KeyboardSession::Commit()
{
    if (m_busy)
        return !m_changesPending;
    ShowBusy(true);
    HoldEvents();
    std::optional<profiles::UploadOutcome> outcome;
    if (m_changesPending && m_port) {
        const profiles::CommitResult result = RunCommit();
        outcome = result.upload;
        if (result.Committed()) {
            m_uploadOwed = false;
            m_history.Settle();
            SetChangesPending(false);
        } else if (result.upload == profiles::UploadOutcome::NotReached) {
            m_uploadOwed = true;
        }
    }
    ShowBusy(false);
    if (outcome)
        TellOutcome(*outcome);
    ReleaseEvents();
    return !m_changesPending;
}

profiles::CommitResult KeyboardSession::RunCommit()
{
    // The upload runs beside the UI thread so that the window keeps drawing;
    // the session ignores commands until it is done. An owed upload gives the
    // keyboard every slot: which of them it missed is not known.
    const bool allSlots = m_uploadOwed;
    profiles::CommitResult result;
    // Shared with the call that ends it: should the loop have ended first (the
    // application quitting ends every loop), that call still finds it. The
    // worker's copy goes before join returns, so the last one is on this thread.
    const auto loop = std::make_shared<QEventLoop>();
    std::thread worker([this, allSlots, &result, loop] {
        result = WithServices(true, [allSlots](const profiles::ProfileServices& services) {
            if (!allSlots)
                return profiles::Commit(services);
            std::lock_guard lock(services.stores.workingDataLock);
            profiles::CommitResult all;
            all.saved = profiles::SaveToStoreFile(services.stores, services.paths, false, services.Io()) == 1;
            all.upload = profiles::Upload(services, profiles::UploadScope::AllSlots);
            return all;
        });
        Post([loop] { loop->quit(); });
    });
    loop->exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    return result;
}

void KeyboardSession::TellOutcome(profiles::UploadOutcome outcome)
{
    WithServices(false, [outcome](const profiles::ProfileServices& services) {
        profiles::ShowUploadOutcome(services, outcome);
    });
    if (outcome == profiles::UploadOutcome::NotReached)
        m_services.prompt.Show(m_services.texts.Text("MAIN_PROMPT_APPLY_NOT_REACHED"), "",
                               platform::PromptButtons::Ok);
}

int KeyboardSession::BackupTo(const std::filesystem::path& path)
{
    if (!m_port)
        return 0;
    return WithServices(
        false, [&](const profiles::ProfileServices& services) { return profiles::Backup(services, path); });
}

profiles::RestoreResult KeyboardSession::RestoreFrom(const std::filesystem::path& path)
{
    if (!m_port || m_busy)
        return {};
    HoldEvents();
    const profiles::RestoreResult result = WithServices(
        false, [&](const profiles::ProfileServices& services) { return profiles::Restore(services, path); });
    if (result.restored) {
        m_changes.Advance();
        m_history.Reset();
        if (result.upload == profiles::UploadOutcome::NotReached) {
            // The restored store stays the user's: Apply stays on and the next attach gives it to the
            // keyboard.
            m_uploadOwed = true;
            SetChangesPending(true);
        } else {
            m_uploadOwed = false;
        }
        TellOutcome(result.upload);
    }
    ReleaseEvents();
    return result;
}

bool KeyboardSession::ResetSlotKeys()
{
    const int slot = ReadActiveSlot();
    if (slot < 0 || slot >= kSlotCount)
        return false;
    Edit([&](profiles::ProfileStore& store) {
        const auto block = static_cast<std::size_t>(slot);
        for (int position = 0; position < kGKeysPerBank; ++position)
            store.SetRecord(block, GKeyRecord(position, m_bank), {});
        for (const GridButton& button : kGridButtons)
            store.SetRecord(block, keys::KeyToRecord(button.keyIndex), {});
    });
    // Default applies even when the keys were already clear: the lighting may not be.
    SetChangesPending(true);
    return true;
}

void KeyboardSession::ToggleMark(int recordIndex)
{
    const int slot = ReadActiveSlot();
    Edit([&](profiles::ProfileStore& store) {
        session::ToggleMark(store, slot, static_cast<uint16_t>(recordIndex));
    });
}

void KeyboardSession::Read(const std::function<void(const profiles::ProfileStore&)>& read)
{
    std::lock_guard lock(workingDataLock);
    read(m_profileStore);
}

void KeyboardSession::Edit(const std::function<void(profiles::ProfileStore&)>& edit)
{
    if (m_history.Edit(edit))
        FollowHistory();
}

void KeyboardSession::FollowHistory()
{
    {
        std::lock_guard lock(workingDataLock);
        if (m_view)
            m_view->GridChanged();
    }
    SetChangesPending(m_history.Unsettled());
}

bool KeyboardSession::CanUndo() const
{
    return m_history.CanUndo();
}

bool KeyboardSession::CanRedo() const
{
    return m_history.CanRedo();
}

bool KeyboardSession::Undo()
{
    if (m_busy || StoreHeldByEditor() || !m_history.Undo())
        return false;
    FollowHistory();
    return true;
}

bool KeyboardSession::Redo()
{
    if (m_busy || StoreHeldByEditor() || !m_history.Redo())
        return false;
    FollowHistory();
    return true;
}

void KeyboardSession::RestoreDefault()
{
    if (m_busy)
        return;
    if (session::Ask(m_services.prompt, m_services.texts.Text("MAIN_PROMPT_DEFAULT"), {&m_changes}) !=
        platform::PromptAnswer::Yes)
        return;
    // A slot the keyboard cannot name has no keys to clear and nothing to apply.
    if (!ResetSlotKeys())
        return;
    if (m_lighting.PerKeyColourMode()) {
        m_lighting.LightingDefaults();
        if (m_view)
            m_view->LightingChanged();
    }
    if (m_view)
        m_view->ReportRateFacesReset();
    Commit();
}

void KeyboardSession::SendTestCommand()
{
    if (m_link)
        device::Unexamined(m_link->CmdTest()); // the test report has no answer to judge
}

// --- the keyboard comes and goes ---

void KeyboardSession::OnAttached()
{
    const bool owed = m_uploadOwed;
    if (owed) {
        // An Apply or restore the keyboard missed: the store stays the user's
        // and is given to the keyboard below, instead of being read from it.
        m_changes.Advance();
        std::lock_guard lock(workingDataLock);
        if (m_view)
            m_view->GridChanged();
    } else {
        LoadFromKeyboard(false);
    }
    const int active = ActiveSlot();
    if (active >= 0 && active < kSlotCount) {
        m_selectedSlot = active;
        if (m_view)
            m_view->SelectedSlotChanged(active);
    }
    m_lighting.ReadLighting(m_selectedSlot);
    // An attach opens a write group before the user light mode names are read.
    // No end report follows; the attach owns the group's hold of the keyboard
    // and lets it go when it is over (here or, if later, once the begin is sent).
    const auto attachGroup = std::make_shared<device::DeviceLink::WriteGroup>();
    if (m_link)
        m_link->SendBehind([attachGroup](device::DeviceLink& link) {
            device::Unexamined(link.CmdBeginWrite(*attachGroup));
        });
    m_lighting.FillUserLightModeNames();
    m_lighting.LoadUserLightMode();
    LightingShown();
    // The per-slot colour marks of the key grid.
    if (m_lighting.HasUserLightModes())
        m_lighting.MarkBaseColourKeys();
    Call(m_keyboardWatch.attached);
    // The check mark follows the keyboard's slot.
    RebuildProfileMenu();
    // What the keyboard missed is given to it once it counts as there (see
    // PostAttached), and the slot watch hears of the keyboard after that.
    m_owedAfterAttach = owed && m_changesPending;
    if (!m_owedAfterAttach)
        Call(m_slotWatch.attached);
}

void KeyboardSession::OnChangedElsewhere(unsigned changes)
{
    if (!m_link || changes == 0)
        return;
    if (changes & (kChangedSlot | kChangedLighting))
        Call(m_keyboardWatch.lightingChosen, true);
    // A brightness set from outside while the screen is locked is the user's:
    // kept for the unlock, and the keyboard dimmed again.
    if (changes & (kChangedLighting | kChangedSlot))
        m_screenDim.LightingChangedElsewhere();
    // A question on screen about the old state no longer applies.
    m_changes.Advance();
    if (changes & kChangedSlot)
        m_link->ForgetActiveProfile();
    // The store comes from the keyboard again unless the user has edits to apply
    // (or an Apply the keyboard missed): those win, as they would over the
    // keyboard at the next Apply.
    if ((changes & (kChangedKeyMaps | kChangedMacros | kChangedSlot)) && !m_changesPending && !m_uploadOwed)
        LoadFromKeyboard(false);
    const int active = m_link->ReadActiveProfile();
    if ((changes & kChangedSlot) && active >= 0 && active < kSlotCount) {
        Call(m_slotWatch.handPicked);
        m_selectedSlot = active;
        if (m_view)
            m_view->SelectedSlotChanged(active);
        RereadSlotView(active);
    } else if (changes & kChangedLighting) {
        ReloadLighting();
    }
    {
        std::lock_guard lock(workingDataLock);
        if (m_view)
            m_view->GridChanged();
    }
    RebuildProfileMenu();
}

void KeyboardSession::NoteChangedElsewhere(unsigned changes)
{
    m_outsideChanges |= changes & kAllOutsideChanges;
    if (m_outsideQueued || m_outsideChanges == 0)
        return;
    m_outsideQueued = true;
    PostKeyboardEvent([this] {
        m_outsideQueued = false;
        {
            std::lock_guard lock(m_sendMutex);
            if (m_stopping)
                return;
        }
        OnChangedElsewhere(std::exchange(m_outsideChanges, 0u));
    });
}

void KeyboardSession::OnDetached()
{
    Call(m_keyboardWatch.detached);
    m_screenDim.Detached();
    m_changes.Advance();
    if (m_view)
        m_view->Detached();
    RebuildProfileMenu();
}

void KeyboardSession::OnBankMessage()
{
    const int bank = m_link ? (m_link->BankStatus()[1] & 1) : 0;
    {
        std::lock_guard lock(workingDataLock);
        m_bank = bank;
    }
    if (m_view) {
        m_view->BankChanged(bank);
        m_view->GridChanged();
    }
}

void KeyboardSession::ScreenLocked(bool locked)
{
    RunKeyboardEvent([this, locked] {
        if (locked)
            m_screenDim.Locked();
        else
            m_screenDim.Unlocked();
    });
}

void KeyboardSession::Sleeping(bool asleep)
{
    RunKeyboardEvent([this, asleep] {
        if (asleep)
            m_screenDim.PreparingForSleep();
        else
            m_screenDim.Resumed();
    });
}

void KeyboardSession::SetLockLighting(lighting::LockLighting setting)
{
    RunKeyboardEvent([this, setting] { m_screenDim.SetSetting(setting); });
}

int64_t KeyboardSession::OnLightsRequest(int64_t request)
{
    if (request == kLightsSuspend || request == kLightsResume) {
        ScreenLocked(request == kLightsSuspend);
        return 1;
    }
    if (const std::optional<lighting::LockLighting> setting = SettingOfRequest(request)) {
        SetLockLighting(*setting);
        return 1;
    }
    return 0;
}

void KeyboardSession::SetTrayIcon(int iconId)
{
    m_trayIcon = iconId;
    if (m_view)
        m_view->TrayIconChanged(iconId);
}

// --- the transport's thread ---

void KeyboardSession::OnBankToggle()
{
    // Posted: the transport's thread delivers the replies the UI thread may be waiting for.
    PostKeyboardEvent([this] { OnBankMessage(); });
}

void KeyboardSession::OnSettingsChanged()
{
    // Several notices before the UI thread gets to them make one re-read.
    PostKeyboardEvent([this] {
        if (m_settingsChangeQueued)
            return;
        m_settingsChangeQueued = true;
        PostKeyboardEvent([this] {
            m_settingsChangeQueued = false;
            // The keyboard's own keys switched the slot or changed the lighting.
            m_screenDim.SlotSwitched();
            ReloadLighting();
        });
    });
}

void KeyboardSession::OnIndicator(bool on)
{
    // The queue keeps the events' order, so the last one decides the icon.
    PostKeyboardEvent([this, on] { SetTrayIcon(on ? kIconIndicator : m_connectionIcon.load()); });
}

void KeyboardSession::OnKeyboardCountChanged(int count)
{
    if (m_monitor)
        m_monitor->OnKeyboardCount(count);
}

// --- the monitor's thread ---

void KeyboardSession::SendDetached()
{
    Send([this] { OnDetached(); });
}

void KeyboardSession::SendProfile()
{
    Send([this] { OnAttached(); });
}

void KeyboardSession::PostAttached()
{
    PostKeyboardEvent([this] {
        // Dimmed again while the screen is locked; otherwise a dim left by a
        // crash is undone.
        m_screenDim.Attached(m_link.get());
        if (!std::exchange(m_owedAfterAttach, false))
            return;
        if (m_uploadOwed && m_changesPending)
            Commit();
        Call(m_slotWatch.attached);
    });
}

void KeyboardSession::PostDefaultMapUnread()
{
    PostKeyboardEvent([this] {
        m_services.prompt.Show(m_services.texts.Text("MAIN_DEFAULT_MATRIX_PROMPT"), "",
                               platform::PromptButtons::Ok);
    });
}

void KeyboardSession::PostOpen()
{
    PostKeyboardEvent([this] {
        if (m_view)
            m_view->OpenRequested();
    });
}

void KeyboardSession::HideWindow()
{
    PostKeyboardEvent([this] {
        if (m_view)
            m_view->HideRequested();
    });
}

void KeyboardSession::SetConnectionIcon(int iconId)
{
    m_connectionIcon.store(iconId);
    PostKeyboardEvent([this, iconId] { SetTrayIcon(iconId); });
}

} // namespace tarvelon::session
