// tarvelonctl's keyboard and profile-format commands (slot, lighting, colour,
// export, import) as a script runs them, against a tarvelon-vkbd process.
#include "ToolRig.h"

#include <algorithm>

namespace tarvelon::profiles::test {
namespace {

// Drives the command line tool through Run and checks both sides of each command: its exit code
// and text, and what the virtual keyboard then holds, read with Dump. KeyboardWrites gives the
// writes since it was last called, so a bare call starts a fresh count before the step under test.
// Tests of refused input rely on this: they expect a count of 0 and unchanged dumps. Sample data
// is put on the keyboard with the restore command before the import and export tests compare
// against it.
constexpr int kExitUsage = 1;

using ControlTool = ToolEndToEnd;

TEST_F(ControlTool, LightingSetChangesExactlyTheNamedBytes)
{
    // The dump holds three records of 42 bytes, one for each slot, so slot 1 starts at byte 42 and
    // slot 2 at byte 84.
    const std::vector<uint8_t> before = Dump({"params"});
    ASSERT_GE(before.size(), 42u * 3);
    KeyboardWrites();
    const Outcome set = Run({"tarvelonctl", "lighting", "set", "mode=3", "brightness=1"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    const std::vector<uint8_t> after = Dump({"params"});
    ASSERT_EQ(after.size(), before.size());
    // Collects the index of each differing byte, so the comparison below also proves that the rest
    // stayed the same. It needs a starting mode other than 3 and a starting brightness other than
    // 1, or an index would be absent from the list.
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] != after[i])
            changed.push_back(i);
    }
    EXPECT_EQ(changed, (std::vector<std::size_t>{0, 1})) << "bytes 0 and 1 of the active slot's record";
    EXPECT_EQ(after[0], 3);
    EXPECT_EQ(after[1], 1);

    const Outcome shown = Run({"tarvelonctl", "lighting", "--json"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.out.find("\"mode\": 3"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("\"brightness\": 1"), std::string::npos) << shown.out;

    // Drops the writes of the successful set above, so that the count after the loop covers the
    // refused commands alone.
    KeyboardWrites();
    // Two values out of range and a field this command does not take. They name slot 2 while the
    // change above went to slot 0, and the whole dump is compared afterwards, so a stray write to
    // either slot would show.
    for (const char* refused : {"mode=99", "brightness=9", "colour=#ffffff"}) {
        const Outcome outcome = Run({"tarvelonctl", "lighting", "set", "--slot", "2", refused});
        EXPECT_EQ(outcome.exitCode, kExitUsage) << refused;
        EXPECT_NE(outcome.err.find("nothing was written"), std::string::npos) << outcome.err;
    }
    EXPECT_EQ(KeyboardWrites(), 0u);
    EXPECT_EQ(Dump({"params"}), after);
}

TEST_F(ControlTool, LightsSuspendAndResumeWithoutTheProgram)
{
    const auto brightness = [&] {
        const std::vector<uint8_t> params = Dump({"params"});
        // Brightness is byte 1 of a 42-byte record: 1, 42 + 1 = 43 and 84 + 1 = 85. Using at()
        // makes a short dump throw instead of reading past its end.
        return std::vector<uint8_t>{params.at(1), params.at(43), params.at(85)};
    };
    // Gives slot 1 a value of its own, so that resume has to bring back a value per slot and not
    // one for the whole keyboard.
    ASSERT_EQ(Run({"tarvelonctl", "lighting", "set", "--slot", "1", "brightness=3"}).exitCode, 0);
    const Outcome suspended = Run({"tarvelonctl", "lights", "suspend"});
    ASSERT_EQ(suspended.exitCode, 0) << suspended.err;
    EXPECT_EQ(brightness(), (std::vector<uint8_t>{1, 1, 1}));
    // While suspended the keyboard holds 1 for this slot, but the command must report the user's
    // 3.
    const Outcome shown = Run({"tarvelonctl", "lighting", "--json", "--slot", "1"});
    EXPECT_NE(shown.out.find("\"brightness\": 3"), std::string::npos)
        << "the user's, not the dim: " << shown.out;
    const Outcome resumed = Run({"tarvelonctl", "lights", "resume"});
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    // Slots 0 and 2 return to the 4 they had before, slot 1 to the 3 set above.
    EXPECT_EQ(brightness(), (std::vector<uint8_t>{4, 3, 4}));

    // This chooses what a suspend does: the next one takes the brightness to 0, where the first
    // took it to 1. Resume gives the same values after either.
    ASSERT_EQ(Run({"tarvelonctl", "lights", "off"}).exitCode, 0);
    EXPECT_EQ(Run({"tarvelonctl", "lights"}).out, "lock\toff\n");
    ASSERT_EQ(Run({"tarvelonctl", "lights", "suspend"}).exitCode, 0);
    EXPECT_EQ(brightness(), (std::vector<uint8_t>{0, 0, 0}));
    ASSERT_EQ(Run({"tarvelonctl", "lights", "resume"}).exitCode, 0);
    EXPECT_EQ(brightness(), (std::vector<uint8_t>{4, 3, 4}));
    for (const char* bad : {"bright", "sleep"})
        EXPECT_EQ(Run({"tarvelonctl", "lights", bad}).exitCode, kExitUsage) << bad;
    ASSERT_EQ(Run({"tarvelonctl", "lights", "dim"}).exitCode, 0);
}

TEST_F(ControlTool, SlotSetsAndReadsBackTheActiveSlot)
{
    // Ends on slot 2 because the info check below expects it. The refused values in between must
    // therefore leave the slot alone.
    for (const int slot : {2, 0, 1, 2}) {
        const Outcome set = Run({"tarvelonctl", "slot", std::to_string(slot)});
        ASSERT_EQ(set.exitCode, 0) << set.err;
        EXPECT_EQ(set.out, "Active slot: " + std::to_string(slot) + "\n");
        const Outcome read = Run({"tarvelonctl", "slot", "--json"});
        ASSERT_EQ(read.exitCode, 0) << read.err;
        // Compared as a whole line, so this compact form without a space after the colon is part
        // of what scripts can rely on; info prints the field with a space.
        EXPECT_EQ(read.out, "{\"activeSlot\":" + std::to_string(slot) + "}\n");
        EXPECT_EQ(Dump({"info"}).at(10), slot) << "the keyboard's own active slot byte";
    }
    // One past the last slot, one before the first, and no number.
    for (const char* bad : {"3", "-1", "x"})
        EXPECT_EQ(Run({"tarvelonctl", "slot", bad}).exitCode, kExitUsage) << bad;
    // info --json tells the same slot, with the keyboard's other facts.
    const Outcome info = Run({"tarvelonctl", "info", "--json"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    for (const char* field :
         {"\"activeSlot\": 2", "\"firmwareVersion\":", "\"macroCapacity\":", "\"modes\": ["})
        EXPECT_NE(info.out.find(field), std::string::npos) << field << " in " << info.out;
}

TEST_F(ControlTool, ExportThenImportLeavesKeyMapsAndMacrosUnchanged)
{
    WriteBytes(FileIn("in.fwc"), SampleBackup());
    ASSERT_EQ(Run({"tarvelonctl", "restore", FileIn("in.fwc").string()}).exitCode, 0);
    const std::vector<std::vector<std::string>> areas{
        {"keymap", "0"}, {"keymap", "1"}, {"keymap", "2"}, {"macros"}};
    // Read after the restore and before the export, as the state the import has to reproduce.
    std::vector<std::vector<uint8_t>> before;
    for (const auto& area : areas)
        before.push_back(Dump(area));

    const Outcome exported = Run({"tarvelonctl", "export", FileIn("profile.json").string()});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    const std::string json = ReadText(FileIn("profile.json"));
    EXPECT_NE(json.find("\"A\": {\"action\": \"remap\", \"key\": \"B\"}"), std::string::npos) << json;
    EXPECT_NE(json.find("\"name\": \"Hello\""), std::string::npos) << json;

    // Starts a new count, so the restore's own writes do not mix with those of the import.
    KeyboardWrites();
    const Outcome imported = Run({"tarvelonctl", "import", FileIn("profile.json").string()});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    // Nine writes for each of the three key maps and one for the macros: 28.
    EXPECT_EQ(KeyboardWrites(), 3u * 9u + 1u) << "the import uploads as a restore does";
    for (std::size_t i = 0; i < areas.size(); ++i)
        EXPECT_EQ(Dump(areas[i]), before[i]) << areas[i][0];

    // The backup file gives the same document as the keyboard it was restored to.
    const Outcome fromFile = Run({"tarvelonctl", "export", "-", "--from", FileIn("in.fwc").string()});
    // With a dash as the target the document goes to standard output, which is why it is searched
    // in out and not in a file.
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
    EXPECT_NE(fromFile.out.find("\"A\": {\"action\": \"remap\", \"key\": \"B\"}"), std::string::npos);
}

struct RefusedFile
{
    const char* name;
    std::string document;
    // The text expected right after the path and a colon in the error output; it may be just the
    // start of the message.
    std::string place;
};

// Puts the given keys into slot 1 between two empty slots, so an error in them must be reported
// under slots[1]. A place that ignored the slot index would not match.
std::string Document(const std::string& slot1Keys, const std::string& macros = "", int version = 1)
{
    return R"({"format": "tarvelon-profile", "version": )" + std::to_string(version) +
           R"(, "slots": [{}, {"keys": {)" + slot1Keys + R"(}}, {}], "macros": [)" + macros + "]}";
}

// Gives the last action lastDelay and the others 0. Actions(3, 40001) has delays 0, 0 and 40001,
// so the error must point at actions[2].
std::string Actions(std::size_t count, uint32_t lastDelay)
{
    std::string list;
    for (std::size_t a = 0; a < count; ++a)
        list += std::string(a ? ", " : "") + R"({"key": "A", "direction": "press", "delay": )" +
                std::to_string(a + 1 == count ? lastDelay : 0) + "}";
    return R"({"id": 1, "actions": [)" + list + "]}";
}

TEST_F(ControlTool, InvalidJsonFilesAreRefusedWithThePlaceAndWriteNothing)
{
    std::string hundredAndOne;
    // The last id is held at 100: ids run 1 to 100 and then 100 again. No id is out of range, so
    // the refusal has to be about the number of macros.
    for (int id = 1; id <= 101; ++id)
        hundredAndOne +=
            (id > 1 ? ", " : "") + std::string(R"({"id": )") + std::to_string(std::min(id, 100)) + "}";
    const std::vector<RefusedFile> files{
        {"syntax error", "{\"format\": \"tarvelon-profile\",\n \"version\": 1 \"slots\": []}",
         "line 2, column"},
        {"unknown key name", Document(R"("F13": {"action": "disabled"})"), "slots[1].keys.F13: unknown key"},
        {"unknown field", Document(R"("A": {"action": "disabled", "colour": 1})"),
         "slots[1].keys.A.colour: unknown field"},
        {"macro id out of range", Document("", R"({"id": 101})"), "macros[0].id: macro id out of range"},
        {"101 macros", Document("", hundredAndOne), "macros: 101 macros"},
        {"2001 actions", Document("", Actions(2001, 0)), "macros[0].actions: 2001 actions"},
        {"delay over 40000 ms", Document("", Actions(3, 40001)), "macros[0].actions[2].delay:"},
        {"wrong version", Document("", "", 2), "version: version 2 is not supported"},
    };
    // Fills the keyboard first, so that an import that cleared a key map or the macros would be
    // noticed.
    WriteBytes(FileIn("in.fwc"), SampleBackup());
    ASSERT_EQ(Run({"tarvelonctl", "restore", FileIn("in.fwc").string()}).exitCode, 0);
    const std::vector<uint8_t> keyMap = Dump({"keymap", "1"});
    const std::vector<uint8_t> macros = Dump({"macros"});
    KeyboardWrites();
    for (const RefusedFile& file : files) {
        const fs::path path = FileIn("bad.json");
        WriteBytes(path, std::vector<uint8_t>(file.document.begin(), file.document.end()));
        const Outcome outcome = Run({"tarvelonctl", "import", path.string()});
        // A bad file has an exit code of its own, apart from the one for wrong arguments.
        EXPECT_EQ(outcome.exitCode, kExitFile) << file.name;
        EXPECT_NE(outcome.err.find(path.string() + ": " + file.place), std::string::npos)
            << file.name << ": " << outcome.err;
        EXPECT_NE(outcome.err.find("nothing was written"), std::string::npos) << outcome.err;
    }
    // One count covers the whole loop, so a write by a single refused file is enough to fail.
    EXPECT_EQ(KeyboardWrites(), 0u);
    EXPECT_EQ(Dump({"keymap", "1"}), keyMap);
    EXPECT_EQ(Dump({"macros"}), macros);
}

TEST_F(ControlTool, ColourPaintsKeysThatHaveAColourPosition)
{
    struct Case
    {
        std::vector<std::string> args;
        int exitCode;
        // Number of colour commands expected in the keyboard's log. Zero goes with success when
        // the painted slot is not the active one.
        std::size_t colourWrites;
    };
    const Case cases[] = {
        {{"colour", "A", "#102030"}, 0, 1},
        {{"colour", "fn", "#405060", "--mode", "2"}, 0, 1},
        {{"colour", "A", "#102030", "--slot", "1"}, 0, 0}, // not the active slot: the file only
        {{"colour", "RWIN", "#102030"}, kExitUsage, 0},    // no colour position
        {{"colour", "G6", "#102030"}, kExitUsage, 0},
        {{"colour", "F13", "#102030"}, kExitUsage, 0},
        {{"colour", "A", "red"}, kExitUsage, 0},
    };
    for (const Case& c : cases) {
        // Empties the log, so that the count below belongs to this case alone.
        Run({"tarvelon-vkbd", "ctl", "--socket", m_socket.string(), "log", "--clear"});
        std::vector<std::string> args{"tarvelonctl"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.args[1] << ": " << outcome.err;
        const Outcome log = Run({"tarvelon-vkbd", "ctl", "--socket", m_socket.string(), "log", "--clear"});
        // Counts the log entries by searching the text for the command number, going on one
        // character after each hit.
        std::size_t writes = 0;
        for (std::size_t at = log.out.find("cmd=11"); at != std::string::npos;
             at = log.out.find("cmd=11", at + 1))
            ++writes;
        EXPECT_EQ(writes, c.colourWrites) << c.args[1];
    }
    // A has colour position 61, three bytes to a position, so its colour is at bytes 183 to 185.
    // Painted without a mode, it lands in bank 0.
    const std::vector<uint8_t> bank0 = Dump({"colours", "0"});
    EXPECT_EQ(std::vector<uint8_t>(bank0.begin() + 61 * 3, bank0.begin() + 62 * 3),
              (std::vector<uint8_t>{0x10, 0x20, 0x30}));
    // The mode argument selects the bank: fn, at position 105, is found in bank 2 at bytes 315 to
    // 317.
    const std::vector<uint8_t> bank2 = Dump({"colours", "2"});
    EXPECT_EQ(std::vector<uint8_t>(bank2.begin() + 105 * 3, bank2.begin() + 106 * 3),
              (std::vector<uint8_t>{0x40, 0x50, 0x60}));
}

} // namespace
} // namespace tarvelon::profiles::test
