// What holds the keyboard's slot switches back while it is open, and the
// registration that lasts exactly as long as it does. The key editor works on
// the active slot's records, so it refuses a switch; the profile manager lets
// one go ahead, asking first when it has edits of its own, and then follows
// the new slot. A dialog registers on open and unregisters on close by owning
// a SwitchBlock; nothing has to remember to clear a flag.
#pragma once

namespace tarvelon::session {

class SwitchBlocker
{
public:
    // True: a switch is refused outright while this is open (undo and redo too).
    virtual bool RefusesSwitch() const = 0;
    // Edits of its own not yet applied: a switch asks about them first.
    virtual bool HasUnappliedEdits() const { return false; }
    // A switch went ahead while this was open.
    virtual void FollowSlot(int /*slot*/) {}

protected:
    ~SwitchBlocker() = default;
};

// Where blockers register: the keyboard session.
class SwitchGate
{
public:
    virtual void AddBlocker(SwitchBlocker& blocker) = 0;
    // A switch that waited for the last blocker may go ahead afterwards.
    virtual void RemoveBlocker(SwitchBlocker& blocker) = 0;

protected:
    ~SwitchGate() = default;
};

class SwitchBlock
{
public:
    SwitchBlock(SwitchGate& gate, SwitchBlocker& blocker) : m_gate(gate), m_blocker(blocker)
    {
        m_gate.AddBlocker(m_blocker);
    }
    ~SwitchBlock() { m_gate.RemoveBlocker(m_blocker); }
    SwitchBlock(const SwitchBlock&) = delete;
    SwitchBlock& operator=(const SwitchBlock&) = delete;

private:
    SwitchGate& m_gate;
    SwitchBlocker& m_blocker;
};

} // namespace tarvelon::session
