// The user's edits of the working profile store as steps that can be undone
// and redone, and the state the keyboard was last given or read from, so that
// Apply is on exactly when the store differs from it.
#pragma once

#include "profiles/ProfileStore.h"

#include <functional>
#include <memory>
#include <mutex>

#include <QUndoStack>

namespace tarvelon::session {

class StoreHistory
{
public:
    // Keeps this many steps; older ones drop off the bottom.
    static constexpr int kStepLimit = 64;

    StoreHistory(profiles::ProfileStore& store, std::recursive_mutex& lock);
    ~StoreHistory();
    StoreHistory(const StoreHistory&) = delete;
    StoreHistory& operator=(const StoreHistory&) = delete;

    // Runs edit on the store under its lock; a change becomes one step.
    // Returns whether the store changed.
    bool Edit(const std::function<void(profiles::ProfileStore&)>& edit);

    bool CanUndo() const { return m_stack.canUndo(); }
    bool CanRedo() const { return m_stack.canRedo(); }
    bool Undo();
    bool Redo();

    // The store now matches the keyboard (after an Apply): steps stay, so an
    // applied edit can still be undone and applied again.
    void Settle();
    // The store was replaced (a load, a restore, a slot switch): the steps
    // no longer describe it and are dropped.
    void Reset();
    // True when the store differs from what was last settled.
    bool Unsettled() const;

private:
    friend class StoreStep;
    using Snapshot = std::shared_ptr<const profiles::ProfileStore>;
    Snapshot Take();
    void Put(const Snapshot& snapshot);

    profiles::ProfileStore& m_store;
    std::recursive_mutex& m_lock;
    QUndoStack m_stack;
    Snapshot m_settled;
    // The store as the newest step left it, shared with that step so that a
    // run of edits keeps one copy per step.
    Snapshot m_latest;
};

} // namespace tarvelon::session
