// The keyboard's lighting while the screen is locked or the computer sleeps:
// dimmed, off, or left alone. The dim lives only in the keyboard's brightness
// bytes and never in what the user chose: the user's brightness of each slot
// is kept here (and in a restore record on disk, written before the keyboard is
// touched), shown instead of the keyboard's while dimmed, and written back on
// unlock. A record left behind by a crash or a power loss while dimmed is
// honoured at the next attach, so the keyboard is never left dark for good.
//
// Every slot is dimmed, not only the active one: the keyboard's own profile
// keys switch slots at the lock screen without asking the program, and each
// slot must stay dim there.
//
// No widget and no bus: the watchers of the lock and the session post events
// here, on the thread that owns the keyboard link.
#pragma once

#include "lighting/LightingRecord.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelon::device {
class DeviceLink;
}

namespace tarvelon::lighting {

// What the lock does to the lighting (the user's setting).
enum class LockLighting : uint8_t {
    Dim,   // the lowest brightness that still lights the keys (the default: keys stay findable)
    Off,   // brightness 0
    Leave, // nothing changes
};

// The brightness each setting writes; a slot already at or below it is not raised.
inline constexpr uint8_t kDimBrightness = 1;
inline constexpr uint8_t kOffBrightness = 0;

// "dim", "off", "leave"; the parse takes the same words, nullopt for another.
std::string_view LockLightingName(LockLighting setting);
std::optional<LockLighting> ParseLockLighting(std::string_view word);

// One slot of the restore record: the user's brightness and what was written instead.
struct HeldSlot
{
    uint8_t user = 0;
    uint8_t dimmedTo = 0;
    bool operator==(const HeldSlot&) const = default;
};
using RestoreRecord = std::array<std::optional<HeldSlot>, kSlotCount>;

// The restore record's text ("slot user dimmed" lines under a header); a file
// that is missing, damaged or names a slot or brightness out of range gives
// nullopt (a damaged record restores nothing rather than something wrong).
std::optional<RestoreRecord> ReadRestoreRecord(const std::filesystem::path& file);
// Atomically (temporary file and rename); the folder is created when missing.
bool WriteRestoreRecord(const std::filesystem::path& file, const RestoreRecord& record);
// Where the running program keeps its record: the user's state folder.
std::filesystem::path DefaultRestoreRecordPath();

class ScreenDim
{
public:
    explicit ScreenDim(std::filesystem::path recordFile, LockLighting setting = LockLighting::Dim);

    // --- the keyboard comes and goes ---
    // A keyboard is there (the start's or a replug): a record left from before
    // is restored when nothing holds the dim any more; while locked the
    // keyboard is dimmed (again). Null: no keyboard, nothing is written.
    void Attached(device::DeviceLink* link);
    void Detached() { m_link = nullptr; }

    // --- what the desktop says ---
    // The screen locked (logind's LockedHint or Lock, a screensaver's
    // ActiveChanged, "lights suspend"). A second lock from another source
    // while locked changes nothing.
    void Locked();
    // The screen unlocked; nothing happens without a lock before it.
    void Unlocked();
    void PreparingForSleep();
    // Back from sleep: the lighting comes back unless the screen is still locked.
    void Resumed();

    // --- what the user and the keyboard do ---
    // The keyboard's active slot changed while the program watched (the
    // keyboard's own keys, automatic switching): every slot stays as it should be.
    void SlotSwitched();
    // The user set slot's brightness (the window, the API): the value unlock
    // writes back. While dimmed the keyboard is dimmed again at once.
    void UserSetBrightness(int slot, uint8_t brightness);
    // The lighting was changed from outside (tarvelonctl): a slot whose
    // keyboard brightness is no longer the dim one holds the user's new value.
    void LightingChangedElsewhere();
    void SetSetting(LockLighting setting);

    LockLighting Setting() const { return m_setting; }
    // The lock or sleep asks for the dim now (whatever the setting).
    bool Holding() const { return m_locked || m_asleep; }
    // The user's brightness of slot while the keyboard holds another one
    // (what every view shows); nullopt when the keyboard's own value is the user's.
    std::optional<uint8_t> UserBrightness(int slot) const;

private:
    // Brings the keyboard to what the state asks for: dimmed or the user's.
    void Follow();
    // False when the keyboard could not be read or did not take a write (the record stays).
    bool Dim();
    bool Restore();
    std::optional<std::array<uint8_t, kSlotCount>> ReadBrightness();
    bool WriteBrightness(const std::array<std::optional<uint8_t>, kSlotCount>& values);
    bool SaveRecord();
    uint8_t Target(uint8_t user) const;

    std::filesystem::path m_recordFile;
    LockLighting m_setting;
    device::DeviceLink* m_link = nullptr;
    bool m_locked = false;
    bool m_asleep = false;
    // What is held for each slot; loaded from the record file at construction.
    RestoreRecord m_held{};
};

} // namespace tarvelon::lighting
