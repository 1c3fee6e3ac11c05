// What the keyboard reports by itself, as the main window receives it. Called on
// a thread of the transport library: implementations hand the work to their own
// thread and must not send commands from inside these calls (the reply would
// arrive on the very thread that is waiting for it).
#pragma once

namespace tarvelon::device {

class LinkEvents
{
public:
    virtual ~LinkEvents() = default;
    // The G-key bank was toggled; the link has already flipped and sent BankStatus.
    virtual void OnBankToggle() = 0;
    // The keyboard changed its settings by itself (lighting keys): re-read them.
    virtual void OnSettingsChanged() = 0;
    // The keyboard's indicator went on or off.
    virtual void OnIndicator(bool on) = 0;
    // The number of attached keyboards changed (0: the keyboard was removed).
    virtual void OnKeyboardCountChanged(int count) = 0;
};

// Event codes of the consumer interface.
inline constexpr unsigned kEventBankToggle = 0x02FF;
inline constexpr unsigned kEventSettingsChanged = 0x0401;
inline constexpr unsigned kEventIndicatorOff = 0x1810;
inline constexpr unsigned kEventIndicatorOn = 0x1811;

} // namespace tarvelon::device
