// One slot's 42-byte lighting record in the keyboard's parameter area and its
// transfer. Nothing of it is kept on disk: the keyboard is the record's home.
#pragma once

#include "device/DeviceInfo.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace tarvelon::device {
class DeviceLink;
}

namespace tarvelon::lighting {

inline constexpr int kSlotCount = 3;
// User light modes of a slot, each in a colour bank of its own (record byte 23).
inline constexpr int kUserLightModes = 4;
inline constexpr std::size_t kRecordSize = 42;
// A record is read with the 56 bytes of one parameter report.
inline constexpr uint8_t kRecordReadLength = 56;

// Offsets in the record.
enum RecordByte : uint16_t {
    kMode = 0,
    kBrightness = 1,
    kSpeed = 2,
    kDirection = 3,
    kColourful = 4,    // modes 10 and 16; light colour 1 of mode 5
    kEffectColour = 5, // red, green, blue; light colours 2-4 of mode 5
    kStaticColourIndex = 10,
    kReportRate = 15,
    kColourChoice = 17,
    kUserModeIndex = 23,
};

using Record = std::array<uint8_t, kRecordSize>;
using ModeList = std::array<uint8_t, device::kModeListSize>;

// One field of a record write.
struct Field
{
    uint16_t offset = 0;
    std::span<const uint8_t> bytes;
};

// Writes the fields into slot's record between one begin and one end. Results
// are not examined (the panel keeps the value the user chose), so the group is
// handed to the link's write-behind.
void WriteLightingFields(device::DeviceLink& link, int slot, std::initializer_list<Field> fields);
// The same for a list built at run time; for callers that do look at the
// result: LINK_OK when every write was taken, else the first failing result.
int WriteLightingFields(device::DeviceLink& link, int slot, std::span<const Field> fields);
void WriteLightingField(device::DeviceLink& link, int slot, uint16_t offset, std::span<const uint8_t> bytes);
void WriteLightingByte(device::DeviceLink& link, int slot, uint16_t offset, uint8_t value);

// What the keyboard tells about its lighting.
struct LightingRead
{
    ModeList modes{};
    std::array<Record, kSlotCount> records{};
};

// Reads the mode list and the three records. False when the device
// information block cannot be read (nothing else is asked then).
bool ReadLightingRecords(device::DeviceLink& link, LightingRead& out);

} // namespace tarvelon::lighting
