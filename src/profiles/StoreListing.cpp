/*
 * Turns a profile store into a readable account in two forms, plain text and JSON. ListKeys and
 * ListMacros first copy what is to be shown into plain lists, with names and action sentences
 * already resolved, and both writers then format those same lists. Describe words one assignment
 * and fetches its string or macro from the store. The store's UTF-16 text becomes UTF-8 while the
 * lists are built, and escaping is left to the JSON writer.
 */
#include "profiles/StoreListing.h"

#include "keys/KeyMapCodec.h"
#include "keys/KeyTable.h"
#include "platform/TextCodec.h"

#include <array>
#include <cstdio>
#include <sstream>
#include <vector>

namespace tarvelon::profiles {

namespace {

// Indexed by the record's type number, so the order must follow those numbers. ListKeys names a
// type past the end by its number, for example "type-9".
constexpr std::array<std::string_view, 9> kTypeNames = {
    "default", "disabled", "remap", "program", "macro", "stop-macro", "text", "media", "function",
};

struct ListedKey
{
    std::size_t slot = 0;
    std::size_t record = 0;
    uint16_t key = 0;
    std::string name;
    std::string type;
    uint32_t value = 0;
    std::string action;
};

struct ListedAction
{
    std::string direction;
    uint16_t key = 0;
    std::string name;
    uint32_t delay = 0;
};

struct ListedMacro
{
    uint16_t id = 0;
    std::string name;
    unsigned playCount = 0;
    std::vector<ListedAction> actions;
};

// Passes the UTF-16 units on as raw bytes, two per unit, so 3 units become 6 bytes. The units must
// lie in memory in little-endian order, which is what the converter expects.
std::string Utf8(std::u16string_view text)
{
    return platform::Utf16LeToUtf8(
        std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)));
}

// Adds the quotes but escapes nothing inside them. In JSON output the finished sentence still goes
// through JsonString, which escapes these quotes too.
std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string KeyNameOfRecord(std::size_t record, const language::TextLookup& texts)
{
    if (record >= keys::kGKeyFirstRecord && record < keys::kGKeyFirstRecord + keys::kGKeyCount) {
        const std::size_t gKey = record - keys::kGKeyFirstRecord;
        // Nine G keys share a letter: index 0 is A1, index 8 is A9, index 9 is B1 and index 12 is
        // B4.
        return std::string(gKey < 9 ? "A" : "B") + std::to_string(gKey % 9 + 1) + " (G key)";
    }
    return keys::KeyName(keys::RecordToKey(static_cast<uint16_t>(record)), texts);
}

// The first macro with the id wins. An id that no macro has still gives a label, so an assignment
// whose macro is gone stays visible in the listing.
std::string MacroLabel(const ProfileStore& store, uint32_t id)
{
    for (const macros::MacroRecord& macro : store.Macros()) {
        if (macro.id == id) {
            return "macro " + std::to_string(id) + " " + Quoted(Utf8(macros::MacroName(macro)));
        }
    }
    return "macro " + std::to_string(id) + " (no such macro)";
}

// `tableIndex` counts through all blocks, as store.String expects, and is not the index within a
// slot: record 5 of slot 1 is 512 + 5 = 517.
std::string Describe(const ProfileStore& store, std::size_t tableIndex, const keys::KeyRecord& record,
                     const language::TextLookup& texts)
{
    switch (record.type) {
    case keys::KEY_DISABLED:
        return "does nothing";
    case keys::KEY_REMAP:
        return "sends " + keys::KeyName(static_cast<uint16_t>(record.value), texts);
    case keys::KEY_PROGRAM:
        return "starts the program " + Quoted(Utf8(store.String(tableIndex).text));
    case keys::KEY_MACRO: {
        std::string text = "plays " + MacroLabel(store, record.value);
        // A count of 0 or 1 adds nothing to the sentence; 3 adds ", 3 times".
        if (record.extra > 1) {
            text += ", " + std::to_string(record.extra) + " times";
        }
        return text;
    }
    case keys::KEY_STOP_MACRO:
        return "stops the macro being played";
    case keys::KEY_TEXT:
        return "types the text " + Quoted(Utf8(store.String(tableIndex).text));
    case keys::KEY_MEDIA:
        // The value comes from the store and is used as an index, so it is checked against the
        // list first; a value outside is reported by its number.
        if (record.value < keys::kMediaCount) {
            return "media key " + keys::KeyName(keys::MediaList()[record.value].key, texts);
        }
        return "media key " + std::to_string(record.value) + " (not in the media list)";
    case keys::KEY_FUNCTION:
        if (record.value < keys::kFunctionCount) {
            return "keyboard function " + std::to_string(record.value) + ": " +
                   texts.Text(keys::FunctionTextKey(record.value));
        }
        return "keyboard function " + std::to_string(record.value) + " (unknown)";
    default:
        return "unknown assignment type " + std::to_string(record.type);
    }
}

// The result is ordered by slot, then by record index, and the writers print it in that order.
// Records of the default type are left out, so a key without an assignment never appears.
std::vector<ListedKey> ListKeys(const ProfileStore& store, const language::TextLookup& texts)
{
    std::vector<ListedKey> listed;
    for (std::size_t slot = 0; slot < keys::kBlockCount; ++slot) {
        for (std::size_t index = 0; index < keys::kRecordsPerBlock; ++index) {
            const keys::KeyRecord record = store.Record(slot, index);
            if (record.type == keys::KEY_DEFAULT) {
                continue;
            }
            ListedKey key;
            key.slot = slot;
            key.record = index;
            key.key = keys::RecordToKey(static_cast<uint16_t>(index));
            key.name = KeyNameOfRecord(index, texts);
            key.type = record.type < kTypeNames.size() ? std::string(kTypeNames[record.type])
                                                       : "type-" + std::to_string(record.type);
            key.value = record.value;
            key.action = Describe(store, slot * keys::kRecordsPerBlock + index, record, texts);
            listed.push_back(std::move(key));
        }
    }
    return listed;
}

std::vector<ListedMacro> ListMacros(const ProfileStore& store, const language::TextLookup& texts)
{
    std::vector<ListedMacro> listed;
    for (const macros::MacroRecord& macro : store.Macros()) {
        ListedMacro item;
        item.id = macro.id;
        item.name = Utf8(macros::MacroName(macro));
        item.playCount = macro.playCount;
        const std::size_t count = macros::ActionCountOf(macro);
        for (std::size_t a = 0; a < count; ++a) {
            const macros::MacroAction& action = macro.actions[a];
            // Any direction other than kPress is listed as a release.
            item.actions.push_back({action.direction == macros::kPress ? "press" : "release", action.key,
                                    keys::KeyName(action.key, texts), action.delay});
        }
        listed.push_back(std::move(item));
    }
    return listed;
}

std::string JsonString(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass for a control
        // byte; the unsigned copy prevents that.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            // An escape takes six characters and the terminating zero, which fits in eight.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

} // namespace

std::string ListStoreText(const ProfileStore& store, const language::TextLookup& texts)
{
    std::ostringstream out;
    const std::vector<ListedKey> listedKeys = ListKeys(store, texts);
    for (std::size_t slot = 0; slot < keys::kBlockCount; ++slot) {
        std::size_t count = 0;
        for (const ListedKey& key : listedKeys) {
            count += key.slot == slot ? 1 : 0;
        }
        if (slot == keys::kSlotCount && count == 0) {
            break; // the fourth block belongs to no slot: shown only when it holds something
        }
        // People see slots counted from 1, while the JSON listing counts the same slots from 0.
        out << (slot < keys::kSlotCount ? "Slot " + std::to_string(slot + 1)
                                        : std::string("Unused fourth block"))
            << ": " << (count == 0 ? "no assigned keys" : std::to_string(count) + " assigned keys") << "\n";
        for (const ListedKey& key : listedKeys) {
            if (key.slot == slot) {
                out << "  " << key.name << ": " << key.action << "\n";
            }
        }
    }
    const std::vector<ListedMacro> listedMacros = ListMacros(store, texts);
    out << "Macros: " << (listedMacros.empty() ? std::string("none") : std::to_string(listedMacros.size()))
        << "\n";
    for (const ListedMacro& macro : listedMacros) {
        out << "  Macro " << macro.id << " " << Quoted(macro.name) << ", plays " << macro.playCount
            << (macro.playCount == 1 ? " time" : " times") << ", " << macro.actions.size() << " actions\n";
        for (const ListedAction& action : macro.actions) {
            out << "    " << action.direction << " " << action.name;
            // A delay of 0 is not mentioned here; the JSON listing writes it as a number.
            if (action.delay > 0) {
                out << ", then wait " << action.delay << " ms";
            }
            out << "\n";
        }
    }
    return out.str();
}

// Unlike the text listing, this writes all blocks, the fourth included, even when their key arrays
// are empty, so scripts find the same number of entries in "slots" each time.
std::string ListStoreJson(const ProfileStore& store, const language::TextLookup& texts)
{
    std::ostringstream out;
    const std::vector<ListedKey> listedKeys = ListKeys(store, texts);
    const std::vector<ListedMacro> listedMacros = ListMacros(store, texts);
    out << "{\"macroCount\":" << listedMacros.size() << ",\"slots\":[";
    for (std::size_t slot = 0; slot < keys::kBlockCount; ++slot) {
        out << (slot > 0 ? "," : "") << "{\"slot\":" << slot << ",\"keys\":[";
        // The loop skips keys of other slots, so the position in the list cannot tell whether a
        // comma is due; this flag does.
        bool first = true;
        for (const ListedKey& key : listedKeys) {
            if (key.slot != slot) {
                continue;
            }
            out << (first ? "" : ",") << "{\"record\":" << key.record << ",\"key\":" << key.key
                << ",\"name\":" << JsonString(key.name) << ",\"type\":" << JsonString(key.type)
                << ",\"value\":" << key.value << ",\"action\":" << JsonString(key.action) << "}";
            first = false;
        }
        out << "]}";
    }
    out << "],\"macros\":[";
    for (std::size_t m = 0; m < listedMacros.size(); ++m) {
        const ListedMacro& macro = listedMacros[m];
        out << (m > 0 ? "," : "") << "{\"id\":" << macro.id << ",\"name\":" << JsonString(macro.name)
            << ",\"playCount\":" << macro.playCount << ",\"actions\":[";
        for (std::size_t a = 0; a < macro.actions.size(); ++a) {
            const ListedAction& action = macro.actions[a];
            out << (a > 0 ? "," : "") << "{\"direction\":" << JsonString(action.direction)
                << ",\"key\":" << action.key << ",\"name\":" << JsonString(action.name)
                << ",\"delayMs\":" << action.delay << "}";
        }
        out << "]}";
    }
    out << "]}\n";
    return out.str();
}

} // namespace tarvelon::profiles
