// The virtual Nivora-X1: a model of the keyboard's firmware and memory.
//
// One 64-byte output report in, at most one 64-byte reply out, exactly as the
// keyboard answers on its vendor interface. The model keeps the device
// information block, the parameter area (three lighting records), three key
// maps, the default key map, the macro area and the per-key colour banks, and
// it can be told to misbehave (drop replies, answer with another command code
// or a failure status) so that the program's error paths can be exercised.
//
// Memory layout, as the keyboard addresses it (bytes 5-6 of a report):
//   info      44 bytes at 0             (0x03 read, 0x04 write)
//   params    256 bytes; slot s's lighting record at s * 42 (0x05, 0x06)
//   key maps  480 bytes each at k * 512, k = 0..2 (0x07, 0x08)
//   default   480 bytes at 0 (0x0F, read only)
//   macros    capacityUnits * 128 bytes at 0 (0x09, 0x0A)
//   colours   four banks of 512 bytes at bank * 512 + position * 3 (0x10,
//             0x11), one set of four banks per slot; reports address the
//             banks of the active slot (info byte 10).
//
// Like a lenient firmware, the model takes writes inside and outside a
// begin/end frame alike (0x01 and 0x02 only answer). Commands 0x0B, 0x0C,
// 0x0D and 0x0E answer success and change nothing.
//
// Every member function is thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvelon::vkbd {

inline constexpr std::size_t kReportSize = 64;
inline constexpr std::size_t kPayloadSize = 56;
using Report = std::array<std::uint8_t, kReportSize>;

inline constexpr std::size_t kSlotCount = 3;
inline constexpr std::size_t kInfoSize = 44;
inline constexpr std::size_t kParamAreaSize = 256;
inline constexpr std::size_t kLightingRecordSize = 42;
inline constexpr std::size_t kKeyMapSize = 480;
inline constexpr std::size_t kKeyMapStride = 512;
inline constexpr std::size_t kKeyMapCount = 3;
inline constexpr std::size_t kColourBankSize = 512;
inline constexpr std::size_t kColourBankCount = 4;
inline constexpr std::size_t kMacroUnit = 128;

// Reply status bytes.
inline constexpr std::uint8_t kStatusOk = 0x00;
inline constexpr std::uint8_t kStatusRefused = 0xFF;   // address or length outside the area, unknown command
inline constexpr std::uint8_t kStatusBadReport = 0xFE; // wrong report id or checksum

// Events the keyboard raises on its consumer interface.
inline constexpr std::uint16_t kEventBankToggle = 0x02FF;
inline constexpr std::uint16_t kEventSettingsChanged = 0x0401;
inline constexpr std::uint16_t kEventIndicatorOff = 0x1810;
inline constexpr std::uint16_t kEventIndicatorOn = 0x1811;

// The consumer-interface input report that carries an event: report id
// kConsumerReportId, then the 16-bit code little-endian in bytes 1-2.
inline constexpr std::uint8_t kConsumerReportId = 0x03;
std::array<std::uint8_t, 3> ConsumerEventReport(std::uint16_t code);

// The mode list a fresh keyboard advertises: 1-7, 9-18 and 32.
std::vector<std::uint8_t> DefaultModes();

struct ModelOptions
{
    std::uint16_t firmware = 0x0102;
    std::uint8_t capacityUnits = 0x80;                // macro area = capacityUnits * 128 bytes
    std::vector<std::uint8_t> modes = DefaultModes(); // at most 32 codes; the rest of the list is 0
};

// The 480-byte default key map: every key of the on-screen grid, the 18 G-key
// slots as 06 A2 s and Fn as 05 00 00 (an entry that names no key).
const std::array<std::uint8_t, kKeyMapSize>& FactoryDefaultKeyMap();

// A memory area, for dumps and loads.
enum class AreaKind { Info, Params, KeyMap, DefaultKeyMap, Macros, Colours };
struct Area
{
    AreaKind kind = AreaKind::Info;
    unsigned index = 0; // key map 0-2, or colour bank 0-3
    int slot = -1;      // colours only: the slot, -1 for the active one
};
// Parses "info", "params", "keymap" (+ index), "default-keymap", "macros",
// "colours" (+ bank). Returns nullopt for an unknown name or index.
std::optional<Area> ParseArea(const std::string& name, std::optional<unsigned> index);

// Late: the reply is right but comes LateMicros() after the usual latency (the
// keyboard still answers in order, so the replies behind it come late too).
// Swap: the reply is held back and goes out just after the next one, so two
// replies change places. Stall: the keyboard takes the report only StallMicros()
// after it was written, as a keyboard busy with its flash does.
enum class FaultKind { Drop, WrongCode, StatusFF, StatusFE, Late, Swap, Stall };

// One line of the command log.
struct LogEntry
{
    std::uint8_t command = 0;
    std::uint8_t length = 0;
    std::uint16_t address = 0;
    std::optional<std::uint8_t> status; // nullopt: no reply was sent
};
// "cmd=0a len=38 addr=0038 status=00"; a report left unanswered shows "status=--".
std::string FormatLogLine(const LogEntry& entry);

class FirmwareModel
{
public:
    explicit FirmwareModel(ModelOptions options = {});
    ~FirmwareModel();
    FirmwareModel(const FirmwareModel&) = delete;
    FirmwareModel& operator=(const FirmwareModel&) = delete;

    // One output report of the vendor interface (shorter ones are zero-padded,
    // longer ones cut to 64 bytes). Returns the reply, or nullopt for the boot
    // report and while a "drop" fault is active.
    std::optional<Report> HandleReport(std::span<const std::uint8_t> report);

    // A status write on the LED interface (the G-key bank status); recorded.
    void HandleStatusWrite(std::span<const std::uint8_t> data);
    // The bytes of the last status write; empty before the first.
    std::vector<std::uint8_t> LastStatusWrite() const;

    // Called (on the caller's thread, without the model's lock held) each time
    // a boot report arrives: the keyboard leaves and comes back.
    void SetBootHandler(std::function<void()> handler);
    unsigned BootRequests() const;

    // The area's bytes; empty for an area that does not exist.
    std::vector<std::uint8_t> Dump(const Area& area) const;
    // Writes the bytes at the start of the area. Returns false, changing
    // nothing, when the area does not exist or the bytes do not fit.
    bool Load(const Area& area, std::span<const std::uint8_t> bytes);
    std::uint8_t ActiveSlot() const;

    // Faults apply to the next `count` replies; when several are set, drop
    // comes first, then code, then status ff, then fe. A dropped reply or one
    // with another command code still means the keyboard carried the command
    // out (the reply was lost); a status fault refuses it, changing nothing.
    // Late, swap and stall count on their own and go with any of them.
    void InjectFault(FaultKind kind, unsigned count);
    void ClearFaults();
    // A delay the transport adds before each reply (the model never sleeps).
    void SetLatencyMicros(std::uint32_t micros);
    std::uint32_t LatencyMicros() const;
    // How much later a late reply comes (1.5 s unless set: past the link's reply wait).
    void SetLateMicros(std::uint32_t micros);
    // The delay the transport adds before the reply HandleReport made last:
    // the latency, plus LateMicros when that reply is a late one.
    std::uint32_t LastReplyDelayMicros() const;
    // A reply held back by a swap fault, due right after the reply
    // HandleReport returned last; nullopt when none is due. Taken once.
    std::optional<Report> TakeFollowingReply();
    // How long the transport waits before handing the next report to
    // HandleReport: StallMicros while a stall fault lasts, else 0. Counts the
    // stall down, so call it once per report.
    std::uint32_t TakeStallMicros();
    // How long a stalled report waits (1.5 s unless set: past the program's write wait).
    void SetStallMicros(std::uint32_t micros);

    // Every report received, in order (the most recent 100000).
    std::vector<LogEntry> Log() const;
    void ClearLog();

    // Back to the factory memory of the options given at construction; faults
    // and the log are cleared too.
    void Reset();

    // True once after any change of the memory since the last call.
    bool TakeDirty();

    // The memory as a self-describing byte image, and back. RestoreState
    // returns false with a reason, changing nothing, for a damaged image. The
    // firmware version, capacity and mode list always come from the options:
    // they are the keyboard's own facts, not memory.
    std::vector<std::uint8_t> SaveState() const;
    bool RestoreState(std::span<const std::uint8_t> image, std::string& error);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The state file: written atomically (platform::WriteFileAtomically). Both
// return false with a message on failure; LoadStateFile fails for a missing
// file too, so a caller that accepts a first run checks for the file first.
bool SaveStateFile(const FirmwareModel& model, const std::string& path, std::string& error);
bool LoadStateFile(FirmwareModel& model, const std::string& path, std::string& error);

} // namespace tarvelon::vkbd
