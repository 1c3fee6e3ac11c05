/*
 * Keeps undo steps as pairs of whole-store snapshots on a Qt undo stack. Edit compares the store
 * before and after a change and pushes a step that can put either copy back. Snapshots are
 * immutable and shared, so neighbouring steps, m_latest and m_settled can point to one copy.
 * Unsettled compares contents, so undoing back to the settled state counts as settled.
 */
#include "session/StoreHistory.h"

#include <QUndoCommand>

namespace tarvelon::session {

class StoreStep final : public QUndoCommand
{
public:
    StoreStep(StoreHistory& history, StoreHistory::Snapshot before, StoreHistory::Snapshot after)
        : m_history(history), m_before(std::move(before)), m_after(std::move(after))
    {}

    void undo() override { m_history.Put(m_before); }
    void redo() override
    {
        // QUndoStack::push redoes at once; the edit has already happened.
        if (m_pushed)
            m_history.Put(m_after);
        m_pushed = true;
    }

private:
    StoreHistory& m_history;
    StoreHistory::Snapshot m_before;
    StoreHistory::Snapshot m_after;
    bool m_pushed = false;
};

StoreHistory::StoreHistory(profiles::ProfileStore& store, std::recursive_mutex& lock)
    : m_store(store), m_lock(lock)
{
    // Qt accepts a limit only while the stack is empty, so it is set before any step.
    m_stack.setUndoLimit(kStepLimit);
    Reset();
}

StoreHistory::~StoreHistory() = default;

StoreHistory::Snapshot StoreHistory::Take()
{
    return std::make_shared<const profiles::ProfileStore>(m_store.Clone());
}

void StoreHistory::Put(const Snapshot& snapshot)
{
    std::lock_guard lock(m_lock);
    m_store = snapshot->Clone();
    // Lets the next Edit reuse this snapshot as its before copy instead of cloning the store.
    m_latest = snapshot;
}

bool StoreHistory::Edit(const std::function<void(profiles::ProfileStore&)>& edit)
{
    std::unique_lock lock(m_lock);
    // Normally the store is still what the newest step left; anything that
    // changed it behind our back starts from a fresh copy.
    Snapshot before = m_latest && *m_latest == m_store ? m_latest : Take();
    edit(m_store);
    // An edit without effect pushes nothing, so steps waiting to be redone survive; a push would
    // delete them.
    if (*before == m_store)
        return false;
    Snapshot after = Take();
    m_latest = after;
    lock.unlock();
    m_stack.push(new StoreStep(*this, std::move(before), std::move(after)));
    return true;
}

bool StoreHistory::Undo()
{
    if (!m_stack.canUndo())
        return false;
    m_stack.undo();
    return true;
}

bool StoreHistory::Redo()
{
    if (!m_stack.canRedo())
        return false;
    m_stack.redo();
    return true;
}

void StoreHistory::Settle()
{
    std::lock_guard lock(m_lock);
    m_settled = m_latest && *m_latest == m_store ? m_latest : Take();
}

void StoreHistory::Reset()
{
    m_stack.clear();
    std::lock_guard lock(m_lock);
    m_latest = Take();
    m_settled = m_latest;
}

bool StoreHistory::Unsettled() const
{
    std::lock_guard lock(m_lock);
    return !m_settled || !(*m_settled == m_store);
}

} // namespace tarvelon::session
