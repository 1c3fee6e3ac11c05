/*
 * Turns a profile store into readable JSON and back. Both directions work from the same base
 * record: the writer lists just the records that differ from it, and the reader fills a block with
 * it before applying the listed keys, so the two must change together. Values the format has no
 * name for go out as plain numbers and are accepted again as such. Reading goes through a Reader
 * that keeps the first error with its place in the document, and the store under construction is
 * handed over after the last check has passed.
 */
#include "profiles/ProfileJson.h"

#include "keys/KeyIds.h"
#include "keys/KeyMapCodec.h"
#include "keys/KeyTable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <set>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QString>

namespace tarvelon::profiles {

namespace {

using keys::KeyRecord;

// A name's position is the type number stored in the record, so reordering the list would change
// what existing files mean. Types from 9 up have no name and are written as a number under "type".
constexpr std::array<std::string_view, 9> kActionNames = {
    "default", "disabled", "remap", "program", "macro", "stop-macro", "text", "media", "function",
};
// The block that follows slots 0 to 2.
constexpr std::size_t kSpareBlock = 3;
// A string slot longer than this is no program path or text anyone typed.
constexpr std::size_t kMaxStringUnits = 65535;
// Used for a macro's own id and for a key's reference to one. The range is spelled out in the
// text, so it must be kept in step with kMinMacroId and kMaxMacroId.
const std::string kMacroIdRange = "macro id out of range (1-100)";

// Whether block's G-key records hold their G-key codes when nothing changed them:
// the slots' blocks do (as the keyboard's load builds them), the spare block does not.
constexpr bool CodedByDefault(std::size_t block)
{
    return block != kSpareBlock;
}

// The record that AppendBlock compares against and that ReadBlock and ReadRecord start from. A
// field the writer leaves out comes back from here, which is why both sides must pass the same
// gKeyCodes.
KeyRecord BaseRecord(std::size_t record, bool gKeyCodes)
{
    KeyRecord base;
    if (gKeyCodes && record >= keys::kGKeyFirstRecord && record < keys::kGKeyFirstRecord + keys::kGKeyCount)
        base.extra = keys::kGKeyCodes[record - keys::kGKeyFirstRecord];
    return base;
}

// Key index <-> record index for record positions: every record 0-511 has
// exactly one key index, and a key index names a record only when it maps back.
std::optional<std::size_t> RecordOfKey(uint16_t key)
{
    const uint16_t record = keys::KeyToRecord(key);
    // Without the way back, two different keys could land on one record and the later would
    // silently overwrite the earlier.
    if (record >= keys::kRecordsPerBlock || keys::RecordToKey(record) != key)
        return std::nullopt;
    return record;
}

// ---- writing ----

void AppendEscaped(std::string& out, std::string_view utf8)
{
    out += '"';
    for (const char c : utf8) {
        // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would
        // count as below 0x20; as unsigned they reach the last branch and are copied as they are.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    out += '"';
}

// UTF-16 text as a JSON string, or, when it is no valid UTF-16 (a lone
// surrogate would not survive UTF-8), as the array of its code units.
void AppendText(std::string& out, std::u16string_view text)
{
    const QStringView view(text.data(), static_cast<qsizetype>(text.size()));
    if (view.isValidUtf16()) {
        AppendEscaped(out, view.toUtf8().toStdString());
        return;
    }
    // The letter A followed by a lone 0xD800 gives [65, 55296]. Reader::Text takes this form back.
    out += '[';
    for (std::size_t i = 0; i < text.size(); ++i)
        out += (i ? ", " : "") + std::to_string(static_cast<unsigned>(text[i]));
    out += ']';
}

// One "name": value pair of an object written on one line.
class InlineObject
{
public:
    // The braces follow the object's lifetime: whatever is appended to the string before the
    // destructor runs lands inside them. Callers therefore end its scope before they write a
    // separator or close the list around it.
    explicit InlineObject(std::string& out) : m_out(out) { m_out += '{'; }
    ~InlineObject() { m_out += '}'; }
    // A copy would write a second closing brace when destroyed.
    InlineObject(const InlineObject&) = delete;
    InlineObject& operator=(const InlineObject&) = delete;

    // Writes the separator, name and colon, then returns the output so that the caller can append
    // the value. Exactly one JSON value must follow before the next call, or the line is no longer
    // valid JSON.
    std::string& Field(std::string_view name)
    {
        m_out += m_first ? "" : ", ";
        m_first = false;
        AppendEscaped(m_out, name);
        m_out += ": ";
        return m_out;
    }
    void Number(std::string_view name, uint64_t value) { Field(name) += std::to_string(value); }
    void String(std::string_view name, std::string_view value) { AppendEscaped(Field(name), value); }

private:
    std::string& m_out;
    bool m_first = true;
};

// Writes the action, then a value, then the fields that differ from what the reader would assume.
// The base passed in must be the one ReadRecord will build for this record.
void AppendRecord(std::string& out, const ProfileStore& store, std::size_t block, std::size_t record,
                  const KeyRecord& r, const KeyRecord& base)
{
    InlineObject object(out);
    const uint32_t v = r.value;
    // Stays false when no named field can express the value; the raw number is then written as
    // "value". A macro record holding 250, outside the ids 1-100, becomes "action": "macro",
    // "value": 250, which reads back unchanged.
    bool valueNamed = false;
    if (r.type < kActionNames.size()) {
        object.String("action", kActionNames[r.type]);
        switch (r.type) {
        case keys::KEY_REMAP:
            // Key indexes have 16 bits, so narrowing a larger value would name the wrong key.
            if (v <= 0xFFFF) {
                object.String("key", keys::KeyId(static_cast<uint16_t>(v)));
                valueNamed = true;
            }
            break;
        case keys::KEY_MACRO:
            if (v >= macros::kMinMacroId && v <= macros::kMaxMacroId) {
                object.Number("macro", v);
                valueNamed = true;
            }
            break;
        case keys::KEY_MEDIA:
            // The record stores a position in MediaList, but the file names the key at that
            // position. The bound also keeps the lookup inside the list.
            if (v < keys::kMediaCount) {
                object.String("media", keys::KeyId(keys::MediaList()[v].key));
                valueNamed = true;
            }
            break;
        case keys::KEY_FUNCTION:
            if (v < keys::kFunctionCount) {
                object.Number("function", v);
                valueNamed = true;
            }
            break;
        case keys::KEY_PROGRAM:
        case keys::KEY_TEXT: {
            // The value is the string's place in a file, given again on every save.
            valueNamed = true;
            // Strings are indexed across the whole store: with 512 records per block, record 5 of
            // block 1 is string 517. ReadRecord uses the same formula. An empty slot writes no
            // "text", which the reader accepts for these types.
            const StringSlot& slot = store.String(block * keys::kRecordsPerBlock + record);
            if (!slot.Empty())
                AppendText(object.Field("text"), slot.text);
            break;
        }
        default:
            // These actions have no named value, so a 0 is left out and anything else is kept as a
            // number.
            valueNamed = v == 0;
            break;
        }
    } else {
        object.Number("type", r.type);
    }
    if (!valueNamed)
        object.Number("value", v);
    // Compared with the base, not with 0: a G-key record whose code was cleared to 0 still needs
    // "extra": 0, or reading would put the code back.
    if (r.extra != base.extra) {
        // Called playCount just for a macro key with a count in range, because the reader checks
        // that field against the same limits; other numbers go out as "extra", which takes 0 to
        // 65535.
        const bool playCount =
            r.type == keys::KEY_MACRO && r.extra >= macros::kMinPlayCount && r.extra <= macros::kMaxPlayCount;
        object.Number(playCount ? "playCount" : "extra", r.extra);
    }
    if (r.mark != 0)
        object.Number("mark", r.mark);
    if (r.reserved != 0)
        object.Number("reserved", r.reserved);
}

// Chooses the base that fits the block's G-key records better by counting those that hold their
// code and those that hold 0. A tie goes to the block's default: three of each means coded for a
// slot and not coded for the spare block. Records with some other extra count for neither side.
bool BlockCodes(const ProfileStore& store, std::size_t block)
{
    std::size_t coded = 0;
    std::size_t zero = 0;
    for (std::size_t g = 0; g < keys::kGKeyCount; ++g) {
        const uint16_t extra = store.Record(block, keys::kGKeyFirstRecord + g).extra;
        coded += extra == keys::kGKeyCodes[g] ? 1 : 0;
        zero += extra == 0 ? 1 : 0;
    }
    return CodedByDefault(block) ? zero <= coded : coded > zero;
}

// The block's object; false (nothing written) for a spare block left as it was.
bool AppendBlock(std::string& out, const ProfileStore& store, std::size_t block, std::string_view indent)
{
    const bool codes = BlockCodes(store, block);
    std::vector<std::size_t> changed;
    for (std::size_t record = 0; record < keys::kRecordsPerBlock; ++record) {
        if (store.Record(block, record) != BaseRecord(record, codes))
            changed.push_back(record);
    }
    // A spare block whose G-key records hold their codes has no changed records, yet it must be
    // written, since its "gKeyCodes": true is the difference.
    if (block == kSpareBlock && changed.empty() && codes == CodedByDefault(block))
        return false;
    const std::string inner = std::string(indent) + "  ";
    out += "{\n";
    // The comma needs no condition because "keys" is written after it even when empty.
    if (codes != CodedByDefault(block))
        out += inner + "\"gKeyCodes\": " + (codes ? "true" : "false") + ",\n";
    out += inner + "\"keys\": {";
    for (std::size_t i = 0; i < changed.size(); ++i) {
        const std::size_t record = changed[i];
        out += i ? ",\n" : "\n";
        out += inner + "  ";
        AppendEscaped(out, keys::KeyId(keys::RecordToKey(static_cast<uint16_t>(record))));
        out += ": ";
        AppendRecord(out, store, block, record, store.Record(block, record), BaseRecord(record, codes));
    }
    // With no changed records the brace closes on the same line, giving "keys": {}.
    out += changed.empty() ? "}\n" : "\n" + inner + "}\n";
    out += std::string(indent) + "}";
    return true;
}

void AppendMacro(std::string& out, const macros::MacroRecord& macro)
{
    out += "    {\n      \"id\": " + std::to_string(macro.id) + ",\n      \"name\": ";
    AppendText(out, macros::MacroName(macro));
    out += ",\n";
    // When the field is missing, ReadMacro leaves the play count of a new MacroRecord, so that
    // default has to equal kMinPlayCount for the count to survive. A count of 0 is written out,
    // and ReadMacro accepts it.
    if (macro.playCount != macros::kMinPlayCount)
        out += "      \"playCount\": " + std::to_string(macro.playCount) + ",\n";
    out += "      \"actions\": [";
    const std::size_t count = macros::ActionCountOf(macro);
    for (std::size_t i = 0; i < count; ++i) {
        const macros::MacroAction& action = macro.actions[i];
        out += i ? ",\n        " : "\n        ";
        // Lives for one pass of the loop, so its brace is closed before the next pass writes a
        // comma.
        InlineObject object(out);
        object.String("key", keys::KeyId(action.key));
        // A direction that is neither press nor release is kept as its number instead of being
        // forced into one of the two words.
        if (action.direction == macros::kPress || action.direction == macros::kRelease)
            object.String("direction", action.direction == macros::kPress ? "press" : "release");
        else
            object.Number("direction", action.direction);
        object.Number("delay", action.delay);
    }
    out += count ? "\n      ]\n    }" : "]\n    }";
}

// ---- reading ----

class Reader
{
public:
    // Holds the first failure; Fail ignores later ones, so the message points to where reading
    // stopped. ImportProfileJson copies it into its result.
    std::string error;

    // Returns false so that bool readers can fail in one return statement. Integer and Text call
    // it and then return nullopt.
    bool Fail(const std::string& place, const std::string& what)
    {
        if (error.empty())
            error = place + ": " + what;
        return false;
    }

    // The object's fields must all be in `allowed`.
    bool OnlyFields(const QJsonObject& object, const std::string& place,
                    std::initializer_list<std::string_view> allowed)
    {
        for (auto it = object.begin(); it != object.end(); ++it) {
            const std::string name = it.key().toStdString();
            bool known = false;
            for (std::string_view field : allowed)
                known = known || field == name;
            if (!known)
                return Fail(Join(place, name), "unknown field");
        }
        return true;
    }

    // An integer in [low, high], else a message naming the range.
    std::optional<uint64_t> Integer(const QJsonValue& value, const std::string& place, uint64_t low,
                                    uint64_t high, const std::string& what = {})
    {
        // The checks are made on the double before the cast, since converting a negative or
        // oversized double to an integer is undefined. 1.5 fails the floor test. The bounds used
        // here go no higher than UINT32_MAX, which a double holds exactly.
        const double number = value.toDouble(-1);
        if (!value.isDouble() || std::floor(number) != number || number < double(low) ||
            number > double(high)) {
            Fail(place, what.empty() ? "must be a whole number from " + std::to_string(low) + " to " +
                                           std::to_string(high)
                                     : what);
            return std::nullopt;
        }
        return static_cast<uint64_t>(number);
    }

    // A string, or an array of UTF-16 code units; no NUL, at most maxUnits units.
    std::optional<std::u16string> Text(const QJsonValue& value, const std::string& place,
                                       std::size_t maxUnits)
    {
        std::u16string text;
        if (value.isString()) {
            const QString string = value.toString();
            // The characters belong to the local QString, so they are copied while it is alive.
            text.assign(reinterpret_cast<const char16_t*>(string.utf16()),
                        static_cast<std::size_t>(string.size()));
        } else if (value.isArray()) {
            const QJsonArray units = value.toArray();
            for (qsizetype i = 0; i < units.size(); ++i) {
                // Starting at 1 refuses a zero unit with its own index in the message; the search
                // further down catches a NUL that came in through an escape in a string.
                const auto unit = Integer(units[i], place + "[" + std::to_string(i) + "]", 1, 0xFFFF);
                if (!unit)
                    return std::nullopt;
                text.push_back(static_cast<char16_t>(*unit));
            }
        } else {
            Fail(place, "must be a string");
            return std::nullopt;
        }
        if (text.find(u'\0') != std::u16string::npos) {
            Fail(place, "must not contain a NUL character");
            return std::nullopt;
        }
        // Counts UTF-16 units, so a character outside the basic plane uses two of them.
        if (text.size() > maxUnits) {
            Fail(place, "is longer than " + std::to_string(maxUnits) + " characters");
            return std::nullopt;
        }
        return text;
    }

    // At the top level the place is empty and the field stands alone: "foo" there, but
    // "slots[0].foo" inside the first slot.
    static std::string Join(const std::string& place, const std::string& field)
    {
        return place.empty() ? field : place + "." + field;
    }

    bool ReadBlock(const QJsonValue& value, const std::string& place, std::size_t block, ProfileStore& store);
    bool ReadRecord(const QJsonObject& object, const std::string& place, std::size_t block,
                    std::size_t record, bool gKeyCodes, ProfileStore& store);
    bool ReadMacros(const QJsonValue& value, ProfileStore& store);
    bool ReadMacro(const QJsonValue& value, const std::string& place, std::set<uint16_t>& ids,
                   macros::MacroRecord& macro);
};

// Resets the whole block to base records, then overwrites the keys listed. A failure partway
// leaves the store half filled, which does no harm as long as the caller drops it, as
// ImportProfileJson does.
bool Reader::ReadBlock(const QJsonValue& value, const std::string& place, std::size_t block,
                       ProfileStore& store)
{
    if (!value.isObject())
        return Fail(place, "must be an object");
    const QJsonObject object = value.toObject();
    if (!OnlyFields(object, place, {"gKeyCodes", "keys"}))
        return false;
    bool codes = CodedByDefault(block);
    if (object.contains("gKeyCodes")) {
        if (!object["gKeyCodes"].isBool())
            return Fail(place + ".gKeyCodes", "must be true or false");
        codes = object["gKeyCodes"].toBool();
    }
    // Must come before the keys are read: records the file does not list keep what is set here,
    // and "keys" may be missing altogether.
    for (std::size_t record = 0; record < keys::kRecordsPerBlock; ++record)
        store.SetRecord(block, record, BaseRecord(record, codes));
    if (!object.contains("keys"))
        return true;
    if (!object["keys"].isObject())
        return Fail(place + ".keys", "must be an object");
    const QJsonObject keyObject = object["keys"].toObject();
    for (auto it = keyObject.begin(); it != keyObject.end(); ++it) {
        const std::string name = it.key().toStdString();
        const std::string keyPlace = place + ".keys." + name;
        const std::optional<uint16_t> key = keys::KeyFromId(name);
        // A key can have a valid name and still own no record; both cases are reported as an
        // unknown key.
        const std::optional<std::size_t> record = key ? RecordOfKey(*key) : std::nullopt;
        if (!record)
            return Fail(keyPlace, "unknown key");
        if (!it.value().isObject())
            return Fail(keyPlace, "must be an object");
        if (!ReadRecord(it.value().toObject(), keyPlace, block, *record, codes, store))
            return false;
    }
    return true;
}

bool Reader::ReadRecord(const QJsonObject& object, const std::string& place, std::size_t block,
                        std::size_t record, bool gKeyCodes, ProfileStore& store)
{
    // Starting from the base gives omitted fields the values the writer had in mind when it left
    // them out.
    KeyRecord r = BaseRecord(record, gKeyCodes);
    // The field that names the value, by type; "value" stands in for it.
    std::string_view valueField;
    if (object.contains("type")) {
        if (object.contains("action"))
            return Fail(place, "give either action or type, not both");
        // Numbers that also have an action name are accepted, and the switch on the type then
        // allows the same named value field as the action would.
        const auto type = Integer(object["type"], place + ".type", 0, 0xFFFF);
        if (!type)
            return false;
        r.type = static_cast<uint16_t>(*type);
    } else {
        const QString action = object["action"].toString();
        // Ends at the list's size when nothing matches. A missing action reads as an empty string
        // and ends there too, so it is told apart first to get its own message.
        std::size_t type = 0;
        while (type < kActionNames.size() && action.toStdString() != kActionNames[type])
            ++type;
        if (!object.contains("action"))
            return Fail(place, "has no action");
        if (type == kActionNames.size())
            return Fail(place + ".action", "unknown action \"" + action.toStdString() + "\"");
        r.type = static_cast<uint16_t>(type);
    }
    switch (r.type) {
    case keys::KEY_REMAP:
        valueField = "key";
        break;
    case keys::KEY_MACRO:
        valueField = "macro";
        break;
    case keys::KEY_MEDIA:
        valueField = "media";
        break;
    case keys::KEY_FUNCTION:
        valueField = "function";
        break;
    case keys::KEY_PROGRAM:
    case keys::KEY_TEXT:
        valueField = "text";
        break;
    default:
        break;
    }
    // Empty for types without a named value; the lookups that use it check valueField first.
    const QString valueKey =
        QString::fromLatin1(valueField.data(), static_cast<qsizetype>(valueField.size()));
    const bool isText = valueField == "text";
    const bool isMacro = r.type == keys::KEY_MACRO;
    // The permitted fields depend on the type, so a "macro" on a remap key is refused instead of
    // ignored. Text and program records may not give "value", because that number is assigned when
    // the store is saved.
    std::vector<std::string_view> allowed{"action", "type", "extra", "mark", "reserved"};
    if (!valueField.empty())
        allowed.push_back(valueField);
    if (!isText)
        allowed.push_back("value");
    if (isMacro)
        allowed.push_back("playCount");
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string name = it.key().toStdString();
        if (std::find(allowed.begin(), allowed.end(), name) == allowed.end())
            return Fail(place + "." + name, "unknown field");
    }
    if (!valueField.empty() && !isText && object.contains(valueKey) && object.contains("value"))
        return Fail(place, "give either " + std::string(valueField) + " or value, not both");
    if (object.contains("playCount") && object.contains("extra"))
        return Fail(place, "give either playCount or extra, not both");

    // A raw value is checked for 32 bits alone, not against the range of its type. That lets the
    // out-of-range numbers written by AppendRecord return unchanged.
    if (object.contains("value")) {
        const auto value = Integer(object["value"], place + ".value", 0, UINT32_MAX);
        if (!value)
            return false;
        r.value = static_cast<uint32_t>(*value);
    } else if (!valueField.empty() && object.contains(valueKey)) {
        const std::string valuePlace = place + "." + std::string(valueField);
        const QJsonValue value = object[valueKey];
        if (r.type == keys::KEY_REMAP) {
            // A value that is no string turns into an empty one here, so isString has to be tested
            // as well before the key is accepted.
            const std::optional<uint16_t> key = keys::KeyFromId(value.toString().toStdString());
            if (!value.isString() || !key)
                return Fail(valuePlace, "unknown key");
            r.value = *key;
        } else if (isMacro) {
            const auto id =
                Integer(value, valuePlace, macros::kMinMacroId, macros::kMaxMacroId, kMacroIdRange);
            if (!id)
                return false;
            r.value = static_cast<uint32_t>(*id);
        } else if (r.type == keys::KEY_MEDIA) {
            const std::optional<uint16_t> key = keys::KeyFromId(value.toString().toStdString());
            const auto media = keys::MediaList();
            // Turns the key's name back into its position in MediaList, the reverse of what
            // AppendRecord does. A real key that is no media key runs to the end of the list and
            // is refused.
            std::size_t position = 0;
            while (key && position < media.size() && media[position].key != *key)
                ++position;
            if (!value.isString() || !key || position == media.size())
                return Fail(valuePlace, "unknown media key");
            r.value = static_cast<uint32_t>(position);
        } else if (r.type == keys::KEY_FUNCTION) {
            const auto function = Integer(value, valuePlace, 0, keys::kFunctionCount - 1);
            if (!function)
                return false;
            r.value = static_cast<uint32_t>(*function);
        } else {
            const std::optional<std::u16string> text = Text(value, valuePlace, kMaxStringUnits);
            if (!text)
                return false;
            // The string goes straight into the store, while r.value keeps its base value.
            store.SetString(block * keys::kRecordsPerBlock + record, *text);
        }
    } else if (!valueField.empty() && !isText) {
        // A remap, macro, media or function record needs its value in one form or the other. A
        // program or text record may lack its string, as the writer omits empty ones.
        return Fail(place, "has no " + std::string(valueField));
    }
    // Shares the extra field with "extra", which is why giving both was refused above.
    if (object.contains("playCount")) {
        const auto count =
            Integer(object["playCount"], place + ".playCount", macros::kMinPlayCount, macros::kMaxPlayCount);
        if (!count)
            return false;
        r.extra = static_cast<uint16_t>(*count);
    }
    if (object.contains("extra")) {
        const auto extra = Integer(object["extra"], place + ".extra", 0, 0xFFFF);
        if (!extra)
            return false;
        r.extra = static_cast<uint16_t>(*extra);
    }
    // The loop holds pointers into r, so the two optional fields go through one check and are
    // stored in place.
    for (const auto& [name, field] : {std::pair{"mark", &r.mark}, std::pair{"reserved", &r.reserved}}) {
        if (!object.contains(QLatin1String(name)))
            continue;
        const auto number = Integer(object[QLatin1String(name)], place + "." + name, 0, UINT32_MAX);
        if (!number)
            return false;
        *field = static_cast<uint32_t>(*number);
    }
    // Reached after the last field has passed, so a rejected record leaves the base record in the
    // store.
    store.SetRecord(block, record, r);
    return true;
}

// Fills a macro the caller has just created; optional fields that are missing keep that record's
// defaults. The ids set is shared by the macros of one document, so a repeated id is caught at its
// second use.
bool Reader::ReadMacro(const QJsonValue& value, const std::string& place, std::set<uint16_t>& ids,
                       macros::MacroRecord& macro)
{
    if (!value.isObject())
        return Fail(place, "must be an object");
    const QJsonObject object = value.toObject();
    if (!OnlyFields(object, place, {"id", "name", "playCount", "actions"}))
        return false;
    if (!object.contains("id"))
        return Fail(place, "has no id");
    const auto id =
        Integer(object["id"], place + ".id", macros::kMinMacroId, macros::kMaxMacroId, kMacroIdRange);
    if (!id)
        return false;
    if (!ids.insert(static_cast<uint16_t>(*id)).second)
        return Fail(place + ".id", "another macro has id " + std::to_string(*id));
    macro.id = static_cast<uint16_t>(*id);
    if (object.contains("name")) {
        const std::optional<std::u16string> name =
            Text(object["name"], place + ".name", macros::kMaxNameChars);
        if (!name)
            return false;
        macros::SetMacroName(macro, *name);
    }
    if (object.contains("playCount")) {
        // Allows 0, unlike the playCount of a key, which starts at kMinPlayCount.
        const auto count = Integer(object["playCount"], place + ".playCount", 0, macros::kMaxPlayCount);
        if (!count)
            return false;
        macro.playCount = static_cast<uint8_t>(*count);
    }
    if (!object.contains("actions"))
        return true;
    if (!object["actions"].isArray())
        return Fail(place + ".actions", "must be an array");
    const QJsonArray actions = object["actions"].toArray();
    // Must stay ahead of the loop, which writes macro.actions[i] by index with no bound of its
    // own.
    if (static_cast<std::size_t>(actions.size()) > macros::kMaxActions)
        return Fail(place + ".actions", std::to_string(actions.size()) + " actions; a macro holds at most " +
                                            std::to_string(macros::kMaxActions));
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const std::string at = place + ".actions[" + std::to_string(i) + "]";
        if (!actions[i].isObject())
            return Fail(at, "must be an object");
        const QJsonObject action = actions[i].toObject();
        if (!OnlyFields(action, at, {"key", "direction", "delay"}))
            return false;
        macros::MacroAction& out = macro.actions[i];
        const std::optional<uint16_t> key = keys::KeyFromId(action["key"].toString().toStdString());
        if (!action["key"].isString() || !key)
            return Fail(at + ".key", action.contains("key") ? "unknown key" : "missing");
        out.key = *key;
        const QJsonValue direction = action["direction"];
        // Takes the two words or the plain number AppendMacro writes for other directions. A
        // missing direction is neither string nor number and ends in the error.
        if (direction.isString() && (direction.toString() == "press" || direction.toString() == "release")) {
            out.direction = direction.toString() == "press" ? macros::kPress : macros::kRelease;
        } else if (direction.isDouble()) {
            const auto number = Integer(direction, at + ".direction", 0, 0xFFFF);
            if (!number)
                return false;
            out.direction = static_cast<uint16_t>(*number);
        } else {
            return Fail(at + ".direction", "must be \"press\" or \"release\"");
        }
        // Optional on reading, though the writer gives it for each action.
        if (action.contains("delay")) {
            const auto delay = Integer(action["delay"], at + ".delay", 0, macros::kMaxDelayMs,
                                       "must be a whole number of milliseconds from 0 to " +
                                           std::to_string(macros::kMaxDelayMs));
            if (!delay)
                return false;
            out.delay = static_cast<uint32_t>(*delay);
        }
    }
    // Set once the last action has been read, so the count covers entries that were filled.
    macro.actionCount = static_cast<uint16_t>(actions.size());
    return true;
}

bool Reader::ReadMacros(const QJsonValue& value, ProfileStore& store)
{
    if (!value.isArray())
        return Fail("macros", "must be an array");
    const QJsonArray list = value.toArray();
    if (static_cast<std::size_t>(list.size()) > macros::kMaxMacros)
        return Fail("macros", std::to_string(list.size()) + " macros; a profile holds at most " +
                                  std::to_string(macros::kMaxMacros));
    std::set<uint16_t> ids;
    store.Macros().reserve(static_cast<std::size_t>(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Created in the store first and filled in place. The reference is used within this pass
        // alone, before another emplace_back could move the records.
        macros::MacroRecord& macro = store.Macros().emplace_back();
        if (!ReadMacro(list[i], "macros[" + std::to_string(i) + "]", ids, macro))
            return false;
    }
    return true;
}

// 1-based line and column of a byte offset.
std::string PlaceOfOffset(std::string_view text, std::size_t offset)
{
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

} // namespace

// Writes the fields in a fixed order. "macros" comes last and is written even when empty, so the
// parts before it can end in a comma without looking ahead.
std::string ExportProfileJson(const ProfileStore& store)
{
    std::string out = "{\n  \"format\": ";
    AppendEscaped(out, kProfileJsonFormat);
    out += ",\n  \"version\": " + std::to_string(kProfileJsonVersion) + ",\n  \"slots\": [";
    for (std::size_t block = 0; block < keys::kSlotCount; ++block) {
        out += block ? ",\n    " : "\n    ";
        AppendBlock(out, store, block, "    ");
    }
    out += "\n  ],\n";
    // Built apart because its name and comma may be written only when the block has something to
    // say. When it is left out, ImportProfileJson keeps the spare block of a new ProfileStore, so
    // that block has to start out blank.
    std::string spare;
    if (AppendBlock(spare, store, kSpareBlock, "  "))
        out += "  \"spare\": " + spare + ",\n";
    out += "  \"macros\": [";
    for (std::size_t i = 0; i < store.Macros().size(); ++i) {
        out += i ? ",\n" : "\n";
        AppendMacro(out, store.Macros()[i]);
    }
    out += store.Macros().empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

// Checks from the outside in: syntax, format, version, field names, then the contents. Each
// failure returns at once with error set and store not assigned.
ProfileJsonImport ImportProfileJson(std::string_view text)
{
    ProfileJsonImport result;
    Reader reader;
    QJsonParseError parseError;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // The parser's offset is a signed int; a negative one cast to size_t would become huge and
        // point to the end of the text.
        result.error = PlaceOfOffset(text, static_cast<std::size_t>(std::max(0, parseError.offset))) + ": " +
                       parseError.errorString().toStdString();
        return result;
    }
    if (!document.isObject()) {
        result.error = "document: must be a JSON object";
        return result;
    }
    const QJsonObject root = document.object();
    // Format and version first: a newer file is named as such, not by its new fields.
    if (root["format"].toString().toStdString() != kProfileJsonFormat) {
        result.error = std::string("format: must be \"") + std::string(kProfileJsonFormat) + "\"";
        return result;
    }
    const QJsonValue version = root["version"];
    // Compared as a double, so 1.5 is not rounded to a supported version. The message shows the
    // number or string that was found; other kinds of value are reported as missing.
    if (!version.isDouble() || version.toDouble() != kProfileJsonVersion) {
        const std::string found =
            version.isDouble()   ? "version " + QString::number(version.toDouble()).toStdString()
            : version.isString() ? "version \"" + version.toString().toStdString() + "\""
                                 : std::string("a missing version");
        result.error = "version: " + found + " is not supported (this program reads version " +
                       std::to_string(kProfileJsonVersion) + ")";
        return result;
    }
    if (!reader.OnlyFields(root, "", {"format", "version", "slots", "spare", "macros"})) {
        result.error = reader.error;
        return result;
    }
    ProfileStore store;
    const QJsonArray slotList = root["slots"].toArray();
    // toArray gives an empty array for other kinds of value, so testing the kind and the size
    // together covers both mistakes with one message.
    if (!root["slots"].isArray() || slotList.size() != static_cast<qsizetype>(keys::kSlotCount)) {
        result.error = "slots: must be an array of three slots";
        return result;
    }
    for (std::size_t block = 0; block < keys::kSlotCount; ++block) {
        if (!reader.ReadBlock(slotList[static_cast<qsizetype>(block)], "slots[" + std::to_string(block) + "]",
                              block, store)) {
            result.error = reader.error;
            return result;
        }
    }
    if (root.contains("spare") && !reader.ReadBlock(root["spare"], "spare", kSpareBlock, store)) {
        result.error = reader.error;
        return result;
    }
    if (root.contains("macros") && !reader.ReadMacros(root["macros"], store)) {
        result.error = reader.error;
        return result;
    }
    // The local store is moved out here, after the last check, so the caller cannot receive one
    // that was read halfway.
    result.store = std::move(store);
    return result;
}

} // namespace tarvelon::profiles
