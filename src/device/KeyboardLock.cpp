#include "device/KeyboardLock.h"

#include "device/usbbridge/VkbdWire.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <utility>

namespace tarvelon::device {

namespace {

using Clock = std::chrono::steady_clock;

// The hand-over record at the start of the file: the hold count and the
// monotonic time of the release (8 bytes each, little-endian), the report's
// length (1 byte), then the report.
constexpr std::size_t kMaxReport = 64;
constexpr std::size_t kPosReleased = 8;
constexpr std::size_t kPosLength = 16;
constexpr std::size_t kPosReport = 17;
constexpr std::size_t kRecordSize = kPosReport + kMaxReport;

std::uint64_t MonotonicNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

std::uint64_t ReadLe64(const std::uint8_t* bytes)
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

void WriteLe64(std::uint8_t* bytes, std::uint64_t value)
{
    for (std::size_t i = 0; i < 8; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Short naps while another process holds the file lock: it holds it for one
// exchange, a few milliseconds, so a blocking wait without a bound is not worth its cost.
constexpr auto kFirstNap = std::chrono::microseconds(200);
constexpr auto kLongestNap = std::chrono::milliseconds(2);

bool TryFlock(int fd)
{
    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

} // namespace

KeyboardLock::KeyboardLock(std::filesystem::path file) : m_file(std::move(file)) {}

KeyboardLock::~KeyboardLock()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_expiry.joinable())
        m_expiry.join();
    // Closing the file gives the lock up; the hooks' owner may already be gone.
    if (m_fd >= 0)
        ::close(m_fd);
}

std::filesystem::path KeyboardLock::FileForTransportLibrary()
{
    const char* backend = std::getenv("USBBRIDGE_BACKEND");
    if (backend && std::string_view(backend) == "virtual") {
        const std::string socket = usbbridge::wire::DefaultSocketPath();
        return socket.empty() ? std::filesystem::path() : std::filesystem::path(socket + ".lock");
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return {};
    return std::filesystem::path(runtime) / "tarvelon-0c45-672e.lock";
}

void KeyboardLock::SetHooks(TakenHook taken, ReleasingHook releasing)
{
    std::lock_guard lock(m_mutex);
    m_taken = std::move(taken);
    m_releasing = std::move(releasing);
}

bool KeyboardLock::SameFileLocked() const
{
    struct stat held
    {};
    struct stat named
    {};
    return ::fstat(m_fd, &held) == 0 && ::stat(m_file.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

void KeyboardLock::CloseLocked()
{
    ::close(m_fd); // gives its lock up
    m_fd = -1;
}

bool KeyboardLock::OpenLocked()
{
    if (m_fd >= 0)
        return true;
    if (m_file.empty())
        return false;
    m_fd = ::open(m_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    return m_fd >= 0;
}

KeyboardLock::Take KeyboardLock::TakeLocked(std::chrono::milliseconds wait,
                                            std::unique_lock<std::mutex>& lock)
{
    const auto deadline = Clock::now() + wait;
    // Another thread of this process may be waiting for the file lock already: its hold serves both.
    if (!m_changed.wait_until(lock, deadline, [&] { return !m_taking; }))
        return Take::TimedOut;
    if (m_locked)
        return Take::Nested;
    bool taken = false;
    for (;;) {
        if (!OpenLocked()) {
            // No lock file: the process keeps its own exchanges apart, nothing more.
            m_locked = true;
            return Take::Taken;
        }
        const int fd = m_fd;
        m_taking = true;
        lock.unlock();
        taken = TryFlock(fd);
        auto nap = std::chrono::duration_cast<std::chrono::microseconds>(kFirstNap);
        while (!taken && Clock::now() < deadline) {
            std::this_thread::sleep_for(nap);
            nap = std::min<std::chrono::microseconds>(nap * 2, kLongestNap);
            taken = TryFlock(fd);
        }
        lock.lock();
        m_taking = false;
        // The runtime folder may have been cleaned since the file was opened: a
        // lock on a file no longer at the path keeps nobody out. Take the path's.
        if (!taken || SameFileLocked())
            break;
        CloseLocked();
        taken = false;
        if (Clock::now() >= deadline)
            break;
    }
    m_locked = taken;
    m_changed.notify_all();
    if (!taken)
        return Take::TimedOut;
    const Record record = ReadRecordLocked();
    if (!m_synchronised) {
        m_seenHolds = record.holds;
        m_synchronised = true;
    }
    m_holdsAtTake = record.holds;
    if (m_taken)
        m_taken(record.holds != m_seenHolds ? record.lastReport : std::vector<std::uint8_t>());
    return Take::Taken;
}

void KeyboardLock::GiveUpLocked()
{
    if (!m_locked)
        return;
    m_locked = false;
    if (m_fd < 0)
        return;
    std::optional<std::vector<std::uint8_t>> last;
    if (m_releasing)
        last = m_releasing();
    if (last) {
        WriteRecordLocked({m_holdsAtTake + 1, MonotonicNs(), *last});
        // What the record says now, whether or not the write took (a full
        // runtime folder): the next hold must find it unchanged when nobody
        // else held the lock, or it waits for a report that never comes.
        m_seenHolds = ReadRecordLocked().holds;
    } else {
        m_seenHolds = m_holdsAtTake;
    }
    ::flock(m_fd, LOCK_UN);
    m_changed.notify_all();
}

std::optional<KeyboardLock::Handover> KeyboardLock::Synchronise(std::chrono::milliseconds wait)
{
    std::unique_lock lock(m_mutex);
    if (m_locked)
        return std::nullopt;
    if (m_fd >= 0 && !SameFileLocked())
        CloseLocked(); // the path names another file now: that one is the keyboard's
    if (!OpenLocked())
        return std::nullopt;
    const auto deadline = Clock::now() + wait;
    bool taken = TryFlock(m_fd);
    while (!taken && Clock::now() < deadline) {
        std::this_thread::sleep_for(kLongestNap);
        taken = TryFlock(m_fd);
    }
    if (!taken)
        return std::nullopt; // the first hold takes its count as the starting point instead
    Record record = ReadRecordLocked();
    ::flock(m_fd, LOCK_UN);
    m_seenHolds = record.holds;
    m_synchronised = true;
    const std::uint64_t now = MonotonicNs();
    return Handover{std::move(record.lastReport),
                    std::chrono::nanoseconds(now > record.releasedAtNs ? now - record.releasedAtNs : 0)};
}

KeyboardLock::Take KeyboardLock::Hold(std::chrono::milliseconds wait)
{
    std::unique_lock lock(m_mutex);
    const Take take = TakeLocked(wait, lock);
    if (take != Take::TimedOut)
        ++m_holds;
    return take;
}

void KeyboardLock::Release()
{
    std::lock_guard lock(m_mutex);
    if (m_holds > 0)
        --m_holds;
    if (m_holds > 0)
        return;
    if (!m_groups.empty()) {
        m_groupDeadline = Clock::now() + kGroupIdle;
        m_changed.notify_all();
        return;
    }
    GiveUpLocked();
}

KeyboardLock::Group::Group(Group&& other) noexcept
    : m_lock(std::exchange(other.m_lock, nullptr)), m_id(other.m_id)
{}

KeyboardLock::Group& KeyboardLock::Group::operator=(Group&& other) noexcept
{
    if (this != &other) {
        End();
        m_lock = std::exchange(other.m_lock, nullptr);
        m_id = other.m_id;
    }
    return *this;
}

void KeyboardLock::Group::End()
{
    if (KeyboardLock* lock = std::exchange(m_lock, nullptr))
        lock->EndGroup(m_id);
}

KeyboardLock::Take KeyboardLock::BeginGroup(std::chrono::milliseconds wait, Group& group)
{
    group.End();
    std::unique_lock lock(m_mutex);
    const Take take = TakeLocked(wait, lock);
    if (take == Take::TimedOut)
        return take;
    const std::uint64_t id = ++m_lastGroup;
    m_groups.insert(id);
    m_groupDeadline = Clock::now() + kGroupIdle;
    if (!m_expiry.joinable())
        m_expiry = std::thread([this] { ExpireGroups(); });
    m_changed.notify_all();
    group.m_lock = this;
    group.m_id = id;
    return take;
}

void KeyboardLock::EndGroup(std::uint64_t id)
{
    std::lock_guard lock(m_mutex);
    // Already let go (Abandon, the idle time): another group's hold is not this one's to end.
    if (m_groups.erase(id) == 0)
        return;
    if (m_groups.empty() && m_holds == 0)
        GiveUpLocked();
}

void KeyboardLock::Abandon()
{
    std::lock_guard lock(m_mutex);
    m_groups.clear();
    if (m_holds == 0)
        GiveUpLocked();
}

bool KeyboardLock::HeldByThisProcess() const
{
    std::lock_guard lock(m_mutex);
    return m_locked;
}

void KeyboardLock::ExpireGroups()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_groups.empty()) {
            m_changed.wait(lock);
            continue;
        }
        if (m_holds == 0 && Clock::now() >= m_groupDeadline) {
            m_groups.clear();
            GiveUpLocked();
            continue;
        }
        m_changed.wait_until(lock, m_groupDeadline);
    }
}

KeyboardLock::Record KeyboardLock::ReadRecordLocked() const
{
    Record record;
    std::array<std::uint8_t, kRecordSize> bytes{};
    if (m_fd < 0 || ::pread(m_fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        return record; // a new file: nothing handed over yet
    record.holds = ReadLe64(bytes.data());
    record.releasedAtNs = ReadLe64(bytes.data() + kPosReleased);
    const std::size_t length = std::min<std::size_t>(bytes[kPosLength], kMaxReport);
    const auto report = bytes.begin() + kPosReport;
    record.lastReport.assign(report, report + static_cast<std::ptrdiff_t>(length));
    return record;
}

void KeyboardLock::WriteRecordLocked(const Record& record)
{
    std::array<std::uint8_t, kRecordSize> bytes{};
    WriteLe64(bytes.data(), record.holds);
    WriteLe64(bytes.data() + kPosReleased, record.releasedAtNs);
    const std::size_t length = std::min(record.lastReport.size(), kMaxReport);
    bytes[kPosLength] = static_cast<std::uint8_t>(length);
    std::copy_n(record.lastReport.begin(), length, bytes.begin() + kPosReport);
    // A failed write only means the next holder drops fewer stale reports.
    [[maybe_unused]] const ssize_t n = ::pwrite(m_fd, bytes.data(), bytes.size(), 0);
}

} // namespace tarvelon::device
