// The window in front, as the desktop reports it: which application it
// belongs to, and a notice each time another window comes to the front.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tarvelon::platform {

struct FocusedWindow
{
    enum class Kind {
        None,        // no window is active
        Own,         // a window of this process
        Desktop,     // the desktop itself (its background window)
        Application, // a window of another application
    };
    Kind kind = Kind::None;
    int pid = 0;                // 0 when the window does not name its process
    std::string executable;     // file name of /proc/<pid>/exe; empty when not ours to read
    std::string windowInstance; // the two parts of WM_CLASS; empty when missing
    std::string windowClass;
};

class FocusSource
{
public:
    virtual ~FocusSource() = default;
    // The window in front now. Reads the window's properties, so callers ask
    // once the focus has settled rather than for every notice.
    virtual FocusedWindow Current() = 0;
    // The windows of other applications the desktop lists now (for picking one by name).
    virtual std::vector<FocusedWindow> OpenWindows() = 0;
    // True where the source sees X11 programs only: XWayland's windows on a Wayland desktop
    // that tells no program about its native windows (a native one in front counts as none).
    virtual bool SeesX11ProgramsOnly() const { return false; }
    // Called on the source's thread (the UI thread) each time the active window changes.
    void SetListener(std::function<void()> listener) { m_listener = std::move(listener); }

protected:
    void NotifyChanged()
    {
        if (m_listener)
            m_listener();
    }

private:
    std::function<void()> m_listener;
};

// A focus source the test drives: it reports what it is told and notifies on demand.
class ScriptedFocusSource final : public FocusSource
{
public:
    FocusedWindow Current() override
    {
        ++reads;
        return window;
    }
    std::vector<FocusedWindow> OpenWindows() override { return open; }
    bool SeesX11ProgramsOnly() const override { return x11ProgramsOnly; }
    void MoveTo(FocusedWindow next)
    {
        window = std::move(next);
        NotifyChanged();
    }

    FocusedWindow window;
    std::vector<FocusedWindow> open;
    int reads = 0;
    bool x11ProgramsOnly = false;
};

} // namespace tarvelon::platform
