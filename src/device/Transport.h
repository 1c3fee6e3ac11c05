// Binding of the transport library: the twelve exports of libUsbBridge.so as
// one table of function pointers, resolved in one place and failing as a whole.
#pragma once

#include "device/usbbridge/UsbBridge.h"

#include <array>
#include <filesystem>
#include <functional>
#include <string>

namespace tarvelon::device {

inline constexpr const char* kBridgeLibraryName = "libUsbBridge.so";

// Function pointers of the transport library, in the order they are resolved.
struct Transport
{
    PFN_Debug Debug = nullptr;
    PFN_Init Init = nullptr;
    PFN_End End = nullptr;
    PFN_RequestGetDeviceCount RequestGetDeviceCount = nullptr;
    PFN_DeleteRequestFromUnitId DeleteRequestFromUnitId = nullptr;
    PFN_DeleteRequestFromHandle DeleteRequestFromHandle = nullptr;
    PFN_RequestWrite RequestWrite = nullptr;
    PFN_RequestWriteOne RequestWriteOne = nullptr;
    PFN_RequestStatusWrite RequestStatusWrite = nullptr;
    PFN_RequestStatusGet RequestStatusGet = nullptr;
    PFN_RequestAsyncRead RequestAsyncRead = nullptr;
    PFN_RequestStatusSetFeature RequestStatusSetFeature = nullptr;

    // The file that keeps the processes sharing this library's keyboard apart
    // (see KeyboardLock); empty for a transport inside the process.
    std::filesystem::path lockFile;

    // True when every one of the twelve pointers is set.
    bool Complete() const;
};

// Names of the twelve exports in resolution order.
inline constexpr std::size_t kTransportExportCount = 12;
std::array<const char*, kTransportExportCount> TransportExportNames();

struct BindResult
{
    Transport transport; // all null unless ok
    bool ok = false;
    std::string error; // why the binding failed; empty when ok
};

// Looks one export up by name; null when it is missing.
using ExportLookup = std::function<void*(const char* name)>;

// Resolves the twelve exports in order through lookup, then calls Init(0).
// Fails as a whole (nothing bound) when an export is missing or Init gives <= 0.
BindResult BindTransport(const ExportLookup& lookup);

// Loads libUsbBridge.so from programDir (never from the library search path)
// and binds it as above. The library stays loaded for the life of the process:
// its threads may still be running the callback when the program ends.
BindResult LoadTransport(const std::filesystem::path& programDir);

} // namespace tarvelon::device
