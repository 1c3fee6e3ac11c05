// tarvelon-query PID WHAT: asks the running program (a build with test hooks)
// one of its main window's test queries over the instance socket and prints
// the answer; exit 1 when no answer comes. For the kernel test cases, which
// are shell scripts.
#include "app/TestQueries.h"
#include "platform/InstanceChannel.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tarvelon-query PID WHAT\n");
        return 2;
    }
    const auto pid = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
    const std::int64_t what = std::strtoll(argv[2], nullptr, 10);
    const auto answer = tarvelon::platform::SendToProcessWindow(
        pid,
        tarvelon::platform::WindowMessage{tarvelon::app::kTestQueryMessage, tarvelon::app::kTestQueryTag,
                                          what},
        3000);
    if (!answer)
        return 1;
    std::printf("%lld\n", static_cast<long long>(*answer));
    return 0;
}
