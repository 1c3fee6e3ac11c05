// One rule for every message box whose answer acts on something: the box runs
// its own event loop, so the keyboard may leave or come back, the slot may
// change and the dialog that asked may close before the user answers. Whatever
// the answer would act on carries a ChangeCount that moves on at each such
// change; Ask gives the answer only when nothing it watches moved while the box
// was open, and no answer otherwise: the caller then does nothing at all.
#pragma once

#include "platform/Prompts.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

namespace tarvelon::session {

class ChangeCount
{
public:
    void Advance() { ++m_value; }
    uint64_t Value() const { return m_value; }

private:
    uint64_t m_value = 0;
};

// Shows a Yes/No question (No is the default button). nullopt when something
// watched changed while the box was open.
std::optional<platform::PromptAnswer> Ask(platform::Prompt& prompt, const std::string& text,
                                          std::initializer_list<const ChangeCount*> watched);

} // namespace tarvelon::session
