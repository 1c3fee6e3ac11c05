// tarvelon-vkbd: the virtual Nivora-X1 and its control commands.
//
//   tarvelon-vkbd serve [--socket PATH] [--state FILE] [--firmware 0xVVVV] [--capacity UNITS]
//                       [--modes 1,2,3,...] [--latency-us N]
//   tarvelon-vkbd uhid [--uhid /dev/uhid] [the options of serve]
//   tarvelon-vkbd ctl [--socket PATH] COMMAND...
//   tarvelon-vkbd descriptor vendor|consumer|leds
#include "ControlCommands.h"
#include "VkbdServer.h"
#include "device/usbbridge/VkbdWire.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tarvelon::vkbd;
namespace wire = tarvelon::usbbridge::wire;

// Also the exit status when the uhid device, the server start or a dump file fails, so 1 does not
// always mean a bad command line.
constexpr int kUsageError = 1;

// A signal handler gets no context argument, so it finds the server here. Non-null only while
// Serve has a started server on its stack.
VkbdServer* g_server = nullptr;

// Stop is async-signal-safe, which is what lets it be called from here. The handler stays
// installed after Run returns, hence the null test.
extern "C" void OnStopSignal(int)
{
    if (g_server)
        g_server->Stop();
}

void PrintUsage(std::FILE* to = stderr)
{
    std::fprintf(to,
                 "usage: tarvelon-vkbd serve [--socket PATH] [--state FILE] [--firmware 0xVVVV] "
                 "[--capacity UNITS] [--modes 1,2,3,...] [--latency-us N]\n"
                 "       tarvelon-vkbd uhid [--uhid PATH] [the options of serve]\n"
                 "       tarvelon-vkbd ctl [--socket PATH] %s\n"
                 "       tarvelon-vkbd descriptor vendor|consumer|leds\n",
                 ControlUsage());
}

// Splits on commas, so "1,2,3" gives the bytes 1, 2 and 3. One bad item rejects the whole list. An
// empty text yields an empty list, not a failure, and a trailing comma adds no item.
std::optional<std::vector<std::uint8_t>> ParseModes(const std::string& text)
{
    std::vector<std::uint8_t> modes;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        const auto code = ParseNumber(item, 255);
        if (!code)
            return std::nullopt;
        modes.push_back(static_cast<std::uint8_t>(*code));
    }
    // 32 entries pass; a 33rd refuses the list instead of cutting it short.
    if (modes.size() > 32)
        return std::nullopt;
    return modes;
}

// `uhid`: the keyboard also appears to the kernel as a USB HID device; the
// socket stays the control path (and a cable for the virtual backend).
int Serve(const std::vector<std::string>& args, bool kernelDevice)
{
    ServerOptions options;
    std::string uhidPath = "/dev/uhid";
    options.socketPath = wire::DefaultSocketPath();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        // Options come strictly in pairs, so a flag in last place has no value and ends in the
        // usage text. A switch without a value would need handling before this test.
        if (i + 1 >= args.size()) {
            PrintUsage();
            return kUsageError;
        }
        // Moves past the value as well, so the loop's own step lands on the next flag. The value
        // is taken as it stands, even if it begins with dashes.
        const std::string& value = args[++i];
        bool ok = true;
        if (flag == "--socket") {
            options.socketPath = value;
        } else if (flag == "--uhid" && kernelDevice) {
            // Reached only in uhid mode; under serve the same flag falls through to the last
            // branch and is rejected.
            uhidPath = value;
        } else if (flag == "--state") {
            options.statePath = value;
        } else if (flag == "--firmware") {
            const auto v = ParseNumber(value, 0xFFFF);
            ok = v.has_value();
            // The 0 stored after a failed parse never reaches a server, because the check of ok
            // below returns first.
            options.model.firmware = static_cast<std::uint16_t>(v.value_or(0));
        } else if (flag == "--capacity") {
            const auto v = ParseNumber(value, 0xFF);
            ok = v.has_value();
            options.model.capacityUnits = static_cast<std::uint8_t>(v.value_or(0));
        } else if (flag == "--modes") {
            const auto modes = ParseModes(value);
            ok = modes.has_value();
            if (modes)
                options.model.modes = *modes;
        } else if (flag == "--latency-us") {
            const auto v = ParseNumber(value, 10000000);
            ok = v.has_value();
            options.latencyMicros = v.value_or(0);
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "tarvelon-vkbd: bad option %s %s\n", flag.c_str(), value.c_str());
            PrintUsage();
            return kUsageError;
        }
    }

    // The options are copied into the server, as the message before Run still reads the socket
    // path from this one.
    VkbdServer server(options);
    std::string error;
    if (kernelDevice) {
        // The device is opened and attached before Start, as AttachUhid requires. If opening
        // fails, Serve returns before any socket is set up.
        auto front = std::make_unique<UhidFront>();
        if (!front->Open(uhidPath, error)) {
            std::fprintf(stderr, "tarvelon-vkbd: %s\n", error.c_str());
            return kUsageError;
        }
        server.AttachUhid(std::move(front));
    }
    if (!server.Start(error)) {
        std::fprintf(stderr, "tarvelon-vkbd: %s\n", error.c_str());
        return kUsageError;
    }
    // Set before the handlers are installed, so the first signal already finds the server. Until
    // then SIGTERM and SIGINT keep the action the process inherited.
    g_server = &server;
    struct sigaction action
    {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // Writing to a client that has hung up then fails with EPIPE instead of killing the daemon.
    std::signal(SIGPIPE, SIG_IGN);
    std::fprintf(stderr, "tarvelon-vkbd: serving on %s\n", options.socketPath.c_str());
    server.Run();
    // Cleared before the server is destroyed at the end of this function; a later signal then does
    // nothing.
    g_server = nullptr;
    return 0;
}

// Sends one command, waits for one reply and returns the status byte in it as the exit code. The
// arguments are taken by value because the socket option is cut out and a dump's path is replaced
// by its text.
int Control(std::vector<std::string> args)
{
    std::string socketPath = wire::DefaultSocketPath();
    // Recognised only ahead of the command; further back, the words belong to the command and are
    // sent with it.
    if (args.size() >= 2 && args[0] == "--socket") {
        socketPath = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) {
        PrintUsage();
        return kUsageError;
    }
    // "load AREA [N] HEXFILE": the client reads the file and sends its text.
    if (args[0] == "load" && args.size() >= 3) {
        std::ifstream file(args.back(), std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "tarvelon-vkbd: cannot read %s: %s\n", args.back().c_str(),
                         std::strerror(errno));
            return kUsageError;
        }
        std::stringstream text;
        text << file.rdbuf();
        // The largest area in hex is far below this; anything bigger is not a dump.
        if (text.str().size() > wire::kMaxPayload / 2) {
            std::fprintf(stderr, "tarvelon-vkbd: %s is too large for any memory area\n", args.back().c_str());
            return kUsageError;
        }
        args.back() = text.str();
    }

    const int fd = wire::ConnectSocket(socketPath);
    if (fd < 0) {
        std::fprintf(stderr,
                     "tarvelon-vkbd: no virtual keyboard at %s (%s); is 'tarvelon-vkbd serve' running?\n",
                     socketPath.empty() ? "(no socket path: XDG_RUNTIME_DIR is not set)" : socketPath.c_str(),
                     std::strerror(errno));
        return kControlUnreachable;
    }
    std::vector<std::uint8_t> payload;
    // Each word is closed by a zero byte, which keeps the boundaries: the words "a" and "bc"
    // become 61 00 62 63 00. Spaces inside a word and empty words survive.
    for (const std::string& word : args) {
        payload.insert(payload.end(), word.begin(), word.end());
        payload.push_back(0);
    }
    wire::FrameDecoder decoder;
    std::optional<wire::Frame> reply;
    if (wire::SendFrame(fd, wire::MessageType::Control, payload))
        reply = wire::ReceiveFrame(fd, decoder);
    ::close(fd);
    // The order matters: the reply is tested before it is dereferenced, and a non-empty payload is
    // what makes the status byte and the begin() + 1 below valid. A failed send also ends here,
    // with no reply set.
    if (!reply || reply->type != wire::MessageType::ControlReply || reply->payload.empty()) {
        std::fprintf(stderr, "tarvelon-vkbd: the virtual keyboard at %s did not answer\n",
                     socketPath.c_str());
        return kControlUnreachable;
    }
    const int code = reply->payload[0];
    const std::string text(reply->payload.begin() + 1, reply->payload.end());
    std::fputs(text.c_str(), code == kControlOk ? stdout : stderr);
    return code;
}

// The report descriptor of one interface, as raw bytes on standard output:
// what a USB gadget of the keyboard needs to look like the uhid one.
int PrintDescriptor(const std::vector<std::string>& args)
{
    const std::pair<const char*, UhidFront::Device> names[] = {{"vendor", UhidFront::Device::Vendor},
                                                               {"consumer", UhidFront::Device::Consumer},
                                                               {"leds", UhidFront::Device::Leds}};
    for (const auto& [name, device] : names) {
        // Exactly one name is accepted; an unknown or extra word leaves the loop and gets the
        // usage text.
        if (args.size() == 1 && args[0] == name) {
            const auto bytes = UhidFront::Descriptor(device);
            return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() ? 0 : kUsageError;
        }
    }
    PrintUsage();
    return kUsageError;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        PrintUsage();
        return kUsageError;
    }
    // Copied, not referenced, because the erase below shifts the remaining arguments into its
    // place.
    const std::string mode = args[0];
    args.erase(args.begin());
    if (mode == "--help" || mode == "-h") {
        PrintUsage(stdout);
        return 0;
    }
    if (mode == "serve" || mode == "uhid")
        return Serve(args, mode == "uhid");
    if (mode == "ctl")
        return Control(std::move(args));
    if (mode == "descriptor")
        return PrintDescriptor(args);
    PrintUsage();
    return kUsageError;
}
