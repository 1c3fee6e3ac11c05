// The virtual keyboard's firmware model behind an in-process cable: a whole
// keyboard for tests and benchmarks, reached through the ordinary transport
// functions, with replies arriving on the cable's own thread.
#pragma once

#include "device/testing/InProcessTransport.h"
#include "vkbd/FirmwareModel.h"

namespace tarvelon::device {

class VirtualKeyboard final : public SimulatedKeyboard
{
public:
    explicit VirtualKeyboard(vkbd::ModelOptions model = {}, InProcessOptions cable = {});
    ~VirtualKeyboard() override;

    vkbd::FirmwareModel& Model() { return m_model; }
    InProcessTransport& Cable() { return m_cable; }
    // The twelve transport functions, bound to this keyboard.
    Transport Functions() const { return m_cable.Functions(); }

    void OnVendorReport(std::span<const std::uint8_t, USBBRIDGE_REPORT_SIZE> report,
                        std::vector<Report>& replies) override;
    void OnLedStatus(std::span<const std::uint8_t> data) override;
    std::chrono::microseconds ReplyLatency() const override;

private:
    vkbd::FirmwareModel m_model;
    InProcessTransport m_cable; // after the model: it talks to it
};

} // namespace tarvelon::device
