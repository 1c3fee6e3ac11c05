// The calling contract of libUsbBridge.so, shared by the library and the program.
//
// The program binds the twelve exports at run time by name; every call that
// carries a selector also carries a CheckValue computed with CHECK_TABLE, and
// the library refuses a call whose value does not match.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Identifies one HID interface of the keyboard. Exactly 16 bytes, little-endian.
typedef struct DeviceSelector
{
    uint32_t kind;      // always USBBRIDGE_SELECTOR_KIND
    uint16_t vendorId;  // 0x0C45
    uint16_t productId; // 0x672E
    uint16_t usagePage;
    uint16_t usage;
    uint32_t reserved; // 0
} DeviceSelector;

#define USBBRIDGE_SELECTOR_KIND 0x0000000Fu
#define USBBRIDGE_VENDOR_ID 0x0C45u
#define USBBRIDGE_PRODUCT_ID 0x672Eu

// The three interfaces the program talks to (usage page, usage).
#define USBBRIDGE_VENDOR_USAGE_PAGE 0xFF1Cu
#define USBBRIDGE_VENDOR_USAGE 0x0092u
#define USBBRIDGE_CONSUMER_USAGE_PAGE 0x000Cu
#define USBBRIDGE_CONSUMER_USAGE 0x0001u
#define USBBRIDGE_LEDS_USAGE_PAGE 0x0008u
#define USBBRIDGE_LEDS_USAGE 0x0089u

// Channel tags: four letters read as a big-endian word.
#define USBBRIDGE_TAG_CTRL 0x4354524Cu // "CTRL": replies and keyboard count changes
#define USBBRIDGE_TAG_CONS 0x434F4E53u // "CONS": consumer-interface events
#define USBBRIDGE_TAG_DEL 0x004C4544u  // "DEL": LED-interface status writes

// Every report on the vendor interface is this long, report id included.
#define USBBRIDGE_REPORT_SIZE 64u

// Notification kinds.
#define USBBRIDGE_KIND_COUNT_CHANGED 0u
#define USBBRIDGE_KIND_DATA 1u

// The report a notification of kind USBBRIDGE_KIND_DATA came from.
typedef struct BridgeReport
{
    uint32_t interfaceUsagePage;
    uint32_t interfaceUsage;
    uint32_t length;          // bytes in data
    const uint8_t* data;      // the whole input report, report id first
    const uint8_t* eventCode; // the report's 16-bit event code, little-endian
                              // (consumer interface only; null elsewhere)
} BridgeReport;

// The registration a notification belongs to.
typedef struct BridgeRequest
{
    uint32_t tag;
    uint32_t length;     // kind DATA: bytes in data; kind COUNT_CHANGED: the new keyboard count
    const uint8_t* data; // kind DATA: the received bytes; otherwise null
    uint32_t unitId;
    const BridgeReport* report; // kind DATA: the report; otherwise null
} BridgeRequest;

typedef struct BridgeNotification
{
    uint32_t kind; // USBBRIDGE_KIND_*
    uint32_t reserved;
    const BridgeRequest* request;
} BridgeNotification;

// Called on a thread of the library. Always returns 1. The notification and
// everything it points to are valid only for the duration of the call.
typedef int (*BridgeCallback)(const BridgeNotification* notification);

// 256 values of 0-255, the same on both sides of the contract.
static const uint8_t CHECK_TABLE[256] = {
    0xB4, 0x8A, 0xD5, 0xAC, 0x4E, 0x58, 0x96, 0x5C, 0x84, 0x9D, 0x03, 0x1D, 0xDC, 0xA4, 0x61, 0xA7,
    0x7A, 0xBD, 0xB9, 0x5D, 0xA6, 0x42, 0x91, 0x90, 0xAD, 0x7A, 0x18, 0x8D, 0xE3, 0x7B, 0xBC, 0xB9,
    0xA1, 0x32, 0xD7, 0xF4, 0xAB, 0x75, 0xAA, 0x50, 0xE1, 0xBC, 0x93, 0xEA, 0x08, 0xAF, 0xDC, 0xFC,
    0xB8, 0x4D, 0x2F, 0x68, 0xC4, 0xEA, 0x07, 0x88, 0xD4, 0x9D, 0x4F, 0xB2, 0xB9, 0xE8, 0x90, 0xB1,
    0xC4, 0x7D, 0x08, 0xA7, 0x2F, 0x47, 0xD4, 0xC1, 0xEB, 0x38, 0xE5, 0x26, 0xC7, 0x98, 0xFB, 0x10,
    0xC3, 0xD4, 0x0F, 0x91, 0xD1, 0xE3, 0xFE, 0xAF, 0x20, 0x48, 0x64, 0xE0, 0xF0, 0x57, 0x6A, 0xE4,
    0xEE, 0x32, 0xBB, 0xA8, 0xD8, 0xFD, 0xB6, 0x45, 0xA1, 0x18, 0xBD, 0x32, 0xE4, 0x9D, 0x07, 0x81,
    0xB0, 0x05, 0x73, 0xBB, 0x8F, 0xF4, 0x49, 0xC6, 0x6D, 0x0A, 0x50, 0x69, 0x05, 0xB9, 0x51, 0xF2,
    0xC3, 0xF5, 0xEA, 0x33, 0xF1, 0x39, 0xCA, 0x44, 0x2B, 0x5F, 0xA6, 0xFE, 0x48, 0x27, 0x08, 0xB6,
    0xB9, 0xFD, 0x75, 0x8A, 0x26, 0x10, 0xBE, 0x1B, 0xE3, 0x02, 0xE3, 0x4B, 0x0C, 0x9E, 0xC4, 0xC6,
    0xC7, 0x49, 0x84, 0x8D, 0x21, 0x22, 0x6E, 0x35, 0xF8, 0x41, 0xCE, 0xA3, 0xD2, 0x9F, 0xAF, 0x34,
    0x1F, 0x2D, 0xC9, 0x7E, 0x4B, 0x46, 0x93, 0x5E, 0x50, 0x59, 0xAE, 0x55, 0xD6, 0xD7, 0x57, 0x27,
    0x92, 0xF2, 0x29, 0xF8, 0xC0, 0xCA, 0x8A, 0x10, 0xAF, 0x0F, 0x92, 0x5F, 0x9F, 0xBF, 0xE5, 0x83,
    0x01, 0xF7, 0xB8, 0x80, 0x99, 0xFF, 0xB3, 0x60, 0x75, 0xDD, 0xF1, 0xE9, 0x70, 0xFF, 0xC5, 0x47,
    0xCF, 0x07, 0x23, 0xEF, 0x54, 0x44, 0xCE, 0x58, 0x04, 0x2F, 0xD2, 0x72, 0x01, 0xC0, 0x62, 0xCF,
    0x13, 0xD0, 0x55, 0x4E, 0xF3, 0xBA, 0xCA, 0x24, 0xEA, 0x5B, 0xF1, 0x5A, 0x1B, 0x75, 0x41, 0xF5,
};

// Sum, wrapping at 32 bits, of CHECK_TABLE over the selector's 16 bytes, the
// low 32 bits of the callback address and the tag (each as 4 little-endian
// bytes, zero when absent), then the data bytes.
static inline uint32_t CheckValue(const DeviceSelector* selector, BridgeCallback callback, uint32_t tag,
                                  const uint8_t* data, size_t length)
{
    uint32_t sum = 0;
    const uint8_t* sel = (const uint8_t*)selector;
    for (size_t i = 0; i < sizeof(DeviceSelector); ++i)
        sum += CHECK_TABLE[sel ? sel[i] : 0];
    uint32_t words[2];
    words[0] = (uint32_t)(uintptr_t)callback;
    words[1] = tag;
    for (int w = 0; w < 2; ++w)
        for (int b = 0; b < 4; ++b)
            sum += CHECK_TABLE[(words[w] >> (8 * b)) & 0xFFu];
    for (size_t i = 0; data && i < length; ++i)
        sum += CHECK_TABLE[data[i]];
    return sum;
}

// Results: > 0 success; 0 nothing matched (no keyboard); < 0 refused.
#define USBBRIDGE_ERR_CHECK (-1)    // wrong CheckValue
#define USBBRIDGE_ERR_ARGUMENT (-2) // null selector or bad length
#define USBBRIDGE_ERR_IO (-3)       // the device refused the transfer
#define USBBRIDGE_ERR_STATE (-4)    // Init not called

// The twelve exports, in the order the program resolves them.
typedef int (*PFN_Debug)(int level);
typedef int (*PFN_Init)(int flags);
typedef int (*PFN_End)(void);
// Number of keyboards that expose the selected interface.
typedef int (*PFN_RequestGetDeviceCount)(const DeviceSelector* selector, BridgeCallback callback,
                                         uint32_t tag, uint32_t check, uint32_t* unitIdOut);
typedef int (*PFN_DeleteRequestFromUnitId)(uint32_t unitId);
typedef int (*PFN_DeleteRequestFromHandle)(void* handle);
typedef int (*PFN_RequestWrite)(const DeviceSelector* selector, BridgeCallback callback, uint32_t tag,
                                const uint8_t* data, uint32_t length, uint32_t check, uint32_t* unitIdOut);
// Sends one output report (USBBRIDGE_REPORT_SIZE bytes) to the first matching interface.
typedef int (*PFN_RequestWriteOne)(const DeviceSelector* selector, BridgeCallback callback, uint32_t tag,
                                   const uint8_t* data, uint32_t length, uint32_t check, uint32_t* unitIdOut);
// Sends the data once to the interface (LED status); no reply.
typedef int (*PFN_RequestStatusWrite)(const DeviceSelector* selector, BridgeCallback callback, uint32_t tag,
                                      const uint8_t* data, uint32_t length, uint32_t check,
                                      uint32_t* unitIdOut);
typedef int (*PFN_RequestStatusGet)(const DeviceSelector* selector, BridgeCallback callback, uint32_t tag,
                                    uint8_t* data, uint32_t length, uint32_t check, uint32_t* unitIdOut);
// Standing read channel: every input report of the interface, and for the
// vendor interface every change of the keyboard count, reaches the callback.
typedef int (*PFN_RequestAsyncRead)(const DeviceSelector* selector, BridgeCallback callback, uint32_t tag,
                                    uint32_t check, uint32_t* unitIdOut);
typedef int (*PFN_RequestStatusSetFeature)(const DeviceSelector* selector, BridgeCallback callback,
                                           uint32_t tag, const uint8_t* data, uint32_t length, uint32_t check,
                                           uint32_t* unitIdOut);

#ifdef __cplusplus
}
static_assert(sizeof(DeviceSelector) == 16, "DeviceSelector travels as 16 bytes");
#endif
