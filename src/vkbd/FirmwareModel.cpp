/*
 * Plays the keyboard's side of a report protocol in memory: a request is checked, run against the
 * model's memory and answered with a status, while injected faults bend the replies. HandleReport
 * is the centre; it returns at most one reply, and the transport then asks for the delay, the
 * stall time and a reply that was held back. Nothing here sleeps: latency, lateness and stalls are
 * only numbers handed to the caller. State shared between threads sits in Impl behind one mutex,
 * and a dirty mark tells the owner when the memory is worth saving.
 */
#include "vkbd/FirmwareModel.h"

#include "vkbd/ModelCommands.h"
#include "vkbd/ModelMemory.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>
#include <utility>

namespace tarvelon::vkbd {
namespace {

// At this size the log drops its oldest entry for each new one, so a long run cannot grow it
// without bound.
constexpr std::size_t kLogLimit = 100000;

constexpr std::uint8_t kBootMarker = 0xEE;

// Sums everything after the report number and the two checksum bytes, so the result can be stored
// in bytes 1 and 2 without affecting itself. Bytes 3 and 4 of 0x05 and 0x38 with zeros after them
// give 0x003D.
std::uint16_t ReportChecksum(const Report& r)
{
    unsigned sum = 0;
    for (std::size_t i = 3; i < kReportSize; ++i)
        sum += r[i];
    return static_cast<std::uint16_t>(sum & 0xFFFFu);
}

} // namespace

// The code follows the report number low byte first: 0x0123 is sent as 0x23, 0x01.
std::array<std::uint8_t, 3> ConsumerEventReport(std::uint16_t code)
{
    return {kConsumerReportId, static_cast<std::uint8_t>(code & 0xFF), static_cast<std::uint8_t>(code >> 8)};
}

// Gives 18 modes: 1 to 18 without 8, then 32.
std::vector<std::uint8_t> DefaultModes()
{
    std::vector<std::uint8_t> modes;
    for (std::uint8_t m = 1; m <= 18; ++m)
        if (m != 8)
            modes.push_back(m);
    modes.push_back(32);
    return modes;
}

// An index is as much a part of the name as the text: "keymap" without one, or "info" with one,
// even 0, is rejected, as is an index past the last map or bank.
std::optional<Area> ParseArea(const std::string& name, std::optional<unsigned> index)
{
    if (name == "info" && !index)
        return Area{AreaKind::Info, 0, -1};
    if (name == "params" && !index)
        return Area{AreaKind::Params, 0, -1};
    if (name == "default-keymap" && !index)
        return Area{AreaKind::DefaultKeyMap, 0, -1};
    if (name == "macros" && !index)
        return Area{AreaKind::Macros, 0, -1};
    if (name == "keymap" && index && *index < kKeyMapCount)
        return Area{AreaKind::KeyMap, *index, -1};
    if (name == "colours" && index && *index < kColourBankCount)
        return Area{AreaKind::Colours, *index, -1};
    return std::nullopt;
}

// Command 5 with length 56, address 0x38 and status 1 reads "cmd=05 len=56 addr=0038 status=01".
// An entry without a status, from a boot report or a dropped reply, ends in "--".
std::string FormatLogLine(const LogEntry& entry)
{
    char line[64];
    // Length in decimal (payload bytes), the rest in hexadecimal as on the wire.
    if (entry.status)
        std::snprintf(line, sizeof line, "cmd=%02x len=%u addr=%04x status=%02x", entry.command,
                      static_cast<unsigned>(entry.length), entry.address, *entry.status);
    else
        std::snprintf(line, sizeof line, "cmd=%02x len=%u addr=%04x status=--", entry.command,
                      static_cast<unsigned>(entry.length), entry.address);
    return line;
}

struct FirmwareModel::Impl
{
    mutable std::mutex mutex;
    // Must stay declared before `memory`, whose initialiser reads this member; the constructor's
    // parameter has been moved from by then.
    ModelOptions options;
    ModelMemory memory;
    std::vector<std::uint8_t> lastStatus;
    bool dirty = false;
    unsigned dropCount = 0;
    unsigned codeCount = 0;
    unsigned statusFFCount = 0;
    unsigned statusFECount = 0;
    std::uint32_t latencyMicros = 0;
    unsigned lateCount = 0;
    std::uint32_t lateMicros = 1500000;
    // Whether the latest answered or dropped request used up a late fault; LastReplyDelayMicros
    // reads it afterwards.
    bool lastLate = false;
    unsigned swapCount = 0;
    std::optional<Report> held;      // a reply a swap fault holds back
    std::optional<Report> following; // the held reply, due after the one just returned
    unsigned stallCount = 0;
    std::uint32_t stallMicros = 1500000;
    std::deque<LogEntry> log;
    std::function<void()> bootHandler;
    unsigned bootRequests = 0;

    explicit Impl(ModelOptions o) : options(std::move(o)), memory(ModelMemory::Factory(options)) {}

    // Takes no lock, because its callers already hold the mutex and it is not recursive. Replies
    // still held back by a swap are discarded, while the latency and the late and stall durations
    // stay as set.
    void ClearFaults()
    {
        dropCount = codeCount = statusFFCount = statusFECount = 0;
        lateCount = swapCount = stallCount = 0;
        held.reset();
        following.reset();
    }

    void AddLog(const LogEntry& e)
    {
        if (log.size() == kLogLimit)
            log.pop_front();
        log.push_back(e);
    }
};

FirmwareModel::FirmwareModel(ModelOptions options) : m_impl(std::make_unique<Impl>(std::move(options))) {}

FirmwareModel::~FirmwareModel() = default;

std::optional<Report> FirmwareModel::HandleReport(std::span<const std::uint8_t> report)
{
    // A short report is padded with zeros and a long one cut, so the fixed offsets below can be
    // read whatever the caller passed.
    Report request{};
    std::copy_n(report.begin(), std::min(report.size(), kReportSize), request.begin());

    // Copied under the lock but called after it is released, so that a handler may call back into
    // the model without deadlocking.
    std::function<void()> bootHandler;
    std::optional<Report> result;
    {
        std::lock_guard lock(m_impl->mutex);
        const std::uint8_t cmd = request[3];
        const std::uint8_t length = request[4];
        const auto address = static_cast<std::uint16_t>(request[5] | (request[6] << 8));

        if (request[0] == 4 && request[3] == kBootMarker && request[4] == kBootMarker) {
            // The boot report carries no checksum and is never answered.
            m_impl->AddLog({cmd, length, address, std::nullopt});
            ++m_impl->bootRequests;
            bootHandler = m_impl->bootHandler;
        } else {
            Report reply{};
            reply[0] = 4;
            reply[3] = cmd;
            reply[4] = length;
            reply[5] = request[5];
            reply[6] = request[6];

            // Lateness is counted apart from the faults below, so one reply can be both late and
            // wrong, and a dropped reply uses up a late count too.
            m_impl->lastLate = m_impl->lateCount > 0;
            if (m_impl->lastLate)
                --m_impl->lateCount;
            // Which injected fault, if any, shapes this reply.
            enum class Fault { None, Drop, Code, FF, FE } fault = Fault::None;
            // One request uses up at most one of these four, in this order. With two drops and one
            // wrong code pending, requests one and two get no reply and the third gets the wrong
            // code. A malformed request uses up a fault as well.
            if (m_impl->dropCount > 0) {
                --m_impl->dropCount;
                fault = Fault::Drop;
            } else if (m_impl->codeCount > 0) {
                --m_impl->codeCount;
                fault = Fault::Code;
            } else if (m_impl->statusFFCount > 0) {
                --m_impl->statusFFCount;
                fault = Fault::FF;
            } else if (m_impl->statusFECount > 0) {
                --m_impl->statusFECount;
                fault = Fault::FE;
            }

            const auto checksum = static_cast<std::uint16_t>(request[1] | (request[2] << 8));
            std::uint8_t status;
            // The order matters: a bad checksum wins over an injected status, and the length is
            // checked before ExecuteCommand sees it.
            if (request[0] != 4 || checksum != ReportChecksum(request))
                status = kStatusBadReport;
            else if (length > kPayloadSize)
                status = kStatusRefused;
            else if (fault == Fault::FF) // a refused command changes nothing
                status = kStatusRefused;
            else if (fault == Fault::FE)
                status = kStatusBadReport;
            else // a dropped reply or a wrong code still means the keyboard did the work
                status = ExecuteCommand(m_impl->memory, m_impl->options, cmd, length, address, request, reply,
                                        m_impl->dirty);
            // Flipping the top bit always gives a different code, 0x05 becoming 0x85. It happens
            // before the checksum is computed, so the reply is otherwise well formed.
            if (fault == Fault::Code)
                reply[3] = static_cast<std::uint8_t>(cmd ^ 0x80u);

            const bool drop = fault == Fault::Drop;
            if (drop) {
                m_impl->AddLog({cmd, length, address, std::nullopt});
            } else {
                // A failed command must not send payload bytes it may already have written into
                // the reply.
                if (status != kStatusOk)
                    std::fill(reply.begin() + 8, reply.end(), 0);
                reply[7] = status;
                // Computed last, since it covers the code, status and payload set above.
                const std::uint16_t sum = ReportChecksum(reply);
                reply[1] = static_cast<std::uint8_t>(sum & 0xFF);
                reply[2] = static_cast<std::uint8_t>(sum >> 8);
                m_impl->AddLog({cmd, length, address, status});
                result = reply;
            }
            // A held reply goes out after this one; or this one is held for the next.
            if (result && m_impl->held) {
                // With one swap pending, the reply to request A is held and the caller gets
                // nothing; request B returns its own reply, and A's moves to `following`. A
                // dropped reply releases nothing, so A stays held until a request is answered.
                m_impl->following = std::exchange(m_impl->held, std::nullopt);
            } else if (result && m_impl->swapCount > 0) {
                --m_impl->swapCount;
                m_impl->held = std::exchange(result, std::nullopt);
            }
        }
    }
    if (bootHandler)
        bootHandler();
    return result;
}

// Keeps only the latest write, at the length it came in.
void FirmwareModel::HandleStatusWrite(std::span<const std::uint8_t> data)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->lastStatus.assign(data.begin(), data.end());
}

std::vector<std::uint8_t> FirmwareModel::LastStatusWrite() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->lastStatus;
}

void FirmwareModel::SetBootHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->bootHandler = std::move(handler);
}

unsigned FirmwareModel::BootRequests() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->bootRequests;
}

// Returns a copy made under the lock, so later commands do not change it.
std::vector<std::uint8_t> FirmwareModel::Dump(const Area& area) const
{
    std::lock_guard lock(m_impl->mutex);
    const auto bytes = m_impl->memory.AreaBytes(area);
    return {bytes.begin(), bytes.end()};
}

// Fewer bytes than the area holds replace only its beginning and leave the rest. Too many are
// refused before anything is written.
bool FirmwareModel::Load(const Area& area, std::span<const std::uint8_t> bytes)
{
    std::lock_guard lock(m_impl->mutex);
    auto target = m_impl->memory.AreaBytes(area);
    if (target.empty() || bytes.size() > target.size())
        return false;
    // The active slot must stay below kSlotCount; a load too short to reach that byte leaves the
    // current slot alone.
    if (area.kind == AreaKind::Info && bytes.size() > kInfoActiveSlot && bytes[kInfoActiveSlot] >= kSlotCount)
        return false;
    std::copy(bytes.begin(), bytes.end(), target.begin());
    m_impl->dirty = true;
    return true;
}

std::uint8_t FirmwareModel::ActiveSlot() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->memory.info[kInfoActiveSlot];
}

// Sets the count for this kind instead of adding to it, so 0 cancels it. Other kinds keep their
// counts.
void FirmwareModel::InjectFault(FaultKind kind, unsigned count)
{
    std::lock_guard lock(m_impl->mutex);
    switch (kind) {
    case FaultKind::Drop:
        m_impl->dropCount = count;
        break;
    case FaultKind::WrongCode:
        m_impl->codeCount = count;
        break;
    case FaultKind::StatusFF:
        m_impl->statusFFCount = count;
        break;
    case FaultKind::StatusFE:
        m_impl->statusFECount = count;
        break;
    case FaultKind::Late:
        m_impl->lateCount = count;
        break;
    case FaultKind::Swap:
        m_impl->swapCount = count;
        break;
    case FaultKind::Stall:
        m_impl->stallCount = count;
        break;
    }
}

void FirmwareModel::ClearFaults()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->ClearFaults();
}

void FirmwareModel::SetLatencyMicros(std::uint32_t micros)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->latencyMicros = micros;
}

std::uint32_t FirmwareModel::LatencyMicros() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->latencyMicros;
}

void FirmwareModel::SetLateMicros(std::uint32_t micros)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->lateMicros = micros;
}

// Describes the latest request, so ask before handling the next one. With a latency of 2000 and
// the default late time, a late reply is due after 1502000 microseconds.
std::uint32_t FirmwareModel::LastReplyDelayMicros() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->latencyMicros + (m_impl->lastLate ? m_impl->lateMicros : 0);
}

// Hands the reply out once. Collect it after each HandleReport, because a later swap overwrites
// one that was not taken.
std::optional<Report> FirmwareModel::TakeFollowingReply()
{
    std::lock_guard lock(m_impl->mutex);
    return std::exchange(m_impl->following, std::nullopt);
}

// Each call uses up one pending stall, so call it once per stall opportunity and keep the result.
std::uint32_t FirmwareModel::TakeStallMicros()
{
    std::lock_guard lock(m_impl->mutex);
    if (m_impl->stallCount == 0)
        return 0;
    --m_impl->stallCount;
    return m_impl->stallMicros;
}

void FirmwareModel::SetStallMicros(std::uint32_t micros)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->stallMicros = micros;
}

std::vector<LogEntry> FirmwareModel::Log() const
{
    std::lock_guard lock(m_impl->mutex);
    return {m_impl->log.begin(), m_impl->log.end()};
}

void FirmwareModel::ClearLog()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->log.clear();
}

// Restores factory memory from the original options and marks it dirty so that the change gets
// saved. The boot handler, the boot request count and the timing settings survive.
void FirmwareModel::Reset()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->memory = ModelMemory::Factory(m_impl->options);
    m_impl->ClearFaults();
    m_impl->log.clear();
    m_impl->lastStatus.clear();
    m_impl->dirty = true;
}

// Reads and clears the mark in one step. Call it before SaveState: a change that lands between the
// two calls then sets the mark again and is not lost.
bool FirmwareModel::TakeDirty()
{
    std::lock_guard lock(m_impl->mutex);
    return std::exchange(m_impl->dirty, false);
}

std::vector<std::uint8_t> FirmwareModel::SaveState() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->memory.Serialize();
}

// The image is decoded in full before it replaces the memory, so a failure leaves the model as it
// was. Success leaves the dirty mark, log and faults untouched.
bool FirmwareModel::RestoreState(std::span<const std::uint8_t> image, std::string& error)
{
    std::lock_guard lock(m_impl->mutex);
    auto restored = ModelMemory::Deserialize(image, m_impl->options, error);
    if (!restored)
        return false;
    m_impl->memory = std::move(*restored);
    return true;
}

} // namespace tarvelon::vkbd
