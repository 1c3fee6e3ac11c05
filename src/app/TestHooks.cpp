/*
 * Decides for one run who answers message boxes and whether the window opens by itself at start.
 * With TARVELON_TEST_HOOKS defined, environment variables can replace the desktop prompt with a
 * scripted one that logs to a file; without it, both functions shrink to fixed results. The
 * functions share no state, and each reads the environment at the moment it is called.
 */
#include "app/TestHooks.h"

#include "platform/Prompts.h"
#include "platform/QtPrompts.h"

#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>

namespace tarvelon::app {

namespace {

#ifdef TARVELON_TEST_HOOKS
// Logs every box and answers OK boxes with OK and Yes/No boxes from the
// comma-separated answers ("yes", "no") in order, No once they run out.
class LogFilePrompt : public platform::Prompt
{
public:
    LogFilePrompt(std::string file, std::string_view answers) : m_file(std::move(file))
    {
        // For "yes,no" the first pass pushes Yes and leaves "no"; the second finds no comma,
        // pushes No and empties the view, which ends the loop. Only an exact "yes" counts as Yes.
        while (!answers.empty()) {
            const std::size_t comma = answers.find(',');
            m_answers.push_back(answers.substr(0, comma) == "yes" ? platform::PromptAnswer::Yes
                                                                  : platform::PromptAnswer::No);
            answers = comma == std::string_view::npos ? std::string_view() : answers.substr(comma + 1);
        }
    }
    platform::PromptAnswer Show(const std::string& text, const std::string& /*title*/,
                                platform::PromptButtons buttons, bool /*topMost*/) override
    {
        // One lock covers the log and the queue, so logged texts and used answers stay in the same
        // order across threads.
        std::lock_guard lock(m_mutex);
        std::ofstream out(m_file, std::ios::app);
        out << text << '\n';
        // Returns before the queue is touched: an OK box uses up no answer.
        if (buttons == platform::PromptButtons::Ok)
            return platform::PromptAnswer::Ok;
        if (m_answers.empty())
            return platform::PromptAnswer::No;
        const platform::PromptAnswer answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }

private:
    std::string m_file;
    std::deque<platform::PromptAnswer> m_answers;
    std::mutex m_mutex;
};
#endif

} // namespace

std::unique_ptr<platform::Prompt> MakePromptForThisRun()
{
#ifdef TARVELON_TEST_HOOKS
    // A variable that is set but empty counts as not set.
    if (const char* log = std::getenv("TARVELON_PROMPT_LOG"); log && *log)
        return std::make_unique<LogFilePrompt>(
            log, std::getenv("TARVELON_PROMPT_ANSWERS") ? std::getenv("TARVELON_PROMPT_ANSWERS") : "");
#endif
    return std::make_unique<platform::QtPrompt>();
}

bool OpenAtStartForThisRun()
{
#ifdef TARVELON_TEST_HOOKS
    const char* open = std::getenv("TARVELON_OPEN_AT_START");
    return open && *open;
#else
    return false;
#endif
}

} // namespace tarvelon::app
