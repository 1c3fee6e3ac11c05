// Seams that let end-to-end tests run the real program without a person in
// front of it. Built only with TARVELON_TEST_HOOKS (debug and sanitizer
// builds); a release build always talks to the desktop.
#pragma once

#include <memory>

namespace tarvelon::platform {
class Prompt;
}

namespace tarvelon::app {

// The desktop's message boxes; in test builds with TARVELON_PROMPT_LOG set,
// a prompt that appends each text to that file and answers OK, and Yes/No
// boxes from TARVELON_PROMPT_ANSWERS ("yes,no,..."; No when none is left).
std::unique_ptr<platform::Prompt> MakePromptForThisRun();

// In test builds with TARVELON_OPEN_AT_START set, the window opens once the
// start is done even with no keyboard attached, as the tray's Open would; the
// start-up benchmark times that start. Always false in other builds.
bool OpenAtStartForThisRun();

} // namespace tarvelon::app
