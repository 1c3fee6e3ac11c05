// Message boxes, file dialogs and the colour dialog as interfaces: the Qt implementations live in
// QtPrompts.h (tarvelon_platform_widgets); the scripted doubles here answer and record in tests.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarvelon::platform {

enum class PromptButtons { Ok, YesNoDefaultNo };
enum class PromptAnswer { Ok, Yes, No };

class Prompt
{
public:
    virtual ~Prompt() = default;
    // Shows text and waits for the user's answer: Ok for PromptButtons::Ok, Yes or No otherwise
    // (No when the box is closed without a choice).
    virtual PromptAnswer Show(const std::string& text, const std::string& title, PromptButtons buttons,
                              bool topMost = false) = 0;
};

// Answers from a queue (when empty: Ok for an OK box, No for a Yes/No box) and records every box.
// Safe from any thread.
class ScriptedPrompt : public Prompt
{
public:
    struct Shown
    {
        std::string text;
        std::string title;
        PromptButtons buttons;
        bool topMost;
    };

    PromptAnswer Show(const std::string& text, const std::string& title, PromptButtons buttons,
                      bool topMost = false) override;
    void QueueAnswer(PromptAnswer answer);
    // Runs `action` while each box is open, before it is answered: what a real
    // box's event loop would run meanwhile (the keyboard leaving, an event).
    void WhileOpen(std::function<void(const std::string& text)> action);
    std::vector<Shown> ShownBoxes() const;
    std::vector<std::string> ShownTexts() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::deque<PromptAnswer> m_answers;
    std::vector<Shown> m_shown;
    std::function<void(const std::string&)> m_whileOpen;
};

class FileDialogs
{
public:
    struct Options
    {
        std::string filter;           // MFC form: "Description|patterns|...||"
        std::string defaultExtension; // appended (after '.') to a saved name that has none
        std::string initialFile;
        std::string initialFolder;
        bool askOverwrite = false;
    };
    virtual ~FileDialogs() = default;
    // The chosen file's full path; nullopt when cancelled.
    virtual std::optional<std::string> OpenFile(const Options&) = 0;
    virtual std::optional<std::string> SaveFile(const Options&) = 0;
};

// Answers from two queues (when empty: cancelled) and records the options of every dialog.
class ScriptedFileDialogs : public FileDialogs
{
public:
    enum class Kind { Open, Save };
    struct Shown
    {
        Kind kind;
        Options options;
    };

    std::optional<std::string> OpenFile(const Options& options) override;
    std::optional<std::string> SaveFile(const Options& options) override;
    void QueueOpenAnswer(std::optional<std::string> answer);
    void QueueSaveAnswer(std::optional<std::string> answer);
    std::vector<Shown> ShownDialogs() const;

private:
    mutable std::mutex m_mutex;
    std::deque<std::optional<std::string>> m_openAnswers;
    std::deque<std::optional<std::string>> m_saveAnswers;
    std::vector<Shown> m_shown;
};

class ColorDialogs
{
public:
    virtual ~ColorDialogs() = default;
    // Colours are 0x00BBGGRR (red in the low byte). nullopt when cancelled.
    virtual std::optional<uint32_t> PickColor(uint32_t initialRgb) = 0;
};

// Answers from a queue (when empty: cancelled) and records the initial colour of every dialog.
class ScriptedColorDialogs : public ColorDialogs
{
public:
    std::optional<uint32_t> PickColor(uint32_t initialRgb) override;
    void QueueAnswer(std::optional<uint32_t> answer);
    std::vector<uint32_t> InitialColors() const;

private:
    mutable std::mutex m_mutex;
    std::deque<std::optional<uint32_t>> m_answers;
    std::vector<uint32_t> m_initial;
};

// Converts an MFC file filter ("Backup (*.fwc)|*.fwc|All (*.*)|*.*||") to Qt's form
// ("Backup (*.fwc);;All (*.*)"). A description already ending in its patterns is kept as it is;
// otherwise the patterns are appended in parentheses. ';' between patterns becomes a space.
std::string MfcFilterToQt(const std::string& mfcFilter);

} // namespace tarvelon::platform
