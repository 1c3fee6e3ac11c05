#include "platform/Prompts.h"

#include <string_view>

namespace tarvelon::platform {

PromptAnswer ScriptedPrompt::Show(const std::string& text, const std::string& title, PromptButtons buttons,
                                  bool topMost)
{
    std::function<void(const std::string&)> whileOpen;
    {
        std::lock_guard guard(m_mutex);
        m_shown.push_back({text, title, buttons, topMost});
        // Copied under the lock, so the action can be replaced, even by itself, while the copy
        // runs.
        whileOpen = m_whileOpen;
    }
    // Outside the lock: what happens while a box is open may show another.
    if (whileOpen) {
        whileOpen(text);
    }
    // The answer is taken only after the action has run, so one queued by the action can still
    // serve this box. A box shown inside the action takes its answer first: with Yes then No
    // queued, the inner box gets Yes and the outer No.
    std::lock_guard guard(m_mutex);
    if (m_answers.empty()) {
        return buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::No;
    }
    const PromptAnswer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

void ScriptedPrompt::WhileOpen(std::function<void(const std::string& text)> action)
{
    std::lock_guard guard(m_mutex);
    m_whileOpen = std::move(action);
}

void ScriptedPrompt::QueueAnswer(PromptAnswer answer)
{
    std::lock_guard guard(m_mutex);
    m_answers.push_back(answer);
}

std::vector<ScriptedPrompt::Shown> ScriptedPrompt::ShownBoxes() const
{
    std::lock_guard guard(m_mutex);
    return m_shown;
}

std::vector<std::string> ScriptedPrompt::ShownTexts() const
{
    std::lock_guard guard(m_mutex);
    std::vector<std::string> texts;
    for (const Shown& shown : m_shown) {
        texts.push_back(shown.text);
    }
    return texts;
}

void ScriptedPrompt::Clear()
{
    // Answers and records go, but the WhileOpen action stays set.
    std::lock_guard guard(m_mutex);
    m_answers.clear();
    m_shown.clear();
}

namespace {

// Takes the oldest answer; the caller must hold the mutex that guards the queue. A queued nullopt
// is a scripted cancel and uses up one entry, while an empty queue gives the same result without
// changing anything.
std::optional<std::string> Next(std::deque<std::optional<std::string>>& queue)
{
    if (queue.empty()) {
        return std::nullopt;
    }
    auto answer = std::move(queue.front());
    queue.pop_front();
    return answer;
}

} // namespace

std::optional<std::string> ScriptedFileDialogs::OpenFile(const Options& options)
{
    std::lock_guard guard(m_mutex);
    // Recorded before the answer is looked up, so cancelled dialogs appear in the list as well.
    m_shown.push_back({Kind::Open, options});
    return Next(m_openAnswers);
}

std::optional<std::string> ScriptedFileDialogs::SaveFile(const Options& options)
{
    std::lock_guard guard(m_mutex);
    m_shown.push_back({Kind::Save, options});
    return Next(m_saveAnswers);
}

void ScriptedFileDialogs::QueueOpenAnswer(std::optional<std::string> answer)
{
    std::lock_guard guard(m_mutex);
    m_openAnswers.push_back(std::move(answer));
}

void ScriptedFileDialogs::QueueSaveAnswer(std::optional<std::string> answer)
{
    std::lock_guard guard(m_mutex);
    m_saveAnswers.push_back(std::move(answer));
}

std::vector<ScriptedFileDialogs::Shown> ScriptedFileDialogs::ShownDialogs() const
{
    std::lock_guard guard(m_mutex);
    return m_shown;
}

std::optional<uint32_t> ScriptedColorDialogs::PickColor(uint32_t initialRgb)
{
    std::lock_guard guard(m_mutex);
    m_initial.push_back(initialRgb);
    if (m_answers.empty()) {
        return std::nullopt;
    }
    const auto answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

void ScriptedColorDialogs::QueueAnswer(std::optional<uint32_t> answer)
{
    std::lock_guard guard(m_mutex);
    m_answers.push_back(answer);
}

std::vector<uint32_t> ScriptedColorDialogs::InitialColors() const
{
    std::lock_guard guard(m_mutex);
    return m_initial;
}

std::string MfcFilterToQt(const std::string& mfcFilter)
{
    std::vector<std::string_view> parts;
    std::string_view rest = mfcFilter;
    // Splits at each bar and keeps empty parts: "Text|*.txt||" becomes "Text", "*.txt" and "", and
    // that last part stops the pairing below.
    while (!rest.empty()) {
        const std::size_t bar = rest.find('|');
        parts.push_back(rest.substr(0, bar));
        rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
    }
    std::string out;
    // Pairs of description and patterns; an empty description ends the list ("||").
    for (std::size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2) {
        std::string patterns(parts[i + 1]);
        for (char& c : patterns) {
            c = c == ';' ? ' ' : c;
        }
        std::string entry(parts[i]);
        // Compared after the semicolons became spaces, so "Images|*.png;*.jpg||" gives "Images
        // (*.png *.jpg)".
        if (!entry.ends_with("(" + patterns + ")")) {
            entry += " (" + patterns + ")";
        }
        if (!out.empty()) {
            out += ";;";
        }
        out += entry;
    }
    return out;
}

} // namespace tarvelon::platform
