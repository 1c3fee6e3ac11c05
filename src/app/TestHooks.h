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

} // namespace tarvelon::app
