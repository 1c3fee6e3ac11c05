// Arbitrary bytes as the daemon reads them from a client: split into frames,
// and each control frame run as a command against a model on a fake cable.
#include "ControlCommands.h"
#include "device/usbbridge/VkbdWire.h"

#include <cstddef>
#include <cstdint>

namespace {

class FakeCable : public tarvelon::vkbd::ControlTarget
{
public:
    tarvelon::vkbd::FirmwareModel& Model() override { return m_model; }
    void Plug() override { m_plugged = true; }
    void Unplug() override { m_plugged = false; }
    bool Plugged() const override { return m_plugged; }
    void RaiseEvent(std::uint16_t) override {}

private:
    tarvelon::vkbd::FirmwareModel m_model;
    bool m_plugged = true;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace wire = tarvelon::usbbridge::wire;
    static FakeCable cable;
    wire::FrameDecoder decoder;
    decoder.Feed({data, size});
    while (auto frame = decoder.Next()) {
        if (frame->type == wire::MessageType::Control) {
            std::vector<std::string> words(1);
            for (std::uint8_t b : frame->payload) {
                if (b == 0)
                    words.emplace_back();
                else
                    words.back() += static_cast<char>(b);
            }
            words.pop_back();
            tarvelon::vkbd::ExecuteControl(cable, words);
        } else if (frame->type == wire::MessageType::VendorReport) {
            cable.Model().HandleReport(frame->payload);
        }
    }
    return 0;
}
