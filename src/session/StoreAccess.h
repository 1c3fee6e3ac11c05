// The editors' way into the working profile store. Reads and edits run under
// the store's lock; one Edit call is one step the user can undo, marks the
// session's changes pending and redraws the key grid.
#pragma once

#include <functional>

namespace tarvelon::profiles {
class ProfileStore;
}

namespace tarvelon::session {

class StoreAccess
{
public:
    virtual ~StoreAccess() = default;

    virtual void Read(const std::function<void(const profiles::ProfileStore&)>& read) = 0;
    virtual void Edit(const std::function<void(profiles::ProfileStore&)>& edit) = 0;
};

} // namespace tarvelon::session
