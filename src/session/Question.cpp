/*
 * Notes each watched counter's value, shows the box, then compares the counters again before
 * letting the answer through.
 */
#include "session/Question.h"

#include <algorithm>
#include <vector>

namespace tarvelon::session {

std::optional<platform::PromptAnswer> Ask(platform::Prompt& prompt, const std::string& text,
                                          std::initializer_list<const ChangeCount*> watched)
{
    std::vector<uint64_t> before;
    before.reserve(watched.size());
    for (const ChangeCount* count : watched)
        before.push_back(count->Value());
    const platform::PromptAnswer answer = prompt.Show(text, "", platform::PromptButtons::YesNoDefaultNo);
    std::size_t i = 0;
    // all_of goes front to back, so i++ pairs each counter with its own earlier value; with
    // nothing watched the answer passes.
    const bool unchanged = std::all_of(watched.begin(), watched.end(), [&](const ChangeCount* count) {
        return count->Value() == before[i++];
    });
    if (!unchanged)
        return std::nullopt;
    return answer;
}

} // namespace tarvelon::session
