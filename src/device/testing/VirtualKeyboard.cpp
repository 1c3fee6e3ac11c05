#include "device/testing/VirtualKeyboard.h"

#include <thread>

namespace tarvelon::device {

VirtualKeyboard::VirtualKeyboard(vkbd::ModelOptions model, InProcessOptions cable)
    : m_model(std::move(model)), m_cable(*this, cable)
{
    // A boot report makes the keyboard leave and come back, as the real one does.
    m_model.SetBootHandler([this] {
        m_cable.Unplug();
        m_cable.Plug();
    });
}

VirtualKeyboard::~VirtualKeyboard()
{
    m_model.SetBootHandler({});
}

void VirtualKeyboard::OnVendorReport(std::span<const std::uint8_t, USBBRIDGE_REPORT_SIZE> report,
                                     std::vector<Report>& replies)
{
    // A stalled keyboard holds the writer as a real one holds hid_write.
    if (const auto stall = m_model.TakeStallMicros())
        std::this_thread::sleep_for(std::chrono::microseconds(stall));
    if (auto reply = m_model.HandleReport(report))
        replies.push_back(*reply);
    if (auto following = m_model.TakeFollowingReply())
        replies.push_back(*following);
}

void VirtualKeyboard::OnLedStatus(std::span<const std::uint8_t> data)
{
    m_model.HandleStatusWrite(data);
}

std::chrono::microseconds VirtualKeyboard::ReplyLatency() const
{
    return std::chrono::microseconds(m_model.LastReplyDelayMicros());
}

} // namespace tarvelon::device
