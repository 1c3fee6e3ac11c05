// What the composite editor needs from its macro page, so the two models can be
// built and tested apart: the macro editor implements it.
#pragma once

#include <cstdint>

namespace tarvelon::profiles {
class ProfileStore;
}

namespace tarvelon::session {

class MacroPage
{
public:
    virtual ~MacroPage() = default;

    // Fills the page with copies of the store's macros (caller holds the store's lock).
    virtual void Load(const profiles::ProfileStore& store) = 0;
    // The first showing of the page: select the macro with this id, the first
    // macro when none has it or the id is 0.
    virtual void SelectInitial(uint16_t id) = 0;
    virtual bool Empty() const = 0;
    // Id and play count of the selected macro (0 and 1 when there is none).
    virtual uint16_t SelectedId() const = 0;
    virtual uint8_t PlayCount() const = 0;
    virtual bool Recording() const = 0;
    // True after an edit of the list not committed yet.
    virtual bool Changed() const = 0;
    virtual void StopRecording() = 0;
    // Writes the edited list into the store and repairs the key records that
    // play macros (caller holds the store's lock). True when any record changed.
    virtual bool CommitMacros(profiles::ProfileStore& store) = 0;
    // Stops recording and drops the copies; the page is empty afterwards.
    virtual void Close() = 0;
};

} // namespace tarvelon::session
