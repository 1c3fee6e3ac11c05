// One keyboard shared by several processes (the program, tarvelonctl runs,
// scripts): every reader of the vendor interface gets every input report, so
// a reply reaches each process that listens, not only the one that asked.
// This lock keeps their exchanges apart: an exclusive flock on one file per
// keyboard, taken for each exchange and held across a write group, so that
// replies and groups never cross.
//
// The file also carries a small hand-over record: how many holds have left
// reports behind, and the last input report the previous holder saw. A
// process that takes the lock after another drops input reports up to that
// one before it takes a reply as its own: they were meant for the other.
//
// The kernel drops a flock when its process ends, however it ends, so a
// crashed holder never blocks the keyboard.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace tarvelon::device {

class KeyboardLock
{
public:
    // A write group whose end never comes stops keeping others out once it has
    // been this long without an exchange.
    static constexpr std::chrono::milliseconds kGroupIdle{500};

    enum class Take {
        Taken,    // this hold took the file lock
        Nested,   // the process already held it
        TimedOut, // another process kept it longer than the wait
    };

    // Called with the file lock held, right after taking it: the last input
    // report another process saw since this process last held the lock (empty
    // when nobody else held it, or nothing is known).
    using TakenHook = std::function<void(const std::vector<std::uint8_t>& othersLastReport)>;
    // Called with the file lock held, right before giving it up: the last input
    // report seen during the hold, or nullopt when none arrived.
    using ReleasingHook = std::function<std::optional<std::vector<std::uint8_t>>()>;

    // file empty: exclusive within this process only (no place for a lock file).
    explicit KeyboardLock(std::filesystem::path file);
    ~KeyboardLock(); // gives everything up
    KeyboardLock(const KeyboardLock&) = delete;
    KeyboardLock& operator=(const KeyboardLock&) = delete;

    // The lock file of the keyboard the transport library talks to, named
    // after it: "<socket>.lock" beside the virtual keyboard's socket
    // (USBBRIDGE_BACKEND=virtual), else "tarvelon-0c45-672e.lock" in
    // $XDG_RUNTIME_DIR for the real keyboard. Empty when there is no such place.
    static std::filesystem::path FileForTransportLibrary();

    const std::filesystem::path& File() const { return m_file; }
    void SetHooks(TakenHook taken, ReleasingHook releasing);

    // What the last holder left when this process started listening.
    struct Handover
    {
        std::vector<std::uint8_t> lastReport;
        std::chrono::nanoseconds sinceRelease{0}; // how long ago it gave the lock up
    };
    // Reads the hand-over record so that only later holds count as others'
    // (their reports all reach this process). Waits at most `wait` for the
    // lock; nullopt when it did not get it or there is no lock file.
    std::optional<Handover> Synchronise(std::chrono::milliseconds wait);

    // One hold (an exchange, a transfer): the first takes the file lock,
    // waiting at most `wait`. Every Taken or Nested hold is ended by Release.
    Take Hold(std::chrono::milliseconds wait);
    void Release();
    // One write group's hold, owned by whoever began the group: it ends when
    // ended or destroyed, on any thread. Several groups may be open at once
    // (an upload on one thread, a lighting write on another); the file lock
    // stays until the last of them ends, or until all have been kGroupIdle
    // without a hold (a group whose end never comes).
    class Group
    {
    public:
        Group() = default;
        ~Group() { End(); }
        Group(Group&& other) noexcept;
        Group& operator=(Group&& other) noexcept;
        Group(const Group&) = delete;
        Group& operator=(const Group&) = delete;
        // Ends the group; nothing when it is not open (never begun, ended, or
        // let go by Abandon or the idle time).
        void End();
        bool Begun() const { return m_lock != nullptr; }

    private:
        friend class KeyboardLock;
        KeyboardLock* m_lock = nullptr;
        std::uint64_t m_id = 0;
    };
    // Begins a group into `group` (ending the one it held first), waiting at
    // most `wait` for the file lock; on TimedOut `group` is left not begun.
    Take BeginGroup(std::chrono::milliseconds wait, Group& group);
    // Ends every open group and gives the file lock up when no hold remains.
    void Abandon();

    // Whether this process holds the file lock now (tests).
    bool HeldByThisProcess() const;

    // A Hold for the life of a scope; Held() is false when the wait ran out.
    class Scoped
    {
    public:
        Scoped(KeyboardLock& lock, std::chrono::milliseconds wait)
            : m_lock(lock), m_held(lock.Hold(wait) != Take::TimedOut)
        {}
        ~Scoped()
        {
            if (m_held)
                m_lock.Release();
        }
        Scoped(const Scoped&) = delete;
        Scoped& operator=(const Scoped&) = delete;
        bool Held() const { return m_held; }

    private:
        KeyboardLock& m_lock;
        bool m_held;
    };

private:
    struct Record
    {
        std::uint64_t holds = 0;
        std::uint64_t releasedAtNs = 0; // CLOCK_MONOTONIC, the same in every process
        std::vector<std::uint8_t> lastReport;
    };

    Take TakeLocked(std::chrono::milliseconds wait, std::unique_lock<std::mutex>& lock);
    void GiveUpLocked();
    bool OpenLocked();
    void CloseLocked();
    // Whether the open file is still the one the path names.
    bool SameFileLocked() const;
    Record ReadRecordLocked() const;
    void WriteRecordLocked(const Record& record);
    void ExpireGroups();
    void EndGroup(std::uint64_t id);

    std::filesystem::path m_file;
    TakenHook m_taken;
    ReleasingHook m_releasing;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_fd = -1;
    bool m_locked = false;
    bool m_taking = false; // a thread waits for the file lock
    int m_holds = 0;
    std::set<std::uint64_t> m_groups; // the open ones
    std::uint64_t m_lastGroup = 0;
    std::chrono::steady_clock::time_point m_groupDeadline{};
    std::uint64_t m_seenHolds = 0; // the record's count when this process last held or read it
    bool m_synchronised = false;
    std::uint64_t m_holdsAtTake = 0;
    bool m_stopping = false;
    std::thread m_expiry; // ends idle groups; started with the first group
};

} // namespace tarvelon::device
