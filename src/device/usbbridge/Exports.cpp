// The twelve C exports of libUsbBridge.so. Each checks the library state, its
// arguments and the call's CheckValue, then hands the work to the backend
// chosen at Init by USBBRIDGE_BACKEND.
#include "Backend.h"
#include "Registry.h"
#include "UsbBridge.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

// Every export that reaches a keyboard takes its own shared_ptr to the backend and holds it until
// it returns, so an End on another thread can detach and stop the backend without the object
// vanishing under a running call. Init publishes a backend only once it has started, and End
// withdraws it before stopping it; outside that span those exports return USBBRIDGE_ERR_STATE.
// Standing reads and their callbacks live in the registry, which is handed to each backend and
// outlives it.
#define USBBRIDGE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace tarvelon::usbbridge;

constexpr std::uint32_t kMaxData = 4096;

// Lock order is initMutex, then mutex. The second is held only to copy or swap the pointer, so
// ordinary calls never wait behind a slow Start or Stop.
struct Library
{
    std::mutex initMutex; // Init and End, one at a time
    std::mutex mutex;     // the backend pointer
    // Null before Init, after End and after a failed Init.
    std::shared_ptr<Backend> backend;
    Registry registry;
    std::atomic<int> debugLevel{0};
};

Library& Lib()
{
    static Library* library = new Library; // never destroyed: callbacks may outlive static destruction
    return *library;
}

std::shared_ptr<Backend> Current()
{
    std::lock_guard lock(Lib().mutex);
    return Lib().backend;
}

// State, arguments and check value of a call; > 0 when it may go on.
int Admit(const std::shared_ptr<Backend>& backend, const DeviceSelector* selector, BridgeCallback callback,
          std::uint32_t tag, const std::uint8_t* data, std::uint32_t length, std::uint32_t check)
{
    if (!backend)
        return USBBRIDGE_ERR_STATE;
    // Runs before CheckValue, which is given the data pointer and length. Null data passes with
    // length 0 but not with length 8; 4096 bytes pass, 4097 do not.
    if (!selector || (!data && length > 0) || length > kMaxData)
        return USBBRIDGE_ERR_ARGUMENT;
    // The caller must have computed the value from these same five inputs; a different tag or
    // callback can be refused just as changed data can.
    if (CheckValue(selector, callback, tag, data, length) != check) {
        if (Lib().debugLevel.load() > 0)
            std::fprintf(stderr, "UsbBridge: refused a call with a wrong check value\n");
        return USBBRIDGE_ERR_CHECK;
    }
    return 1;
}

void SetUnitId(std::uint32_t* out, std::uint32_t id)
{
    if (out)
        *out = id;
}

} // namespace

USBBRIDGE_EXPORT int Debug(int level)
{
    Lib().debugLevel.store(level);
    return 1;
}

USBBRIDGE_EXPORT int Init(int /*flags*/)
{
    Library& lib = Lib();
    std::lock_guard initLock(lib.initMutex);
    // A repeated Init succeeds and keeps the running backend, without reading the environment
    // again.
    if (Current())
        return 1;
    const char* env = std::getenv("USBBRIDGE_BACKEND");
    // Unset and empty both select hidraw.
    const std::string name = env && *env ? env : "hidraw";
    std::shared_ptr<Backend> backend = MakeBackend(name, lib.registry);
    if (!backend) {
        std::fprintf(stderr, "UsbBridge: unknown USBBRIDGE_BACKEND \"%s\" (hidraw or virtual)\n",
                     name.c_str());
        return USBBRIDGE_ERR_ARGUMENT;
    }
    std::string error;
    if (!backend->Start(error)) {
        std::fprintf(stderr, "UsbBridge: the %s backend did not start: %s\n", name.c_str(), error.c_str());
        // Start may have got partway. The backend was never published, so no other call can be
        // using it.
        backend->Stop();
        return USBBRIDGE_ERR_IO;
    }
    std::lock_guard lock(lib.mutex);
    lib.backend = std::move(backend);
    return 1;
}

USBBRIDGE_EXPORT int End(void)
{
    Library& lib = Lib();
    // Joining the threads from one of them would never return.
    if (lib.registry.InCallback())
        return USBBRIDGE_ERR_STATE;
    // Taken after the callback check: a callback waiting here while another thread's End joins it
    // would leave both stuck.
    std::lock_guard initLock(lib.initMutex);
    std::shared_ptr<Backend> backend;
    {
        // From here new calls see null and are refused, while Stop below runs without this lock.
        std::lock_guard lock(lib.mutex);
        backend.swap(lib.backend);
    }
    if (backend)
        backend->Stop();
    // Cleared only after Stop has joined the threads that deliver to these registrations.
    lib.registry.Clear();
    return 1;
}

USBBRIDGE_EXPORT int RequestGetDeviceCount(const DeviceSelector* selector, BridgeCallback callback,
                                           uint32_t tag, uint32_t check, uint32_t* /*unitIdOut*/)
{
    const auto backend = Current();
    if (const int admitted = Admit(backend, selector, callback, tag, nullptr, 0, check); admitted <= 0)
        return admitted;
    return backend->Count(*selector);
}

USBBRIDGE_EXPORT int DeleteRequestFromUnitId(uint32_t unitId)
{
    const auto backend = Current();
    if (!backend)
        return USBBRIDGE_ERR_STATE;
    // Id 0 means no registration; RequestStatusWrite hands it out when its write fails.
    const bool removed = unitId != 0 && Lib().registry.Remove(unitId);
    backend->ReadersChanged();
    return removed ? 1 : 0;
}

// Only the low 32 bits count, so a null handle becomes id 0 and removes nothing.
USBBRIDGE_EXPORT int DeleteRequestFromHandle(void* handle)
{
    // A handle is a unit id carried in a pointer.
    return DeleteRequestFromUnitId(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)));
}

USBBRIDGE_EXPORT int RequestWrite(const DeviceSelector* selector, BridgeCallback callback, uint32_t tag,
                                  const uint8_t* data, uint32_t length, uint32_t check,
                                  uint32_t* /*unitIdOut*/)
{
    const auto backend = Current();
    if (const int admitted = Admit(backend, selector, callback, tag, data, length, check); admitted <= 0)
        return admitted;
    if (length != USBBRIDGE_REPORT_SIZE)
        return USBBRIDGE_ERR_ARGUMENT;
    // The hidraw backend gives up at the first failing interface: if the second of three fails,
    // the result is USBBRIDGE_ERR_IO, although the first already took the report.
    return backend->WriteAll(*selector, {data, length});
}

USBBRIDGE_EXPORT int RequestWriteOne(const DeviceSelector* selector, BridgeCallback callback, uint32_t tag,
                                     const uint8_t* data, uint32_t length, uint32_t check,
                                     uint32_t* /*unitIdOut*/)
{
    const auto backend = Current();
    if (const int admitted = Admit(backend, selector, callback, tag, data, length, check); admitted <= 0)
        return admitted;
    if (length != USBBRIDGE_REPORT_SIZE)
        return USBBRIDGE_ERR_ARGUMENT;
    return backend->WriteOne(*selector, {data, length});
}

USBBRIDGE_EXPORT int RequestStatusWrite(const DeviceSelector* selector, BridgeCallback callback, uint32_t tag,
                                        const uint8_t* data, uint32_t length, uint32_t check,
                                        uint32_t* unitIdOut)
{
    const auto backend = Current();
    if (const int admitted = Admit(backend, selector, callback, tag, data, length, check); admitted <= 0)
        return admitted;
    // Unlike RequestWrite, shorter reports are accepted, but not empty ones.
    if (length == 0 || length > USBBRIDGE_REPORT_SIZE)
        return USBBRIDGE_ERR_ARGUMENT;
    const int result = backend->StatusWrite(*selector, {data, length});
    // The write is a registration of its own, so that it can be cancelled like any other.
    SetUnitId(unitIdOut, result > 0 ? Lib().registry.Add(*selector, callback, tag, false) : 0);
    return result;
}

USBBRIDGE_EXPORT int RequestStatusGet(const DeviceSelector* selector, BridgeCallback callback, uint32_t tag,
                                      uint8_t* data, uint32_t length, uint32_t check, uint32_t* /*unitIdOut*/)
{
    const auto backend = Current();
    // The buffer is filled by the call, so the check value covers no data.
    if (const int admitted = Admit(backend, selector, callback, tag, nullptr, 0, check); admitted <= 0)
        return admitted;
    // Admit was given no buffer, so it is checked here. At least one byte is needed, since data[0]
    // carries the report id in.
    if (!data || length == 0 || length > kMaxData)
        return USBBRIDGE_ERR_ARGUMENT;
    return backend->StatusGet(*selector, {data, length});
}

USBBRIDGE_EXPORT int RequestAsyncRead(const DeviceSelector* selector, BridgeCallback callback, uint32_t tag,
                                      uint32_t check, uint32_t* unitIdOut)
{
    const auto backend = Current();
    if (const int admitted = Admit(backend, selector, callback, tag, nullptr, 0, check); admitted <= 0)
        return admitted;
    if (!callback)
        return USBBRIDGE_ERR_ARGUMENT;
    // Nothing is registered here, and unitIdOut is left untouched.
    if (InterfaceOf(*selector) == Interface::None)
        return 0; // not an interface of this keyboard
    // Add must precede ReadersChanged: the hidraw backend starts a reader thread only for an
    // interface whose channel is already registered. No keyboard need be present, as that thread
    // waits for one.
    SetUnitId(unitIdOut, Lib().registry.Add(*selector, callback, tag, true));
    backend->ReadersChanged();
    return 1;
}

USBBRIDGE_EXPORT int RequestStatusSetFeature(const DeviceSelector* selector, BridgeCallback callback,
                                             uint32_t tag, const uint8_t* data, uint32_t length,
                                             uint32_t check, uint32_t* /*unitIdOut*/)
{
    const auto backend = Current();
    if (const int admitted = Admit(backend, selector, callback, tag, data, length, check); admitted <= 0)
        return admitted;
    // One byte more than a write may have, leaving room for the report id ahead of a full report.
    if (length == 0 || length > USBBRIDGE_REPORT_SIZE + 1)
        return USBBRIDGE_ERR_ARGUMENT;
    return backend->SetFeature(*selector, {data, length});
}
