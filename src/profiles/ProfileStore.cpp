/*
 * Keeps the image, macro list and string slots of a store in step, with access to records and
 * slots by position checked against the table size. The parts have separate lifetimes: the image
 * can be dropped while the string table stays allocated, and reads then fall back to a zero
 * record. Changes to a slot adjust a running byte total, which the codec relies on when it limits
 * the strings of a file.
 */
#include "profiles/ProfileStore.h"

#include <cstring>

namespace tarvelon::profiles {

namespace {

// String returns a reference, so the fallback for a bad position has to outlive the call.
const StringSlot kEmptySlot{};

} // namespace

ProfileStore::ProfileStore() : m_strings(std::make_unique<std::array<StringSlot, kStoreRecordCount>>())
{
    CreateEmpty();
}

void ProfileStore::CreateEmpty()
{
    FreeStrings();
    FreeMacros();
    auto image = std::make_unique<StoreImage>();
    InitEmptyImage(*image);
    m_image = std::move(image);
}

void ProfileStore::FreeStrings()
{
    // Moving from a store leaves this pointer null; rebuilding the table makes the store usable
    // again.
    if (!m_strings) {
        m_strings = std::make_unique<std::array<StringSlot, kStoreRecordCount>>();
    }
    for (StringSlot& slot : *m_strings) {
        slot = StringSlot{};
    }
    m_stringTotal = 0;
}

void ProfileStore::FreeMacros()
{
    m_macros.clear();
    m_macros.shrink_to_fit();
}

void ProfileStore::FreeHeader()
{
    m_image.reset();
}

void ProfileStore::FreeAll()
{
    FreeStrings();
    FreeMacros();
    FreeHeader();
}

keys::KeyRecord ProfileStore::Record(std::size_t block, std::size_t recordIndex) const
{
    if (!m_image || block >= keys::kBlockCount || recordIndex >= keys::kRecordsPerBlock) {
        return keys::KeyRecord{};
    }
    // The blocks lie one after another: block 2, record 5 is entry 2 * 512 + 5 = 1029.
    return m_image->records[block * keys::kRecordsPerBlock + recordIndex];
}

bool ProfileStore::SetRecord(std::size_t block, std::size_t recordIndex, const keys::KeyRecord& record)
{
    if (!m_image || block >= keys::kBlockCount || recordIndex >= keys::kRecordsPerBlock) {
        return false;
    }
    m_image->records[block * keys::kRecordsPerBlock + recordIndex] = record;
    return true;
}

const StringSlot& ProfileStore::String(std::size_t slot) const
{
    if (!m_strings || slot >= kStoreRecordCount) {
        return kEmptySlot;
    }
    return (*m_strings)[slot];
}

void ProfileStore::SetString(std::size_t slot, std::u16string_view text)
{
    if (!m_strings || slot >= kStoreRecordCount) {
        return;
    }
    const std::size_t nul = text.find(u'\0');
    if (nul != std::u16string_view::npos) {
        text = text.substr(0, nul);
    }
    StringSlot& target = (*m_strings)[slot];
    // The old length leaves the total before the new one enters: replacing "ab" (6 bytes) with
    // "abc" (8 bytes) raises it by 2.
    m_stringTotal -= target.byteLength;
    target.text.assign(text);
    // An empty text still counts 2 bytes for its terminator, so the slot is not Empty(), unlike
    // one that was cleared.
    target.byteLength = static_cast<uint32_t>((text.size() + 1) * sizeof(char16_t));
    m_stringTotal += target.byteLength;
}

void ProfileStore::ClearString(std::size_t slot)
{
    if (!m_strings || slot >= kStoreRecordCount) {
        return;
    }
    StringSlot& target = (*m_strings)[slot];
    m_stringTotal -= target.byteLength;
    target = StringSlot{};
}

ProfileStore ProfileStore::Clone() const
{
    ProfileStore copy;
    if (m_image) {
        *copy.m_image = *m_image;
    } else {
        // The constructor gave the copy an empty image, which must go so that a store without a
        // header stays without one.
        copy.m_image.reset();
    }
    copy.m_macros = m_macros;
    if (m_strings) {
        *copy.m_strings = *m_strings;
        copy.m_stringTotal = m_stringTotal;
    }
    return copy;
}

bool operator==(const ProfileStore& a, const ProfileStore& b)
{
    if (a.HasImage() != b.HasImage()) {
        return false;
    }
    // The comparison is bytewise, so header fields and string offsets count as well as the key
    // assignments.
    if (a.HasImage() && std::memcmp(a.Image(), b.Image(), sizeof(StoreImage)) != 0) {
        return false;
    }
    if (a.m_macros != b.m_macros || a.m_stringTotal != b.m_stringTotal) {
        return false;
    }
    for (std::size_t slot = 0; slot < kStoreRecordCount; ++slot) {
        if (a.String(slot) != b.String(slot)) {
            return false;
        }
    }
    return true;
}

} // namespace tarvelon::profiles
