// The link to the keyboard: request/reply framing over the vendor interface,
// the command set, the keyboard's events and the cached active slot.
#pragma once

#include "device/AutoResetEvent.h"
#include "device/CommandReport.h"
#include "device/DeviceInfo.h"
#include "device/KeyboardLock.h"
#include "device/LinkEvents.h"
#include "device/LinkResult.h"
#include "device/LinkTiming.h"
#include "device/Transport.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace tarvelon::device {

using KeyMapBlock = std::array<std::uint8_t, 480>;
inline constexpr int kKeyMapBlocks = 3;
inline constexpr std::size_t kKeyMapBlockStride = 512;

// Selectors of the three interfaces the program talks to.
extern const DeviceSelector SEL_VENDOR;
extern const DeviceSelector SEL_CONSUMER;
extern const DeviceSelector SEL_LEDS;

// The one notification function given to the transport library. Routes to the
// started DeviceLink; tolerates any notification (null pointers, unknown kinds
// and tags, lengths beyond the reply buffer). Always returns 1.
int TransportCallback(const BridgeNotification* notification);

// One per process; owns the reply slot, the active-slot cache and the channels.
// Every command function is safe to call from any thread: exchanges are
// serialised (see SendCommand). With a transport that names a lock file, the
// exchanges are kept apart from other processes on the same keyboard too: each
// exchange, multi-report transfer and slot change holds the keyboard's lock,
// and a write group holds it from CmdBeginWrite to CmdEndWrite (see KeyboardLock).
class DeviceLink
{
public:
    // transport must be complete and initialised (BindTransport/LoadTransport or
    // an in-process transport); timing defaults to real time.
    explicit DeviceLink(const Transport& transport, LinkTiming& timing = DefaultTiming());
    ~DeviceLink(); // Stop()s when still started
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    // Makes this the link that TransportCallback reaches, resets BankStatus to
    // 05 02 and registers the "CONS" and "CTRL" read channels (each cancelling its
    // previous unit id first). LINK_OK; LINK_WRITE_FAILED when another link is
    // started or the library refused a registration (the link stays stopped).
    int Start();
    // Cancels the channels, ends a reply wait in progress (LINK_NO_DEVICE) and
    // waits for callbacks in progress; groups still handed over (SendBehind)
    // end at once without the keyboard. Must not be called from a LinkEvents handler.
    void Stop();
    bool Started() const { return m_started.load(); }
    // Where keyboard events go; null drops them. May be changed at any time.
    void SetEvents(LinkEvents* events) { m_events.store(events); }

    // Number of keyboards on the vendor interface (0 none; the library's negative code on refusal).
    int GetKeyboardCount();

    // One request/reply exchange. The request is sent as 64 bytes (cut or zero
    // padded); up to three attempts of 1000 ms each. LINK_OK (received = bytes
    // copied into reply, at most reply.size(); the reply's status is not judged
    // beyond retrying on FF/FE), LINK_NO_DEVICE, LINK_WRITE_FAILED or LINK_NO_REPLY
    // (received = 0). Only a whole report with a valid checksum that carries the
    // request's command code, length and address counts as its reply: a late
    // reply to an earlier request (or an earlier attempt at another address) is dropped.
    // A link that is not started gives LINK_NO_DEVICE without writing;
    // LINK_BUSY, without writing, when another process kept the keyboard for
    // longer than kLockWait.
    [[nodiscard]] int SendCommand(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply,
                                  std::size_t& received);
    // Sends one 64-byte report (cut or zero padded) as it is: no checksum, no
    // retry, no wait. The library's result unchanged.
    [[nodiscard]] int SendRawReport(std::span<const std::uint8_t> report);

    // How long a command waits for another process to let go of the keyboard:
    // as long as it may wait for its own replies.
    static constexpr std::chrono::milliseconds kLockWait{3000};
    // How long after another process let the keyboard go its last reply may
    // still be on the way to a process that has just started listening.
    static constexpr std::chrono::milliseconds kHandoverSettle{200};

    // The command set. Each returns LINK_OK, the SendCommand failure, or
    // LINK_STATUS_FF / LINK_STATUS_FE for a refusing reply; multi-report commands
    // stop at the first failure and leave out as far as it was filled.
    // A write group: the begin and end reports, with the keyboard's lock held
    // from one to the other for this group (other groups of this process keep
    // their own; see KeyboardLock::Group).
    using WriteGroup = KeyboardLock::Group;
    // A group of the calling thread: CmdEndWrite ends the last one the thread began.
    [[nodiscard]] int CmdBeginWrite();
    [[nodiscard]] int CmdEndWrite(); // pauses 10 ms first
    // A group whose end may come on another thread (handed over to the
    // write-behind thread): whoever holds `group` owns it. It ends at
    // CmdEndWrite(group), or without the end report when destroyed or ended.
    [[nodiscard]] int CmdBeginWrite(WriteGroup& group);
    [[nodiscard]] int CmdEndWrite(WriteGroup& group); // pauses 10 ms first
    [[nodiscard]] int CmdReadInfo(DeviceInfo& out);
    [[nodiscard]] int CmdWriteInfo(const DeviceInfo& info);
    // Always copies the 56 payload bytes of the reply, whatever n.
    [[nodiscard]] int CmdReadParams(std::uint16_t address, std::uint8_t n,
                                    std::array<std::uint8_t, kPayloadSize>& out);
    // LINK_BAD_ARGUMENT (nothing sent) for more than 56 bytes.
    [[nodiscard]] int CmdWriteParams(std::uint16_t address, std::span<const std::uint8_t> bytes);
    // LINK_BAD_BLOCK (nothing sent) for a block outside 0..2.
    [[nodiscard]] int CmdReadKeyMap(int block, KeyMapBlock& out);
    [[nodiscard]] int CmdWriteKeyMap(int block, const KeyMapBlock& in);
    // n = out.size() / payload.size(); n = 0 sends nothing and gives LINK_OK;
    // LINK_BAD_ARGUMENT (nothing sent) when n exceeds the 16-bit address range.
    [[nodiscard]] int CmdReadMacros(std::span<std::uint8_t> out);
    [[nodiscard]] int CmdWriteMacros(std::span<const std::uint8_t> payload);
    [[nodiscard]] int CmdTest();
    [[nodiscard]] int CmdReadDefaultKeyMap(KeyMapBlock& out);
    // Address slot x 512 + key x 3; LINK_BAD_ARGUMENT (nothing sent) when it does
    // not fit 16 bits or rgb is longer than 56 bytes.
    [[nodiscard]] int CmdWriteKeyColors(int slot, int key, std::span<const std::uint8_t> rgb);
    [[nodiscard]] int CmdReadKeyColors(int slot, int key, std::uint8_t n,
                                       std::array<std::uint8_t, kPayloadSize>& out);
    // Commands the keyboard defines but no operation issues; no payload.
    [[nodiscard]] int CmdCommand0B();
    [[nodiscard]] int CmdCommand0C(); // pauses 10 ms first
    [[nodiscard]] int CmdCommand0E();
    // Asks the keyboard to enter its firmware-update mode; the library's result
    // unchanged (exactly 1 is success for the caller).
    [[nodiscard]] int CmdEnterBoot();

    // Active slot: the cache when known, else read from the keyboard (-1 on failure).
    [[nodiscard]] int ReadActiveProfile();
    // Makes slot the keyboard's active slot (read, patch byte 10, write back).
    // slot < 0 does nothing. A failed read changes nothing; a failed write leaves
    // the cache unknown (-1). Returns LINK_OK or the failing command's result.
    [[nodiscard]] int SetActiveProfile(int slot);
    // Forgets the cached slot (the keyboard was removed).
    void ForgetActiveProfile();
    // The cached slot, -1 when unknown; never talks to the keyboard.
    int CachedActiveProfile() const { return m_profileCache.load(); }

    // Flips bit 0 of BankStatus and sends it on the LED interface.
    void ToggleBank();
    std::array<std::uint8_t, 2> BankStatus() const;

    // Entry from TransportCallback (also usable directly by in-process tests).
    void HandleNotification(const BridgeNotification& notification);

    // Write-behind: a group of commands whose results nobody examines (a
    // lighting write, a colour upload, the end of a read group) goes out on
    // the link's own thread, so that the caller does not wait out the group's
    // exchanges and the pause before its end. The keyboard gets the same
    // reports in the same order with the same pauses: every other command, from
    // any thread, first waits until the groups handed over before it are sent.
    // Off, the default, a group runs at once on the caller's thread.
    void SetWriteBehind(bool on);
    void SendBehind(std::function<void(DeviceLink&)> group);
    // Waits until every group handed over before the call has been sent (not
    // the ones handed over meanwhile: groups that keep coming never hold a
    // command up beyond those ahead of it); the second gives up after `limit`
    // and says whether they were.
    void AwaitBehind();
    bool AwaitBehindFor(std::chrono::milliseconds limit);
    // No group is waiting or being sent.
    bool BehindIdle() const;

private:
    // Taken by every command on entry: the outermost one on a thread waits for
    // the groups handed over before it; inner ones and the link's own thread go on.
    class Barrier
    {
    public:
        explicit Barrier(DeviceLink& link);
        ~Barrier();
        Barrier(const Barrier&) = delete;
        Barrier& operator=(const Barrier&) = delete;
    };
    void BehindLoop();
    bool BehindDoneLocked() const; // under m_behindMutex
    // Whether every group up to `ticket` (a count of groups handed over) has been sent.
    bool BehindSentLocked(std::uint64_t ticket) const { return m_behindSent >= ticket; }

    struct ReplySlot
    {
        std::uint8_t* buffer = nullptr;
        std::size_t capacity = 0;
        std::size_t count = 0;
        // Command code, length and address: the keyboard echoes them in its reply.
        std::array<std::uint8_t, 4> identity{};
        std::uint8_t status = 0; // status byte of the accepted reply
        bool awaitingReply = false;
        bool replied = false; // one reply per attempt; later ones are dropped
        // After taking the keyboard from another process: its reports still on
        // the way are dropped, up to and including this one.
        std::vector<std::uint8_t> skipUntil;
    };

    // One command exchange: request built from the arguments, status judged.
    int Exchange(CommandCode code, std::uint8_t length, std::uint16_t address,
                 std::span<const std::uint8_t> payload, CommandReport* reply);
    // Chunks of up to 56 bytes at base + offset; reads fill readInto, writes send
    // writeFrom (exactly one of them is used). Stops at the first failure.
    int ChunkedTransfer(CommandCode code, std::uint32_t base, std::size_t n, std::span<std::uint8_t> readInto,
                        std::span<const std::uint8_t> writeFrom);
    int BlockTransfer(CommandCode code, int block, std::span<std::uint8_t> readInto,
                      std::span<const std::uint8_t> writeFrom);
    int StreamTransfer(CommandCode code, std::size_t n, std::span<std::uint8_t> readInto,
                       std::span<const std::uint8_t> writeFrom);
    int SendCommandLocked(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply,
                          std::size_t& received);
    void TakeReply(const BridgeRequest& request);
    void DispatchEvent(const BridgeRequest& request);
    void SendBankStatus(std::array<std::uint8_t, 2> status);
    int RegisterChannel(const DeviceSelector& selector, std::uint32_t tag, std::uint32_t& unitId);
    void ClearAwaiting();
    void SettleHandover();
    // KeyboardLock's hooks: what the previous holder left behind, and what this one leaves.
    void KeyboardTaken(const std::vector<std::uint8_t>& othersLastReport);
    std::optional<std::vector<std::uint8_t>> KeyboardReleasing();

    Transport m_transport;
    LinkTiming& m_timing;
    std::atomic<bool> m_started{false};
    std::atomic<LinkEvents*> m_events{nullptr};

    // Held for a whole exchange, and for a whole multi-report transfer: there is
    // one reply slot, so only one command may be in flight, and a second caller
    // waits its turn here instead of taking the 1001 ms back-off meant for a slot
    // left busy. A transfer is not interleaved with another caller's reports.
    std::recursive_mutex m_sendMutex;
    // Guards the reply slot between the sender and the library's callback thread.
    std::mutex m_slotMutex;
    ReplySlot m_slot;
    AutoResetEvent m_replyEvent;
    // Every vendor input report that arrived (under m_slotMutex): the last one
    // and how many, so a hold can tell whether it saw any.
    std::vector<std::uint8_t> m_lastSeen;
    std::uint64_t m_seenCount = 0;
    std::uint64_t m_seenAtTake = 0;

    KeyboardLock m_keyboardLock;
    // The groups each thread began with CmdBeginWrite(), innermost last; after
    // the lock, so that they end before it goes.
    std::mutex m_threadGroupsMutex;
    std::map<std::thread::id, std::vector<WriteGroup>> m_threadGroups;

    // Held across the read-patch-write of the active slot.
    std::mutex m_profileMutex;
    std::atomic<int> m_profileCache{-1};

    mutable std::mutex m_bankMutex;
    std::array<std::uint8_t, 2> m_bankStatus{0x05, 0x02};
    std::uint32_t m_consUnit = 0;
    std::uint32_t m_ctrlUnit = 0;
    std::uint32_t m_ledUnit = 0;

    // The groups handed over and the thread that sends them, started with the first.
    mutable std::mutex m_behindMutex;
    std::condition_variable m_behindChanged;
    std::deque<std::function<void(DeviceLink&)>> m_behind;
    // Groups handed over and groups sent since the start, in hand-over order:
    // a command's ticket is the first count when it arrives.
    std::uint64_t m_behindHanded = 0;
    std::uint64_t m_behindSent = 0;
    bool m_behindOn = false;
    bool m_behindSending = false;
    bool m_behindQuit = false;
    std::thread m_behindThread;
};

} // namespace tarvelon::device
