// A seeded chaos run of the real program: random clicks on the controls of the
// window in front, random keys, Apply, and a virtual keyboard that leaves,
// comes back, slows down, refuses replies and raises its own events, most often
// while a box or an editor is open or an upload runs. The keyboard is slow at
// times (100 ms a report, as on a busy hub), so that lighting writes and
// uploads are still in flight when the cable goes, comes back within seconds
// and a box is closed soon after or late. The run fails when the program ends,
// when it leaves a test query unanswered for 5 s, when it counts no keyboard
// (or says none was found) while one is plugged in and no box is open, and
// when after a settled Apply the keyboard does not hold what the program's
// store file says.
//
//   TARVELON_CHAOS_SECONDS    length of the random phase (default 60)
//   TARVELON_CHAOS_SEED       where its random numbers start (default 1919)
//   TARVELON_CHAOS_SCENARIOS  scripted scenarios run first: all (default), none,
//                             or names separated by commas
#include "KeyboardFaultFixture.h"
#include "ids/UpdateDialogIds.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <deque>
#include <random>
#include <sstream>

namespace {

using namespace tarvelon::testing;
namespace ids = tarvelon::ids;
using Clock = std::chrono::steady_clock;

// The keyboard: 1 KB of macro memory, 80 % full of macros whose names no longer
// fit, so that every upload leaves the names out and says so in a box.
constexpr unsigned kCapacityUnits = 8;
constexpr unsigned kFillPercent = 80;

constexpr int kUpdateCancel = ids::ID_UPDATE_CANCEL;
constexpr int kEditorOsk = ids::composite::kOsk;
// Main window controls that end the program or leave for the desktop (help, web pages).
constexpr int kLeavingMainControls[] = {ids::ID_WEB_HIDDEN, ids::ID_HELP,  ids::ID_CLOSE,
                                        ids::ID_WEB_1,      ids::ID_WEB_2, ids::ID_WEB_3};

struct ChaosSettings
{
    std::chrono::seconds duration{60};
    uint64_t seed = 1919;
    std::string scenarios = "all";
};

ChaosSettings SettingsFromEnvironment()
{
    ChaosSettings settings;
    if (const char* v = std::getenv("TARVELON_CHAOS_SECONDS"); v && *v)
        settings.duration = std::chrono::seconds(std::strtoull(v, nullptr, 10));
    if (const char* v = std::getenv("TARVELON_CHAOS_SEED"); v && *v)
        settings.seed = std::strtoull(v, nullptr, 0);
    if (const char* v = std::getenv("TARVELON_CHAOS_SCENARIOS"))
        settings.scenarios = v;
    return settings;
}

QStringList Words(const char* text)
{
    return QString::fromUtf8(text).split(' ', Qt::SkipEmptyParts);
}

// --- scripted scenarios: the moments that matter, met on purpose --------------

enum class StepKind {
    MainClick,
    FrontClick,
    Keys,
    Keyboard,
    AwaitBox,
    AwaitEditor,
    AwaitManager,
    AwaitReports,
    Pause,
    StartAgain
};
constexpr const char* kStepNames[] = {"click in the main window",
                                      "click in front",
                                      "keys",
                                      "keyboard",
                                      "await box",
                                      "await editor",
                                      "await manager",
                                      "await reports",
                                      "pause",
                                      "start again"};

struct Step
{
    StepKind kind;
    int64_t value = 0;
    const char* text = "";
};

Step MainClick(int id)
{
    return {StepKind::MainClick, id};
}
Step FrontClick(int id)
{
    return {StepKind::FrontClick, id};
}
Step Type(const char* keys)
{
    return {StepKind::Keys, 0, keys};
}
Step Vkbd(const char* command)
{
    return {StepKind::Keyboard, 0, command};
}
Step AwaitBox(int64_t kind)
{
    return {StepKind::AwaitBox, kind};
}
Step AwaitEditor()
{
    return {StepKind::AwaitEditor};
}
Step AwaitManager()
{
    return {StepKind::AwaitManager};
}
// Until the keyboard logged this many reports since its log was cleared.
Step AwaitReports(int count)
{
    return {StepKind::AwaitReports, count};
}

// Waits this many milliseconds.
Step Pause(int ms)
{
    return {StepKind::Pause, ms};
}
// The user starts the program again to bring its window up.
Step StartAgain()
{
    return {StepKind::StartAgain};
}

struct Scenario
{
    const char* name;
    std::vector<Step> steps;
};

// One line a scenario; each ends with the settled Apply and the comparison.
const std::vector<Scenario>& Scenarios()
{
    static const std::vector<Scenario> scenarios = {
        {"question-after-removal",
         {MainClick(kMainMacroEdit), AwaitEditor(), FrontClick(kEditorMacroDelete), AwaitBox(kYesNoBox),
          Vkbd("unplug"), FrontClick(kBoxYes), Vkbd("plug")}},
        {"bank-event-under-upload-box",
         {MainClick(kMainDefault), AwaitBox(kYesNoBox), FrontClick(kBoxYes), AwaitBox(kOkBox),
          Vkbd("event bank"), Type("Return")}},
        {"removal-during-apply",
         {MainClick(kMainKeyA), AwaitEditor(), Type("b"), FrontClick(kDialogOk), Vkbd("latency-us 400000"),
          Vkbd("log --clear"), MainClick(kMainApply), AwaitReports(3), Vkbd("unplug"), Vkbd("latency-us 0"),
          Vkbd("plug")}},
        {"manager-ok-over-an-edit",
         {MainClick(kMainKeyA), AwaitEditor(), Type("b"), FrontClick(kDialogOk),
          MainClick(kMainProfileManager), AwaitManager(), FrontClick(kDialogOk)}},
        // A busy hub: the keyboard misses an Apply, comes back 2 s later, the
        // box that says the edit is kept is closed 5 s after that, and the
        // user starts the program again while the keyboard is still slow.
        {"slow-return-after-a-missed-apply",
         {MainClick(kMainKeyA), AwaitEditor(), Type("b"), FrontClick(kDialogOk), Vkbd("latency-us 100000"),
          Vkbd("log --clear"), MainClick(kMainApply), AwaitReports(4), Vkbd("unplug"), AwaitBox(kOkBox),
          Pause(2000), Vkbd("plug"), Pause(5000), Type("Return"), StartAgain()}},
        {"settings-event-during-upload",
         {Vkbd("latency-us 20000"), MainClick(kMainDefault), AwaitBox(kYesNoBox), FrontClick(kBoxYes),
          Vkbd("event settings"), AwaitBox(kOkBox), Vkbd("latency-us 0"), Type("Return")}},
    };
    return scenarios;
}

std::vector<std::string> Names(const std::string& list)
{
    std::vector<std::string> names;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        names.push_back(item);
    return names;
}

bool Selected(const std::string& list, const std::string& name)
{
    return list == "all" || std::ranges::count(Names(list), name) > 0;
}

// --- the random phase -------------------------------------------------------

// What the program shows at one moment.
struct Moment
{
    int64_t front = 0; // kQueryFront
    int64_t popup = 0;
    int64_t box = 0;
    int64_t editor = 0;
    int64_t manager = 0;
    int64_t busy = 0;

    // A box or an editor is open, or an upload runs: where faults hurt.
    bool Hot() const { return box != 0 || editor != 0 || manager != 0 || busy != 0; }
};

class ChaosDriver;

enum class Needs { Anything, Plugged, Unplugged };

struct ActionKind
{
    const char* name;
    int calm; // weight while nothing is open and no upload runs
    int hot;  // weight while a box or an editor is open or an upload runs
    Needs needs;
    void (ChaosDriver::*run)(const Moment&);
};

class ChaosE2E : public KeyboardFaultFixture
{
    friend class ChaosDriver;
};

// Drives the program and the keyboard at random and counts what it met. The
// first failure stops the run; Failure() says what happened.
class ChaosDriver
{
public:
    ChaosDriver(ChaosE2E& test, uint64_t seed) : m_test(test), m_random(seed) {}

    bool Stopped() const { return !m_failure.empty(); }
    const std::string& Failure() const { return m_failure; }

    std::chrono::seconds RoundLength() { return std::chrono::seconds(Uniform(10, 30)); }

    void RunScenario(const Scenario& scenario)
    {
        ++m_scenarios;
        for (std::size_t i = 0; i < scenario.steps.size() && !Stopped(); ++i) {
            if (!RunStep(scenario.steps[i])) {
                Note(std::string("scenario ") + scenario.name + ": step " + std::to_string(i + 1) +
                     " not met");
                return;
            }
        }
    }

    void RunRandomly(Clock::time_point until)
    {
        while (Clock::now() < until && !Stopped()) {
            const std::optional<Moment> moment = Observe();
            if (!moment)
                return;
            if (!moment->Hot())
                CheckCounted();
            const ActionKind& action = Pick(*moment);
            ++m_actions;
            (this->*action.run)(*moment);
            std::this_thread::sleep_for(std::chrono::milliseconds(Uniform(0, 80)));
        }
    }

    // Closes every box and dialog, brings the keyboard back, applies, and
    // compares the keyboard with the store file.
    void SettleAndCompare()
    {
        if (Stopped())
            return;
        ++m_runs;
        Note("settle");
        Keyboard("fault clear");
        Keyboard("latency-us 0");
        if (!m_plugged)
            Plug(Moment{});
        // A program may hold the attach while a box is open: boxes close as the keyboard comes back.
        if (!Until("the keyboard is back with every box and dialog closed",
                   [&] { return CloseFrontWindow() && Ask(kQueryKeyboardCount) == 1; }) ||
            !Until("the upload ends", [&] { return Ask(kQueryBusy) == 0; }) || !CloseEverything())
            return;
        if (Ask(kQueryApplyEnabled) == 1) {
            Note("apply (settled)");
            m_test.ClickMain(kMainApply);
            // Macros the keyboard cannot hold keep Apply on: the program said so in a box.
            Until("the settled Apply ends", [&] {
                if (Ask(kQueryMessageBox) == kOkBox)
                    m_test.ClickFront(kBoxOk);
                return Ask(kQueryBusy) == 0 && (Ask(kQueryApplyEnabled) == 0 || MacrosExceedTheKeyboard());
            });
            if (Stopped() || !CloseEverything())
                return;
        }
        if (MacrosExceedTheKeyboard()) {
            ++m_notCompared; // the program refuses to upload them, and says so
            Note("not compared: the store's macros do not fit the keyboard");
            return;
        }
        if (const std::string differences = m_test.StoreDiffersFromKeyboard(); !differences.empty())
            Fail("after a settled Apply the keyboard differs from the store:\n" + differences);
    }

    std::string Summary() const
    {
        std::ostringstream out;
        out << "chaos: runs " << m_runs << ", actions " << m_actions << ", unplugs " << m_unplugs
            << ", boxes met " << m_boxes << ", uploads interrupted " << m_interrupted << ", scenarios "
            << m_scenarios << ", not compared " << m_notCompared;
        return out.str();
    }

    std::string RecentActions() const
    {
        std::string text;
        for (const std::string& line : m_recent)
            text += "  " + line + "\n";
        return text;
    }

private:
    static const std::vector<ActionKind>& Actions()
    {
        static const std::vector<ActionKind> actions = {
            {"click", 45, 20, Needs::Anything, &ChaosDriver::ClickSomething},
            {"key", 15, 12, Needs::Anything, &ChaosDriver::PressKey},
            {"apply", 10, 2, Needs::Anything, &ChaosDriver::Apply},
            {"door", 8, 0, Needs::Anything, &ChaosDriver::OpenDoor},
            {"unplug", 2, 14, Needs::Plugged, &ChaosDriver::Unplug},
            {"plug", 6, 8, Needs::Unplugged, &ChaosDriver::Plug},
            {"event", 3, 14, Needs::Plugged, &ChaosDriver::RaiseEvent},
            {"fault", 2, 5, Needs::Plugged, &ChaosDriver::InjectFault},
            {"latency", 2, 2, Needs::Anything, &ChaosDriver::ChangeLatency},
            {"replug", 2, 8, Needs::Plugged, &ChaosDriver::Replug},
            {"linger", 0, 6, Needs::Anything, &ChaosDriver::Linger},
        };
        return actions;
    }

    int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    template <typename T, std::size_t N>
    const T& OneOf(const T (&items)[N])
    {
        return items[static_cast<std::size_t>(Uniform(0, static_cast<int>(N) - 1))];
    }

    const ActionKind& Pick(const Moment& moment)
    {
        std::vector<int> weights;
        for (const ActionKind& action : Actions()) {
            const bool usable =
                action.needs == Needs::Anything || (action.needs == Needs::Plugged) == m_plugged;
            weights.push_back(usable ? (moment.Hot() ? action.hot : action.calm) : 0);
        }
        std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
        return Actions()[pick(m_random)];
    }

    void Note(std::string line)
    {
        m_recent.push_back(std::move(line));
        if (m_recent.size() > 40)
            m_recent.pop_front();
    }

    void Fail(const std::string& why)
    {
        if (m_failure.empty())
            m_failure = why;
    }

    // A test query; a missing answer stops the run as a crash or a hang.
    std::optional<int64_t> Ask(int64_t what)
    {
        if (Stopped())
            return std::nullopt;
        const std::optional<int64_t> answer = m_test.Ask(what);
        if (!answer)
            Fail(m_test.Alive() ? Hang() : "the program ended: " + m_test.Ending());
        return answer;
    }

    // What a hang looks like: the threads' stacks, and whether it ends.
    std::string Hang()
    {
        const std::string stacks = m_test.ThreadStacks();
        const Clock::time_point start = Clock::now();
        const bool recovered = WaitFor([&] { return m_test.Ask(kQueryShown).has_value(); }, 60s, 500ms);
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
        return "the program left a test query unanswered for 5 s (a hang); " +
               (recovered ? "it answered again " + std::to_string(seconds) + " s later"
                          : std::string("it still did not answer 60 s later")) +
               (stacks.empty() ? "" : "\nits threads when it hung:\n" + stacks);
    }

    template <typename Pred>
    bool Until(const char* what, Pred pred, std::chrono::seconds limit = 60s)
    {
        if (WaitFor([&] { return Stopped() || pred(); }, limit, 50ms))
            return !Stopped();
        Fail(std::string("waited in vain: ") + what);
        return false;
    }

    std::optional<Moment> Observe()
    {
        Moment m;
        const std::pair<int64_t*, int64_t> fields[] = {{&m.front, kQueryFront},
                                                       {&m.popup, kQueryPopupOpen},
                                                       {&m.box, kQueryMessageBox},
                                                       {&m.editor, kQueryKeyEditorOpen},
                                                       {&m.manager, kQueryProfileManagerOpen},
                                                       {&m.busy, kQueryBusy}};
        for (const auto& [field, query] : fields) {
            const std::optional<int64_t> answer = Ask(query);
            if (!answer)
                return std::nullopt;
            *field = *answer;
        }
        if (m.box != 0 && !m_boxOpen)
            ++m_boxes;
        m_boxOpen = m.box != 0;
        return m;
    }

    static std::string Where(const Moment& m)
    {
        if (m.box != 0)
            return m.box == kYesNoBox ? " (question open)" : " (box open)";
        if (m.busy != 0)
            return " (upload running)";
        if (m.editor != 0)
            return " (key editor open)";
        if (m.manager != 0)
            return " (profile manager open)";
        return "";
    }

    void Keyboard(const char* command) { m_test.Ctl(Words(command)); }

    // --- actions ---

    void ClickSomething(const Moment& m)
    {
        if (m.front == 0) {
            if (m.popup != 0)
                return PressKey(m);
            return ShowWindow();
        }
        const int64_t count = Ask(kQueryFrontControlCount).value_or(0);
        for (int attempt = 0; attempt < 3 && count > 0; ++attempt) {
            const std::optional<FrontControl> control =
                m_test.FrontControlAt(Uniform(0, static_cast<int>(count) - 1));
            if (!control)
                return;
            const bool leaves = m.front == 1 ? std::ranges::find(kLeavingMainControls, control->id) !=
                                                   std::end(kLeavingMainControls)
                                             : m.editor != 0 && control->id == kEditorOsk;
            if (leaves)
                continue;
            Note("click " + std::to_string(control->id) + (m.front == 1 ? " in the main window" : "") +
                 Where(m));
            m_test.PointAt(*control, true);
            return FollowUpload();
        }
    }

    void PressKey(const Moment& m)
    {
        static const char* const kKeys[] = {"Return", "Escape", "space", "Tab",    "y",      "n",
                                            "b",      "x",      "Down",  "Up",     "Delete", "BackSpace",
                                            "ctrl+z", "ctrl+y", "1",     "Return", "Escape"};
        static const char* const kPopupKeys[] = {"Down", "Up", "Return", "Escape"};
        const char* key = m.popup != 0 ? OneOf(kPopupKeys) : OneOf(kKeys);
        Note(std::string("key ") + key + Where(m));
        m_test.KeysToFront({key});
        FollowUpload();
    }

    // A main window button behind which the boxes and editors wait.
    void OpenDoor(const Moment& m)
    {
        static const int kDoors[] = {kMainMacroEdit, kMainDefault, kMainProfileManager, kMainKeyA,
                                     kMainMacroEdit};
        if (m.front != 1)
            return ClickSomething(m);
        const int door = OneOf(kDoors);
        Note("click " + std::to_string(door) + " in the main window");
        m_test.ClickMain(door);
        FollowUpload();
    }

    // Apply on a slow keyboard, so that the upload lasts long enough to be met.
    void Apply(const Moment& m)
    {
        if (m.front != 1 || Ask(kQueryApplyEnabled) != 1)
            return ClickSomething(m);
        static const char* const kSlow[] = {"latency-us 20000", "latency-us 100000"};
        const char* slow = OneOf(kSlow);
        Note(std::string("apply on a slow keyboard, ") + slow + Where(m));
        Keyboard(slow);
        m_test.ClickMain(kMainApply);
        FollowUpload();
    }

    void Unplug(const Moment& m)
    {
        Note("unplug" + Where(m));
        Keyboard("unplug");
        m_plugged = false;
        ++m_unplugs;
        m_interrupted += m.busy != 0 ? 1 : 0;
    }

    void Plug(const Moment& m)
    {
        Note("plug" + Where(m));
        Keyboard("plug");
        m_plugged = true;
        m_pluggedAt = Clock::now();
    }

    // The cable out and back within seconds, the keyboard slow on its return
    // half the time: its attach is still reading when the next action comes.
    void Replug(const Moment& m)
    {
        const int away = Uniform(500, 3000);
        const bool slow = Uniform(0, 1) == 0;
        Note("replug after " + std::to_string(away) + " ms" + (slow ? ", slow" : "") + Where(m));
        Keyboard("unplug");
        m_plugged = false;
        ++m_unplugs;
        m_interrupted += m.busy != 0 ? 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(away));
        if (slow)
            Keyboard("latency-us 100000");
        Plug(m);
        if (slow) {
            // Awake after a moment, as a keyboard waking up on a busy hub is.
            std::this_thread::sleep_for(std::chrono::milliseconds(Uniform(200, 1500)));
            Keyboard("latency-us 1000");
        }
    }

    // A box left open a while before the next action (its answer comes late).
    void Linger(const Moment& m)
    {
        const int wait = Uniform(500, 10000);
        Note("wait " + std::to_string(wait) + " ms" + Where(m));
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    }

    // With a keyboard plugged in for a while and no box open, the program
    // counts it (an attach that reads on a slow keyboard included).
    void CheckCounted()
    {
        if (!m_plugged || Clock::now() - m_pluggedAt < kCountWithin || Stopped())
            return;
        const Clock::time_point start = Clock::now();
        while (!Stopped()) {
            const std::optional<int64_t> box = Ask(kQueryMessageBox);
            const std::optional<int64_t> count = Ask(kQueryKeyboardCount);
            if (!box || !count || *box != 0 || *count == 1)
                return;
            if (Clock::now() - start >= kCountWithin) {
                Fail("the keyboard has been plugged in for " +
                     std::to_string(
                         std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - m_pluggedAt)
                             .count()) +
                     " s and no box is open, but the program counts none");
                return;
            }
            std::this_thread::sleep_for(100ms);
        }
    }

    void RaiseEvent(const Moment& m)
    {
        static const char* const kEvents[] = {"event bank", "event settings", "event bank"};
        const char* event = OneOf(kEvents);
        Note(event + Where(m));
        Keyboard(event);
        m_interrupted += m.busy != 0 ? 1 : 0;
    }

    void InjectFault(const Moment& m)
    {
        static const char* const kFaults[] = {"fault drop 1",      "fault code 1", "fault status ff 1",
                                              "fault status fe 1", "fault drop 2", "fault late 1",
                                              "fault swap 1",      "fault stall 1"};
        const char* fault = OneOf(kFaults);
        Note(fault + Where(m));
        Keyboard(fault);
    }

    void ChangeLatency(const Moment& m)
    {
        static const char* const kLatencies[] = {"latency-us 0", "latency-us 1000", "latency-us 5000",
                                                 "latency-us 20000"};
        const char* latency = OneOf(kLatencies);
        Note(latency + Where(m));
        Keyboard(latency);
    }

    // A click or key that started an upload: a keyboard fault while it runs, half the time.
    void FollowUpload()
    {
        for (int poll = 0; poll < 8 && !Stopped(); ++poll) {
            if (Ask(kQueryBusy) == 1) {
                if (m_plugged && Uniform(0, 1) == 0)
                    (Uniform(0, 1) == 0 ? Unplug(Moment{.busy = 1}) : RaiseEvent(Moment{.busy = 1}));
                return;
            }
            std::this_thread::sleep_for(25ms);
        }
    }

    // The window comes up as when the user starts the program again.
    // A keyboard plugged in for a while is never "not found".
    void ShowWindow()
    {
        const bool pluggedAWhile = m_plugged && Clock::now() - m_pluggedAt >= 2s;
        Note("start again to show the window");
        QProcess* second = m_test.Start({});
        second->waitForFinished(20000);
        WaitFor([&] { return Stopped() || Ask(kQueryFront) != 0 || Ask(kQueryMessageBox) != 0; }, 10s);
        if (pluggedAWhile && m_plugged && m_test.BoxSays("MAIN_NO_DEVICE_PROMPT"))
            Fail("started again with the keyboard plugged in, the program said none was found");
    }

    // Answers the box, cancels the dialog or closes the popup in front; true when
    // the main window is in front with nothing over it.
    bool CloseFrontWindow()
    {
        const std::optional<Moment> m = Observe();
        if (!m)
            return false;
        if (m->box == 0)
            CheckCounted();
        if (m->popup != 0)
            m_test.XDoTool({"key", "Escape"});
        else if (m->box != 0)
            m_test.ClickFront(m->box == kYesNoBox ? kBoxNo : kBoxOk);
        else if (m->front == 2 && (m->editor != 0 || m->manager != 0))
            m_test.ClickFront(kDialogCancel);
        else if (m->front == 2 && !m_test.ClickFront(kUpdateCancel))
            m_test.KeysToFront({"Escape"});
        else if (m->front == 0)
            ShowWindow();
        else
            return true;
        std::this_thread::sleep_for(200ms);
        return false;
    }

    bool CloseEverything()
    {
        return Until("every box and dialog closes", [&] { return CloseFrontWindow(); });
    }

    bool MacrosExceedTheKeyboard()
    {
        const std::optional<tarvelon::profiles::ProfileStore> store =
            tarvelon::profiles::ReadStoreFile(m_test.StoreFile());
        return store &&
               tarvelon::macros::MacroPayloadSize(store->Macros()).withoutNames > kCapacityUnits * 128u;
    }

    bool RunStep(const Step& step)
    {
        Note(std::string("scenario: ") + kStepNames[static_cast<int>(step.kind)] + " " +
             (*step.text != 0 ? std::string(step.text) : std::to_string(step.value)));
        switch (step.kind) {
        case StepKind::MainClick:
            return m_test.ClickMain(static_cast<int>(step.value));
        case StepKind::FrontClick:
            return m_test.ClickFront(static_cast<int>(step.value));
        case StepKind::Keys:
            m_test.KeysToFront(Words(step.text));
            return true;
        case StepKind::Keyboard:
            Keyboard(step.text);
            if (std::string_view(step.text) == "unplug") {
                m_plugged = false;
                ++m_unplugs;
            } else if (std::string_view(step.text) == "plug") {
                m_plugged = true;
                m_pluggedAt = Clock::now();
            }
            return true;
        case StepKind::AwaitBox:
            return WaitFor([&] { return Stopped() || Ask(kQueryMessageBox) == step.value; }, 30s) &&
                   !Stopped();
        case StepKind::AwaitEditor:
            return WaitFor([&] { return Stopped() || Ask(kQueryKeyEditorOpen) == 1; }, 30s) && !Stopped();
        case StepKind::AwaitManager:
            return WaitFor([&] { return Stopped() || Ask(kQueryProfileManagerOpen) == 1; }, 30s) &&
                   !Stopped();
        case StepKind::AwaitReports:
            return WaitFor(
                [&] {
                    const std::string log = m_test.Ctl({"log"});
                    return std::count(log.begin(), log.end(), '\n') >= step.value;
                },
                60s, 5ms);
        case StepKind::Pause:
            std::this_thread::sleep_for(std::chrono::milliseconds(step.value));
            return true;
        case StepKind::StartAgain:
            ShowWindow();
            return true;
        }
        return false;
    }

    ChaosE2E& m_test;
    std::mt19937_64 m_random;
    std::string m_failure;
    std::deque<std::string> m_recent;
    // The longest a plugged-in keyboard may go uncounted with no box open: its
    // attach reads (100 ms a report) and the replies lost with the cable
    // (three attempts of 1 s each) included.
    static constexpr std::chrono::seconds kCountWithin{15};
    bool m_plugged = true;
    Clock::time_point m_pluggedAt = Clock::now();
    bool m_boxOpen = false;
    int m_runs = 0;
    int m_actions = 0;
    int m_unplugs = 0;
    int m_boxes = 0;
    int m_interrupted = 0;
    int m_scenarios = 0;
    int m_notCompared = 0;
};

TEST_F(ChaosE2E, ProgramSurvivesAndKeyboardMatchesItsStore)
{
    const ChaosSettings settings = SettingsFromEnvironment();
    std::printf("chaos: seed %" PRIu64 " (TARVELON_CHAOS_SEED repeats it), %lld s\n", settings.seed,
                static_cast<long long>(settings.duration.count()));
    for (const std::string& name : Names(settings.scenarios))
        if (name != "all" && name != "none" &&
            std::ranges::none_of(Scenarios(), [&](const Scenario& s) { return name == s.name; }))
            FAIL() << "no scenario is called " << name;

    ASSERT_TRUE(StartKeyboard({"--capacity", QString::number(kCapacityUnits), "--latency-us", "1000"}));
    ASSERT_NO_FATAL_FAILURE(
        LoadMacrosPlayedByGKeys(MacrosFilling(kCapacityUnits, kFillPercent, false), false));
    ASSERT_TRUE(StartProgram());

    ChaosDriver driver(*this, settings.seed);
    for (const Scenario& scenario : Scenarios()) {
        if (driver.Stopped())
            break;
        if (!Selected(settings.scenarios, scenario.name))
            continue;
        driver.RunScenario(scenario);
        driver.SettleAndCompare();
    }
    const Clock::time_point end = Clock::now() + settings.duration;
    while (!driver.Stopped() && Clock::now() < end) {
        driver.RunRandomly(std::min(end, Clock::now() + driver.RoundLength()));
        driver.SettleAndCompare();
    }
    std::printf("%s\n", driver.Summary().c_str());
    if (driver.Stopped())
        ADD_FAILURE() << driver.Failure() << "\nseed " << settings.seed << "; the last steps:\n"
                      << driver.RecentActions();
}

} // namespace
