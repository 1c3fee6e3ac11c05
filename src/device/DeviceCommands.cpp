// The command set: one function per keyboard command, built on SendCommand.
#include "device/DeviceLink.h"

#include <algorithm>
#include <optional>
#include <thread>
#include <tuple>

namespace tarvelon::device {

namespace {

constexpr auto kFramePause = std::chrono::milliseconds(10);
constexpr std::uint32_t kMaxAddress = 0xFFFF;
constexpr std::size_t kKeyMapBlockSize = std::tuple_size_v<KeyMapBlock>;
constexpr std::uint8_t kBootMarker = 0xEE;

bool ValidBlock(int block)
{
    return block >= 0 && block < kKeyMapBlocks;
}

// Address of a key's colour in a colour slot; nullopt when it does not fit 16 bits.
std::optional<std::uint16_t> KeyColorAddress(int slot, int key)
{
    if (slot < 0 || key < 0)
        return std::nullopt;
    // Computed in 64 bits so that a large slot or key cannot overflow before the limit is tested.
    // In slot 0, key 21845 gives 65535 and passes, while key 21846 gives 65538 and is refused.
    const long long address =
        static_cast<long long>(slot) * kKeyMapBlockStride + static_cast<long long>(key) * 3;
    if (address > kMaxAddress)
        return std::nullopt;
    return static_cast<std::uint16_t>(address);
}

} // namespace

// Sends one request and turns the outcome into a link code; reply may be null and is filled only
// on LINK_OK. Length is separate from the payload size because a read names the bytes it wants
// while sending none.
int DeviceLink::Exchange(CommandCode code, std::uint8_t length, std::uint16_t address,
                         std::span<const std::uint8_t> payload, CommandReport* reply)
{
    if (payload.size() > kPayloadSize)
        return LINK_BAD_ARGUMENT;
    CommandReport request = CommandReport::Request(code, length, address);
    std::copy(payload.begin(), payload.end(), request.Payload().begin());
    request.Seal();

    CommandReport answer;
    std::size_t received = 0;
    const int result = SendCommand(request.bytes, answer.bytes, received);
    if (result != LINK_OK)
        return result;
    // Every byte of a reply means something: a short one is no answer.
    if (received != answer.bytes.size())
        return LINK_NO_REPLY;
    // SendCommand returns LINK_OK even when its last attempt was refused, so the refusal is
    // recognised here by the status byte.
    if (answer.Status() == kStatusFF)
        return LINK_STATUS_FF;
    if (answer.Status() == kStatusFE)
        return LINK_STATUS_FE;
    if (reply)
        *reply = answer;
    return LINK_OK;
}

// Moves n bytes in pieces of at most 56, one Exchange each: 126 bytes become 56, 56 and 14 at
// base, base + 56 and base + 112. The non-empty span decides the direction and must hold n bytes.
// The first failure ends the transfer, and pieces already moved stay in the keyboard or in
// readInto.
int DeviceLink::ChunkedTransfer(CommandCode code, std::uint32_t base, std::size_t n,
                                std::span<std::uint8_t> readInto, std::span<const std::uint8_t> writeFrom)
{
    // Waits for the handed-over groups before m_sendMutex is taken: their commands need that
    // mutex, so waiting while holding it would never end.
    const Barrier barrier(*this);
    // SendCommand locks the same mutex again for each piece, so it must stay one that its owner
    // can lock repeatedly.
    std::lock_guard lock(m_sendMutex); // the whole transfer goes out without another caller's reports
    const KeyboardLock::Scoped hold(m_keyboardLock, kLockWait); // or another process's
    if (!hold.Held())
        return LINK_BUSY;
    for (std::size_t offset = 0; offset < n; offset += kPayloadSize) {
        const std::size_t chunk = std::min(kPayloadSize, n - offset);
        // The cast keeps only the low 16 bits, so the caller has to make sure that base + n does
        // not exceed 65536.
        const auto address = static_cast<std::uint16_t>(base + offset);
        const auto payload = writeFrom.empty() ? writeFrom : writeFrom.subspan(offset, chunk);
        CommandReport reply;
        const int result = Exchange(code, static_cast<std::uint8_t>(chunk), address, payload, &reply);
        if (result != LINK_OK)
            return result;
        if (!readInto.empty())
            std::copy_n(reply.Payload().begin(), chunk,
                        readInto.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    return LINK_OK;
}

int DeviceLink::BlockTransfer(CommandCode code, int block, std::span<std::uint8_t> readInto,
                              std::span<const std::uint8_t> writeFrom)
{
    const auto base = static_cast<std::uint32_t>(block) * kKeyMapBlockStride;
    return ChunkedTransfer(code, base, kKeyMapBlockSize, readInto, writeFrom);
}

// The longest stream, 65536 bytes, ends with a piece of 16 bytes at address 65520, so its last
// byte lies at 65535.
int DeviceLink::StreamTransfer(CommandCode code, std::size_t n, std::span<std::uint8_t> readInto,
                               std::span<const std::uint8_t> writeFrom)
{
    // Offsets travel in 16 bits: a longer stream would wrap and overwrite the start of the area.
    if (n > std::size_t{kMaxAddress} + 1)
        return LINK_BAD_ARGUMENT;
    return ChunkedTransfer(code, 0, n, readInto, writeFrom);
}

// Takes the keyboard lock for the group, then sends BeginWrite. If that command fails the lock is
// not given back here, so the caller has to end the group then too. On a stopped link no lock is
// taken and Exchange returns LINK_NO_DEVICE.
int DeviceLink::CmdBeginWrite(WriteGroup& group)
{
    const Barrier barrier(*this);
    group.End();
    // The group's writes go out without another process's between them; the
    // lock stays with this process until the end of the group.
    if (m_started.load() && m_keyboardLock.BeginGroup(kLockWait, group) == KeyboardLock::Take::TimedOut)
        return LINK_BUSY;
    return Exchange(CommandCode::BeginWrite, 0, 0, {}, nullptr);
}

int DeviceLink::CmdEndWrite(WriteGroup& group)
{
    // Taken here so that waiting for handed-over groups comes before the pause and not between the
    // pause and the command.
    const Barrier barrier(*this);
    m_timing.Sleep(kFramePause);
    const int result = Exchange(CommandCode::EndWrite, 0, 0, {}, nullptr);
    // Ended whatever the result, or a failed EndWrite would go on keeping other processes out.
    group.End();
    return result;
}

// For callers that keep no WriteGroup: the group goes on a stack belonging to the calling thread,
// so the matching CmdEndWrite() has to come from the same thread, and nested pairs close innermost
// first.
int DeviceLink::CmdBeginWrite()
{
    WriteGroup group;
    const int result = CmdBeginWrite(group);
    // Kept even when not begun: each end pairs with its own begin.
    std::lock_guard lock(m_threadGroupsMutex);
    m_threadGroups[std::this_thread::get_id()].push_back(std::move(group));
    return result;
}

int DeviceLink::CmdEndWrite()
{
    WriteGroup group;
    {
        std::lock_guard lock(m_threadGroupsMutex);
        if (const auto mine = m_threadGroups.find(std::this_thread::get_id()); mine != m_threadGroups.end()) {
            group = std::move(mine->second.back());
            mine->second.pop_back();
            // An emptied stack is removed at once, so back() above finds an entry whenever the
            // thread is in the map.
            if (mine->second.empty())
                m_threadGroups.erase(mine);
        }
    }
    return CmdEndWrite(group);
}

int DeviceLink::CmdReadInfo(DeviceInfo& out)
{
    CommandReport reply;
    const int result = Exchange(CommandCode::ReadInfo, kDeviceInfoSize, 0, {}, &reply);
    if (result == LINK_OK)
        std::copy_n(reply.Payload().begin(), kDeviceInfoSize, out.bytes.begin());
    return result;
}

int DeviceLink::CmdWriteInfo(const DeviceInfo& info)
{
    return Exchange(CommandCode::WriteInfo, kDeviceInfoSize, 0, info.bytes, nullptr);
}

// n only travels in the request: all 56 payload bytes are copied whatever n was, and out is left
// untouched on failure.
int DeviceLink::CmdReadParams(std::uint16_t address, std::uint8_t n,
                              std::array<std::uint8_t, kPayloadSize>& out)
{
    CommandReport reply;
    const int result = Exchange(CommandCode::ReadParams, n, address, {}, &reply);
    if (result == LINK_OK)
        std::copy(reply.Payload().begin(), reply.Payload().end(), out.begin());
    return result;
}

int DeviceLink::CmdWriteParams(std::uint16_t address, std::span<const std::uint8_t> bytes)
{
    if (bytes.size() > kPayloadSize)
        return LINK_BAD_ARGUMENT;
    return Exchange(CommandCode::WriteParams, static_cast<std::uint8_t>(bytes.size()), address, bytes,
                    nullptr);
}

int DeviceLink::CmdReadKeyMap(int block, KeyMapBlock& out)
{
    if (!ValidBlock(block))
        return LINK_BAD_BLOCK;
    return BlockTransfer(CommandCode::ReadKeyMap, block, out, {});
}

int DeviceLink::CmdWriteKeyMap(int block, const KeyMapBlock& in)
{
    if (!ValidBlock(block))
        return LINK_BAD_BLOCK;
    return BlockTransfer(CommandCode::WriteKeyMap, block, {}, in);
}

int DeviceLink::CmdReadMacros(std::span<std::uint8_t> out)
{
    return StreamTransfer(CommandCode::ReadMacros, out.size(), out, {});
}

int DeviceLink::CmdWriteMacros(std::span<const std::uint8_t> payload)
{
    return StreamTransfer(CommandCode::WriteMacros, payload.size(), {}, payload);
}

int DeviceLink::CmdTest()
{
    return Exchange(CommandCode::Test, 0, 0, {}, nullptr);
}

int DeviceLink::CmdReadDefaultKeyMap(KeyMapBlock& out)
{
    return BlockTransfer(CommandCode::ReadDefaultKeyMap, 0, out, {});
}

int DeviceLink::CmdWriteKeyColors(int slot, int key, std::span<const std::uint8_t> rgb)
{
    const auto address = KeyColorAddress(slot, key);
    if (!address || rgb.size() > kPayloadSize)
        return LINK_BAD_ARGUMENT;
    return Exchange(CommandCode::WriteKeyColors, static_cast<std::uint8_t>(rgb.size()), *address, rgb,
                    nullptr);
}

int DeviceLink::CmdReadKeyColors(int slot, int key, std::uint8_t n,
                                 std::array<std::uint8_t, kPayloadSize>& out)
{
    const auto address = KeyColorAddress(slot, key);
    if (!address)
        return LINK_BAD_ARGUMENT;
    CommandReport reply;
    const int result = Exchange(CommandCode::ReadKeyColors, n, *address, {}, &reply);
    if (result == LINK_OK)
        std::copy(reply.Payload().begin(), reply.Payload().end(), out.begin());
    return result;
}

int DeviceLink::CmdCommand0B()
{
    return Exchange(CommandCode::Command0B, 0, 0, {}, nullptr);
}

int DeviceLink::CmdCommand0C()
{
    const Barrier barrier(*this);
    m_timing.Sleep(kFramePause);
    return Exchange(CommandCode::Command0C, 0, 0, {}, nullptr);
}

int DeviceLink::CmdCommand0E()
{
    return Exchange(CommandCode::Command0E, 0, 0, {}, nullptr);
}

// This report is not sealed, so its checksum bytes stay 0, and no reply is awaited. The result is
// LINK_BUSY or the transport's own return value, not a code from Exchange.
int DeviceLink::CmdEnterBoot()
{
    Report report{};
    report[kPosReportId] = kReportId;
    report[kPosCommand] = kBootMarker;
    report[kPosLength] = kBootMarker;
    return SendRawReport(report);
}

// Returns the cached slot, or asks the keyboard and keeps the answer. In the cache -1 means
// unknown, as a result it means the read failed; a failure is not cached, so the next call asks
// again.
int DeviceLink::ReadActiveProfile()
{
    if (const int cached = m_profileCache.load(); cached != -1)
        return cached;
    // The groups ahead first, then the slot, as SetActiveProfile does: a group
    // ahead may change the slot itself and must not find it taken.
    const Barrier barrier(*this);
    std::lock_guard lock(m_profileMutex);
    // Another thread may have filled the cache while this one waited for the mutex.
    if (const int cached = m_profileCache.load(); cached != -1)
        return cached;
    DeviceInfo info;
    if (CmdReadInfo(info) != LINK_OK)
        return -1;
    m_profileCache.store(info.ActiveProfile());
    return info.ActiveProfile();
}

// The slot is one byte of the 44-byte info block, so the whole block is read, patched and written
// back, which keeps the other 43 bytes as the keyboard reported them. A failed read leaves the
// cache as it was.
int DeviceLink::SetActiveProfile(int slot)
{
    const Barrier barrier(*this);
    if (slot < 0 || slot > 0xFF)
        return LINK_BAD_ARGUMENT;
    // Held until the cache is stored, so a concurrent ReadActiveProfile cannot put the old slot
    // back over the new one.
    std::lock_guard lock(m_profileMutex);
    // Read, patch and write back with no other process's change in between.
    const KeyboardLock::Scoped hold(m_keyboardLock, kLockWait);
    if (!hold.Held())
        return LINK_BUSY;
    DeviceInfo info;
    const int read = CmdReadInfo(info);
    if (read != LINK_OK)
        return read;
    info.bytes[kInfoPosProfile] = static_cast<std::uint8_t>(slot);
    const int written = CmdWriteInfo(info);
    // After a failed write the keyboard's slot is unknown: ask it again next time.
    m_profileCache.store(written == LINK_OK ? slot : -1);
    return written;
}

void DeviceLink::ForgetActiveProfile()
{
    m_profileCache.store(-1);
}

} // namespace tarvelon::device
