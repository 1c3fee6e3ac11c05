// The profile store in memory: the header-and-record image, the macro list
// and one string slot per key assignment record. The applied store has the
// same shape. Neither type locks: StoreSet holds the locks that guard them.
#pragma once

#include "profiles/StoreFormat.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelon::profiles {

// One string slot: an owned UTF-16 string and its length in bytes with the
// terminator (0 when the slot is empty).
struct StringSlot
{
    std::u16string text;
    uint32_t byteLength = 0;

    bool Empty() const { return byteLength == 0; }
    friend bool operator==(const StringSlot&, const StringSlot&) = default;
};

class ProfileStore
{
public:
    // A fresh store holds the empty image (see CreateEmpty).
    ProfileStore();
    ProfileStore(ProfileStore&&) noexcept = default;
    ProfileStore& operator=(ProfileStore&&) noexcept = default;
    ProfileStore(const ProfileStore&) = delete;
    ProfileStore& operator=(const ProfileStore&) = delete;
    ~ProfileStore() = default;

    // The image becomes the empty store's; macros and strings are freed.
    void CreateEmpty();

    // Free strings, free macro records, free header. After FreeHeader the store
    // has no image: HasImage() is false, records read as zero and writes fail.
    void FreeStrings();
    void FreeMacros();
    void FreeHeader();
    void FreeAll();

    bool HasImage() const { return m_image != nullptr; }
    StoreImage* Image() { return m_image.get(); }
    const StoreImage* Image() const { return m_image.get(); }
    void SetImage(std::unique_ptr<StoreImage> image) { m_image = std::move(image); }

    // The record of block 0-3 at record index 0-511; a zero record when the
    // store has no image or the position is outside the table.
    keys::KeyRecord Record(std::size_t block, std::size_t recordIndex) const;
    // False (and nothing changes) when the store has no image or the position
    // is outside the table.
    bool SetRecord(std::size_t block, std::size_t recordIndex, const keys::KeyRecord& record);

    std::vector<macros::MacroRecord>& Macros() { return m_macros; }
    const std::vector<macros::MacroRecord>& Macros() const { return m_macros; }

    // String slot n belongs to record n of the table (block * 512 + record index).
    const StringSlot& String(std::size_t slot) const;
    // Stores text (up to its first NUL) with its terminator; an out-of-range
    // slot is ignored. Keeps the running total.
    void SetString(std::size_t slot, std::u16string_view text);
    void ClearString(std::size_t slot);
    // The sum of all slot lengths in bytes.
    uint64_t StringTotal() const { return m_stringTotal; }

    // A deep copy (image, macros, strings).
    ProfileStore Clone() const;

    friend bool operator==(const ProfileStore& a, const ProfileStore& b);

private:
    std::unique_ptr<StoreImage> m_image;
    std::vector<macros::MacroRecord> m_macros;
    std::unique_ptr<std::array<StringSlot, kStoreRecordCount>> m_strings;
    uint64_t m_stringTotal = 0;
};

} // namespace tarvelon::profiles
