/*
 * Holds each slot's brightness byte at the dim level or the user's, as lock, sleep, setting and
 * link ask. The event methods change one piece of that state and mostly end in Follow, which picks
 * Dim or Restore. Both read the slots afresh and compare them with m_held, to tell a value written
 * here from one set since. Dim saves the record before it writes to the keyboard, and Restore
 * removes it after its writes succeeded, so a failure at either point can be made good by a later
 * event. The free functions at the top turn the record into text and back.
 */
#include "lighting/ScreenDim.h"

#include "device/DeviceLink.h"
#include "platform/FileIo.h"
#include "platform/Paths.h"

#include <algorithm>
#include <sstream>
#include <system_error>

namespace tarvelon::lighting {
namespace {

// Compared as a whole line: a file under any other header is refused, so changing this text drops
// the dims that existing records hold.
constexpr std::string_view kRecordHeader = "tarvelon lighting restore 1";
constexpr int kMaxBrightness = 4;

// Slot records lie back to back, so slot 0 gives kBrightness and slot 2 gives 2 * kRecordSize +
// kBrightness. The slot is not checked here; callers pass 0 to kSlotCount - 1.
uint16_t BrightnessAddress(int slot)
{
    return static_cast<uint16_t>(slot * static_cast<int>(kRecordSize) + kBrightness);
}

} // namespace

std::string_view LockLightingName(LockLighting setting)
{
    switch (setting) {
    case LockLighting::Dim:
        return "dim";
    case LockLighting::Off:
        return "off";
    case LockLighting::Leave:
        return "leave";
    }
    return "dim";
}

// Goes through LockLightingName, so name and parse cannot drift apart. A new setting must join
// this list too, or its word gives nullopt. The match is exact: "Dim" is refused.
std::optional<LockLighting> ParseLockLighting(std::string_view word)
{
    for (LockLighting setting : {LockLighting::Dim, LockLighting::Off, LockLighting::Leave}) {
        if (word == LockLightingName(setting))
            return setting;
    }
    return std::nullopt;
}

// All or nothing: one bad line also discards the slots read before it. "0 3 1" holds slot 0 with
// user 3 and dimmed 1, while "0 3" and "0 3 1 x" are refused. A header alone gives a record that
// holds no slot, which is not nullopt.
std::optional<RestoreRecord> ReadRestoreRecord(const std::filesystem::path& file)
{
    const std::optional<std::string> text = platform::ReadWholeFile(file);
    if (!text)
        return std::nullopt;
    std::istringstream in(*text);
    std::string header;
    if (!std::getline(in, header) || header != kRecordHeader)
        return std::nullopt;
    RestoreRecord record{};
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        std::istringstream words(line);
        int slot = -1;
        int user = -1;
        int dimmed = -1;
        std::string rest;
        if (!(words >> slot >> user >> dimmed) || (words >> rest))
            return std::nullopt;
        // The range tests come first because the last one indexes the record; that one refuses a
        // second line for the same slot.
        if (slot < 0 || slot >= kSlotCount || user < 0 || user > kMaxBrightness || dimmed < 0 ||
            dimmed > kMaxBrightness || record[static_cast<std::size_t>(slot)])
            return std::nullopt;
        record[static_cast<std::size_t>(slot)] =
            HeldSlot{static_cast<uint8_t>(user), static_cast<uint8_t>(dimmed)};
    }
    return record;
}

bool WriteRestoreRecord(const std::filesystem::path& file, const RestoreRecord& record)
{
    std::error_code ec;
    // The error is ignored on purpose: a folder that could not be made shows up as a failed write
    // below.
    std::filesystem::create_directories(file.parent_path(), ec);
    std::string text(kRecordHeader);
    text += '\n';
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (const auto& held = record[static_cast<std::size_t>(slot)]) {
            text += std::to_string(slot) + ' ' + std::to_string(held->user) + ' ' +
                    std::to_string(held->dimmedTo) + '\n';
        }
    }
    return platform::WriteFileAtomically(file, std::string_view(text), platform::SystemFileIo(), 0600u).ok;
}

std::filesystem::path DefaultRestoreRecordPath()
{
    return platform::XdgStateHome() / "tarvelon" / "lighting-restore";
}

// Nothing reaches the keyboard yet, as there is no link; the loaded values wait for Attached.
ScreenDim::ScreenDim(std::filesystem::path recordFile, LockLighting setting)
    : m_recordFile(std::move(recordFile)), m_setting(setting)
{
    // A record left behind means the keyboard may still hold a dim from an earlier run.
    if (std::optional<RestoreRecord> record = ReadRestoreRecord(m_recordFile))
        m_held = *record;
}

// The link is borrowed: later events use it until another Attached or Detached replaces it.
void ScreenDim::Attached(device::DeviceLink* link)
{
    m_link = link;
    Follow();
}

void ScreenDim::Locked()
{
    if (m_locked)
        return;
    m_locked = true;
    Follow();
}

void ScreenDim::Unlocked()
{
    if (!m_locked)
        return;
    m_locked = false;
    Follow();
}

void ScreenDim::PreparingForSleep()
{
    if (m_asleep)
        return;
    m_asleep = true;
    Follow();
}

// Lock and sleep are separate flags, and either one holds the dim. After lock, sleep and resume,
// m_locked still stands, so Follow dims again instead of restoring.
void ScreenDim::Resumed()
{
    if (!m_asleep)
        return;
    m_asleep = false;
    Follow();
}

void ScreenDim::SlotSwitched()
{
    Follow();
}

void ScreenDim::UserSetBrightness(int slot, uint8_t brightness)
{
    if (slot < 0 || slot >= kSlotCount)
        return;
    auto& held = m_held[static_cast<std::size_t>(slot)];
    if (!held)
        return; // nothing is held: the keyboard's value is the user's
    // dimmedTo stays, since it still says what was written to the keyboard. With 3 held as 1 and
    // the user choosing 2, Dim ends at user 2, dimmed to 1, whether the keyboard now reads 2 or
    // still 1.
    held->user = brightness;
    if (!Holding() || m_setting == LockLighting::Leave) {
        // A record left for a keyboard not seen yet: it restores this value.
        static_cast<void>(SaveRecord());
        return;
    }
    Follow();
}

void ScreenDim::LightingChangedElsewhere()
{
    Follow();
}

// Takes effect at once, even while locked: going from Dim to Off lowers the slots from 1 to 0 with
// the user's values kept, and Leave makes Follow restore them.
void ScreenDim::SetSetting(LockLighting setting)
{
    if (setting == m_setting)
        return;
    m_setting = setting;
    Follow();
}

std::optional<uint8_t> ScreenDim::UserBrightness(int slot) const
{
    if (slot < 0 || slot >= kSlotCount)
        return std::nullopt;
    const auto& held = m_held[static_cast<std::size_t>(slot)];
    return held ? std::optional<uint8_t>(held->user) : std::nullopt;
}

// May run any number of times, as both branches write just the slots that differ. Their results
// are dropped because m_held and the record keep what the next event needs to try again.
void ScreenDim::Follow()
{
    if (m_link == nullptr)
        return; // the keyboard is told at its next attach
    if (Holding() && m_setting != LockLighting::Leave)
        static_cast<void>(Dim());
    else
        static_cast<void>(Restore());
}

// The lower of the two wins: user 3 becomes 1 for Dim and 0 for Off, and user 0 stays 0.
uint8_t ScreenDim::Target(uint8_t user) const
{
    const uint8_t level = m_setting == LockLighting::Off ? kOffBrightness : kDimBrightness;
    return std::min(user, level);
}

// First lock with a slot at 3: nothing is held, so it becomes user 3, dimmed to 1, and 1 is
// written. On a second run the keyboard reads 1, so 3 is kept and nothing is written. If it reads
// 2 instead, 2 becomes the user's value and 1 is written again.
bool ScreenDim::Dim()
{
    const auto keyboard = ReadBrightness();
    if (!keyboard)
        return false;
    RestoreRecord next{};
    std::array<std::optional<uint8_t>, kSlotCount> writes{};
    for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
        const uint8_t now = (*keyboard)[slot];
        const auto& held = m_held[slot];
        // The keyboard still holds what was written here: the user's value is
        // the one kept. Anything else was set since, by the user.
        const uint8_t user = held && now == held->dimmedTo ? held->user : now;
        next[slot] = HeldSlot{user, Target(user)};
        if (now != next[slot]->dimmedTo)
            writes[slot] = next[slot]->dimmedTo;
    }
    // SaveRecord writes m_held, so the new values must be in place first; the old ones are kept
    // for a failed save, when the keyboard is still untouched.
    const RestoreRecord previous = m_held;
    m_held = next;
    // The record is on disk before the keyboard changes: a crash from here on
    // leaves what the next start needs to put the user's lighting back.
    if (!SaveRecord()) {
        m_held = previous;
        return false;
    }
    return WriteBrightness(writes);
}

bool ScreenDim::Restore()
{
    const bool anyHeld =
        std::any_of(m_held.begin(), m_held.end(), [](const auto& h) { return h.has_value(); });
    if (!anyHeld) {
        std::error_code ec;
        std::filesystem::remove(m_recordFile, ec); // a damaged record restores nothing
        return true;
    }
    const auto keyboard = ReadBrightness();
    if (!keyboard)
        return false;
    std::array<std::optional<uint8_t>, kSlotCount> writes{};
    for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
        const auto& held = m_held[slot];
        // A brightness set since the dim (by tarvelonctl while the program was
        // down) is the user's and stays.
        if (held && (*keyboard)[slot] == held->dimmedTo && held->dimmedTo != held->user)
            writes[slot] = held->user;
    }
    // After a partial failure, slots already put back no longer read as dimmedTo, so the next try
    // passes over them.
    if (!WriteBrightness(writes))
        return false; // the record stays: the next attach tries again
    m_held = {};
    std::error_code ec;
    std::filesystem::remove(m_recordFile, ec);
    return true;
}

// Gives all slots or nullopt, never a partial reading. Needs a link, which Follow has checked.
std::optional<std::array<uint8_t, kSlotCount>> ScreenDim::ReadBrightness()
{
    std::array<uint8_t, kSlotCount> out{};
    device::DeviceLink& link = *m_link;
    device::DeviceLink::WriteGroup group;
    int result = link.CmdBeginWrite(group);
    for (int slot = 0; slot < kSlotCount && result == device::LINK_OK; ++slot) {
        std::array<uint8_t, device::kPayloadSize> reply{};
        result = link.CmdReadParams(BrightnessAddress(slot), 1, reply);
        out[static_cast<std::size_t>(slot)] = reply[0];
    }
    // Reads only: how the group ends changes nothing read.
    device::Unexamined(link.CmdEndWrite(group));
    if (result != device::LINK_OK)
        return std::nullopt;
    return out;
}

bool ScreenDim::WriteBrightness(const std::array<std::optional<uint8_t>, kSlotCount>& values)
{
    if (std::none_of(values.begin(), values.end(), [](const auto& v) { return v.has_value(); }))
        return true;
    device::DeviceLink& link = *m_link;
    device::DeviceLink::WriteGroup group;
    int result = link.CmdBeginWrite(group);
    for (int slot = 0; slot < kSlotCount && result == device::LINK_OK; ++slot) {
        if (const auto& value = values[static_cast<std::size_t>(slot)]) {
            const std::array<uint8_t, 1> byte{*value};
            result = link.CmdWriteParams(BrightnessAddress(slot), byte);
        }
    }
    const int ended = link.CmdEndWrite(group);
    // The group is ended even after a failed write, and the first error decides. Unlike in
    // ReadBrightness, a failed end counts as failure here.
    return (result == device::LINK_OK ? ended : result) == device::LINK_OK;
}

bool ScreenDim::SaveRecord()
{
    return WriteRestoreRecord(m_recordFile, m_held);
}

} // namespace tarvelon::lighting
