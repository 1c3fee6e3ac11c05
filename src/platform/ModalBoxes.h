// The program's own modal boxes and dialogs (message boxes, file and colour
// dialogs) each run an event loop of their own, so queued work runs while the
// user reads one. Work that would change what an open box is about (the
// keyboard leaving or coming back) asks whether a box is open and waits for
// the last one to close. UI thread only.
#pragma once

#include <functional>

namespace tarvelon::platform {

class ModalBoxes
{
public:
    // One box open for the life of the object.
    class Scope
    {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    // How many boxes are open now.
    static int Open();

    // Runs `closed` each time the last open box has closed. Returns a number
    // that Unwatch takes back.
    static int Watch(std::function<void()> closed);
    static void Unwatch(int watch);
};

} // namespace tarvelon::platform
