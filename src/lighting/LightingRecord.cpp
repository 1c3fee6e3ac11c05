#include "lighting/LightingRecord.h"

#include "device/DeviceLink.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace tarvelon::lighting {

void WriteLightingFields(device::DeviceLink& link, int slot, std::initializer_list<Field> fields)
{
    // Nobody looks at the result: the group goes out behind the caller, with its own copy of the bytes.
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> owned;
    for (const Field& field : fields)
        owned.emplace_back(field.offset, std::vector<uint8_t>(field.bytes.begin(), field.bytes.end()));
    link.SendBehind([slot, owned = std::move(owned)](device::DeviceLink& sender) {
        std::vector<Field> copies;
        for (const auto& [offset, bytes] : owned)
            copies.push_back(Field{offset, bytes});
        WriteLightingFields(sender, slot, std::span<const Field>(copies));
    });
}

int WriteLightingFields(device::DeviceLink& link, int slot, std::span<const Field> fields)
{
    const auto base = static_cast<uint16_t>(slot * kRecordSize);
    int result = link.CmdBeginWrite();
    for (const Field& field : fields) {
        const int written = link.CmdWriteParams(static_cast<uint16_t>(base + field.offset), field.bytes);
        if (result == device::LINK_OK)
            result = written;
    }
    const int ended = link.CmdEndWrite();
    return result == device::LINK_OK ? ended : result;
}

void WriteLightingField(device::DeviceLink& link, int slot, uint16_t offset, std::span<const uint8_t> bytes)
{
    WriteLightingFields(link, slot, {Field{offset, bytes}});
}

void WriteLightingByte(device::DeviceLink& link, int slot, uint16_t offset, uint8_t value)
{
    const std::array<uint8_t, 1> bytes{value};
    WriteLightingField(link, slot, offset, bytes);
}

bool ReadLightingRecords(device::DeviceLink& link, LightingRead& out)
{
    out.modes.fill(0);
    device::DeviceInfo info;
    if (link.CmdReadInfo(info) != device::LINK_OK)
        return false;
    out.modes = info.ModeList();
    // The group ends on the write-behind thread: it owns it from here. A begin
    // the keyboard refused leaves the reads below to say what was read.
    auto group = std::make_shared<device::DeviceLink::WriteGroup>();
    device::Unexamined(link.CmdBeginWrite(*group));
    for (int slot = 0; slot < kSlotCount; ++slot) {
        std::array<uint8_t, device::kPayloadSize> reply{};
        // A failed read keeps the record as it was: the panel shows what it knew.
        if (link.CmdReadParams(static_cast<uint16_t>(slot * kRecordSize), kRecordReadLength, reply) ==
            device::LINK_OK)
            std::copy_n(reply.begin(), kRecordSize, out.records[static_cast<std::size_t>(slot)].begin());
    }
    // The records are in; the end of the group and its pause need not be waited for.
    link.SendBehind([group](device::DeviceLink& sender) { device::Unexamined(sender.CmdEndWrite(*group)); });
    return true;
}

} // namespace tarvelon::lighting
