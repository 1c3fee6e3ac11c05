/*
 * Counts open boxes and calls the watchers when the count returns to zero. Each Scope adds one for
 * its lifetime, so with nested boxes only the last to end notifies. Everything shares one static
 * state without a lock, so all calls belong on one thread.
 */
#include "platform/ModalBoxes.h"

#include <map>
#include <utility>
#include <vector>

namespace tarvelon::platform {

namespace {

struct State
{
    int open = 0;
    int nextWatch = 1;
    std::map<int, std::function<void()>> watchers;
};

State& Boxes()
{
    static State state;
    return state;
}

} // namespace

ModalBoxes::Scope::Scope()
{
    ++Boxes().open;
}

ModalBoxes::Scope::~Scope()
{
    State& state = Boxes();
    if (--state.open > 0)
        return;
    // A watcher may unwatch itself, or another, while it runs.
    std::vector<int> ids;
    for (const auto& [id, watcher] : state.watchers)
        ids.push_back(id);
    // Ids come from a snapshot, so a watcher added during this pass waits for the next close.
    for (int id : ids) {
        const auto found = state.watchers.find(id);
        // Calls a copy, since a watcher that unwatches itself destroys the stored function.
        if (found != state.watchers.end() && found->second)
            std::function<void()>(found->second)();
    }
}

int ModalBoxes::Open()
{
    return Boxes().open;
}

int ModalBoxes::Watch(std::function<void()> closed)
{
    State& state = Boxes();
    const int id = state.nextWatch++;
    state.watchers.emplace(id, std::move(closed));
    return id;
}

void ModalBoxes::Unwatch(int watch)
{
    Boxes().watchers.erase(watch);
}

} // namespace tarvelon::platform
