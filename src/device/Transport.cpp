/*
 * Turns the transport library into a filled table of function pointers. LoadTransport opens the
 * library in the program folder and passes BindTransport a lookup built on dlsym; BindTransport
 * walks the slot table, stores each address in a local Transport and then starts the library
 * through Init. The caller gets the table only when all of that succeeded, otherwise a text saying
 * which step failed.
 */
#include "device/Transport.h"

#include "device/KeyboardLock.h"

#include <array>
#include <dlfcn.h>
#include <unistd.h>

namespace tarvelon::device {

namespace {

// One row per export: its name and where the resolved address goes.
struct ExportSlot
{
    const char* name;
    void (*store)(Transport& transport, void* address);
};

// The members have different function pointer types; one instantiation per member hides that, so
// all rows of the table share a single store signature.
template <auto Member>
void Store(Transport& transport, void* address)
{
    using Pointer = std::remove_reference_t<decltype(transport.*Member)>;
    // The cast checks nothing: a row that pairs a name with the wrong member still compiles and is
    // then called with the wrong signature.
    transport.*Member = reinterpret_cast<Pointer>(address);
}

// Resolution order matters to nobody but the reader of a trace; it stays as the library documents it.
constexpr std::array<ExportSlot, kTransportExportCount> kExportSlots{{
    {"Debug", &Store<&Transport::Debug>},
    {"Init", &Store<&Transport::Init>},
    {"End", &Store<&Transport::End>},
    {"RequestGetDeviceCount", &Store<&Transport::RequestGetDeviceCount>},
    {"DeleteRequestFromUnitId", &Store<&Transport::DeleteRequestFromUnitId>},
    {"DeleteRequestFromHandle", &Store<&Transport::DeleteRequestFromHandle>},
    {"RequestWrite", &Store<&Transport::RequestWrite>},
    {"RequestWriteOne", &Store<&Transport::RequestWriteOne>},
    {"RequestStatusWrite", &Store<&Transport::RequestStatusWrite>},
    {"RequestStatusGet", &Store<&Transport::RequestStatusGet>},
    {"RequestAsyncRead", &Store<&Transport::RequestAsyncRead>},
    {"RequestStatusSetFeature", &Store<&Transport::RequestStatusSetFeature>},
}};

} // namespace

std::array<const char*, kTransportExportCount> TransportExportNames()
{
    std::array<const char*, kTransportExportCount> names{};
    for (std::size_t i = 0; i < kExportSlots.size(); ++i)
        names[i] = kExportSlots[i].name;
    return names;
}

bool Transport::Complete() const
{
    return Debug && Init && End && RequestGetDeviceCount && DeleteRequestFromUnitId &&
           DeleteRequestFromHandle && RequestWrite && RequestWriteOne && RequestStatusWrite &&
           RequestStatusGet && RequestAsyncRead && RequestStatusSetFeature;
}

BindResult BindTransport(const ExportLookup& lookup)
{
    BindResult result;
    if (!lookup) {
        result.error = "no way to look the transport functions up";
        return result;
    }
    Transport transport;
    for (const ExportSlot& slot : kExportSlots) {
        // A missing export returns here, before Init has run, so the library is not started for a
        // table that cannot be completed.
        void* address = lookup(slot.name);
        if (!address) {
            result.error = std::string("the transport library lacks the function ") + slot.name;
            return result;
        }
        slot.store(transport, address);
    }
    const int init = transport.Init(0);
    if (init <= 0) {
        result.error = "the transport library failed to start (Init gave " + std::to_string(init) + ")";
        return result;
    }
    // Copied only now, so that a failed result still holds null pointers.
    result.transport = transport;
    result.ok = true;
    return result;
}

BindResult LoadTransport(const std::filesystem::path& programDir)
{
    BindResult result;
    if (programDir.empty()) {
        result.error = "the program folder is unknown, so the transport library cannot be found";
        return result;
    }
    // A full path: the library is taken from the program folder and nowhere else.
    const std::filesystem::path libraryPath = programDir / kBridgeLibraryName;
    dlerror();
    // RTLD_NOW makes unresolved symbols fail here, where the error can be reported, not at the
    // first call; RTLD_LOCAL keeps the library's symbols out of the lookup of libraries loaded
    // later.
    void* handle = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        result.error = "cannot load " + libraryPath.string() + ": " + (why ? why : "unknown error");
        return result;
    }
    // Never unloaded, even on failure: a failed Init may already have started threads.
    result = BindTransport([handle](const char* name) { return dlsym(handle, name); });
    if (result.ok)
        result.transport.lockFile = KeyboardLock::FileForTransportLibrary();
    return result;
}

} // namespace tarvelon::device
