// A slot's lighting record as words a person reads and writes: the decoded
// record ("mode 10, brightness 3, ...") and a change given as name=value words
// (mode=3 brightness=1), turned into the record fields the lighting panel's
// handlers would write for the same choices.
#pragma once

#include "lighting/LightingRecord.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelon::lighting {

// What a change asks for; each field is optional.
struct LightingChange
{
    std::optional<int> mode;        // a code of the keyboard's mode list
    std::optional<int> brightness;  // 0-4
    std::optional<int> speed;       // 0-4 as the record keeps it (0 fastest, at the slider's right end)
    std::optional<int> direction;   // 0 ("in") or 255 ("out")
    std::optional<uint32_t> colour; // red | green << 8 | blue << 16
    std::optional<bool> multicolour;
    std::optional<int> reportRate; // 0-3
};

struct ParsedLightingChange
{
    std::optional<LightingChange> change;
    std::string error; // why the words were refused
};

// Parses "name=value" words: mode=N, brightness=0-4, speed=0-4,
// direction=in|out|0|255, colour=#rrggbb (also color=), multicolour=on|off,
// report-rate=0-3. An unknown name, a name given twice, a value out of range
// or no word at all is refused.
ParsedLightingChange ParseLightingChange(std::span<const std::string_view> words);

// One record field to write (offset in the record and its bytes).
struct PlannedField
{
    uint16_t offset = 0;
    std::vector<uint8_t> bytes;
};

struct LightingPlan
{
    std::vector<PlannedField> fields; // in write order; empty when refused
    std::string error;                // why the change was refused
};

// The fields the change writes, as the panel would: a mode writes byte 0 and,
// where the mode table says so, byte 3 (an explicit direction then wins); a
// colour clears the multicolour byte and writes red, green, blue; multicolour
// writes its byte. A mode the keyboard does not list or the program does not
// know, and a colour or multicolour for a mode without colour controls (only
// 10, 15 and 16 have them; mode 5 keeps colour indexes in those bytes), are
// refused. `record` is the slot's record as the keyboard holds it now.
LightingPlan PlanLightingChange(const LightingChange& change, const ModeList& modes, const Record& record);

// Writes the plan into slot's record in one begin/end pair. LINK_OK, or the
// first failing result.
int WriteLightingPlan(device::DeviceLink& link, int slot, const LightingPlan& plan);

struct LightingSetResult
{
    std::string refused; // why nothing was written; empty when the change was sent
    int written = 0;     // the write's link result when it was sent
};
// The whole of "lighting set": reads the mode list and the slot's record,
// plans the change and, unless refused, writes it in one begin/end pair.
// A keyboard whose information block cannot be read refuses with that reason
// and written = LINK_NO_REPLY.
LightingSetResult SetLighting(device::DeviceLink& link, int slot, const LightingChange& change);

// The record decoded for display.
struct LightingView
{
    int mode = 0;       // the mode list entry it stands for (6 and 7 by direction)
    int storedMode = 0; // byte 0
    bool listed = false;
    int brightness = 0;
    int speed = 0;
    int direction = 0;
    bool multicolour = false;
    uint32_t colour = 0;
    std::string staticColour;              // mode 3's colour list entry
    std::vector<std::string> lightColours; // mode 5's six colour list entries
    std::string colourChoice;              // mode 17: red, yellow, green or blue
    int reportRate = 0;
    int userLightMode = 0;
};
LightingView ViewOfRecord(const Record& record, const ModeList& modes);

// "#rrggbb" of a colour; ParseColour takes "#rrggbb" or "rrggbb".
std::string ColourText(uint32_t colour);
std::optional<uint32_t> ParseColour(std::string_view text);

} // namespace tarvelon::lighting
