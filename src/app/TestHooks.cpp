#include "app/TestHooks.h"

#include "platform/Prompts.h"
#include "platform/QtPrompts.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

namespace tarvelon::app {

namespace {

#ifdef TARVELON_TEST_HOOKS
class LogFilePrompt : public platform::Prompt
{
public:
    explicit LogFilePrompt(std::string file) : m_file(std::move(file)) {}
    platform::PromptAnswer Show(const std::string& text, const std::string& /*title*/,
                                platform::PromptButtons buttons, bool /*topMost*/) override
    {
        std::lock_guard lock(m_mutex);
        std::ofstream out(m_file, std::ios::app);
        out << text << '\n';
        return buttons == platform::PromptButtons::Ok ? platform::PromptAnswer::Ok
                                                      : platform::PromptAnswer::No;
    }

private:
    std::string m_file;
    std::mutex m_mutex;
};
#endif

} // namespace

std::unique_ptr<platform::Prompt> MakePromptForThisRun()
{
#ifdef TARVELON_TEST_HOOKS
    if (const char* log = std::getenv("TARVELON_PROMPT_LOG"); log && *log)
        return std::make_unique<LogFilePrompt>(log);
#endif
    return std::make_unique<platform::QtPrompt>();
}

} // namespace tarvelon::app
