// The Qt Widgets implementations of prompts and dialogs (tarvelon_platform_widgets).
#pragma once

#include "platform/Prompts.h"

#include <QPointer>
#include <QWidget>

namespace tarvelon::platform {

// QMessageBox; No is the default button of a Yes/No box. Callable from any thread: a worker's
// call runs on the GUI thread and blocks until the box is answered. Texts are shown as plain
// text, never as markup. Without a QApplication it answers Ok / No at once.
class QtPrompt : public Prompt
{
public:
    explicit QtPrompt(QWidget* parent = nullptr) : m_parent(parent) {}
    PromptAnswer Show(const std::string& text, const std::string& title, PromptButtons buttons,
                      bool topMost = false) override;

private:
    PromptAnswer ShowOnGuiThread(const std::string& text, const std::string& title, PromptButtons buttons,
                                 bool topMost);
    QPointer<QWidget> m_parent;
};

// QFileDialog with the MFC filter converted to Qt's; GUI thread only.
class QtFileDialogs : public FileDialogs
{
public:
    explicit QtFileDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    // The window the dialogs open over.
    void SetParent(QWidget* parent) { m_parent = parent; }
    std::optional<std::string> OpenFile(const Options& options) override;
    std::optional<std::string> SaveFile(const Options& options) override;

private:
    QPointer<QWidget> m_parent;
};

// QColorDialog; GUI thread only.
class QtColorDialogs : public ColorDialogs
{
public:
    explicit QtColorDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    // The window the dialog opens over.
    void SetParent(QWidget* parent) { m_parent = parent; }
    std::optional<uint32_t> PickColor(uint32_t initialRgb) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace tarvelon::platform
