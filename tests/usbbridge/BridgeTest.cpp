// libUsbBridge.so as the program uses it: loaded with dlopen, bound by name,
// talking to an in-test virtual keyboard over its socket.
#include "ThreadsAtRest.h"
#include "UsbBridge.h"
#include "VkbdServer.h"
#include "WaitFor.h"
#include "vkbd/FirmwareModel.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tarvelon::usbbridge {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A pointer stays null when the library or its symbol is not found.
struct Exports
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
};

// The first call loads the library and later calls reuse the same table. The library is never
// closed, so the pointers stay valid for the whole run. A failed load gives a table of nulls,
// which SetUp turns into a test failure.
const Exports& Lib()
{
    static const Exports exports = [] {
        Exports e;
        // RTLD_NOW makes unresolved functions fail here rather than at a later call. RTLD_LOCAL
        // keeps the library's symbols out of the global scope, so the test reaches them through
        // dlsym.
        void* h = ::dlopen(TARVELON_PROGRAM_DIR "/libUsbBridge.so", RTLD_NOW | RTLD_LOCAL);
        if (!h)
            return e;
        // The parameter is a reference, so decay_t strips it to get the plain pointer type for the
        // cast.
        auto bind = [h](auto& fn, const char* name) {
            fn = reinterpret_cast<std::decay_t<decltype(fn)>>(::dlsym(h, name));
        };
        bind(e.Debug, "Debug");
        bind(e.Init, "Init");
        bind(e.End, "End");
        bind(e.RequestGetDeviceCount, "RequestGetDeviceCount");
        bind(e.DeleteRequestFromUnitId, "DeleteRequestFromUnitId");
        bind(e.DeleteRequestFromHandle, "DeleteRequestFromHandle");
        bind(e.RequestWrite, "RequestWrite");
        bind(e.RequestWriteOne, "RequestWriteOne");
        bind(e.RequestStatusWrite, "RequestStatusWrite");
        bind(e.RequestStatusGet, "RequestStatusGet");
        bind(e.RequestAsyncRead, "RequestAsyncRead");
        bind(e.RequestStatusSetFeature, "RequestStatusSetFeature");
        return e;
    }();
    return exports;
}

// The three selectors share vendor and product and differ in usage page and usage, which pick one
// interface of the same keyboard.
constexpr DeviceSelector kVendor{USBBRIDGE_SELECTOR_KIND,     USBBRIDGE_VENDOR_ID,    USBBRIDGE_PRODUCT_ID,
                                 USBBRIDGE_VENDOR_USAGE_PAGE, USBBRIDGE_VENDOR_USAGE, 0};
constexpr DeviceSelector kConsumer{USBBRIDGE_SELECTOR_KIND,  USBBRIDGE_VENDOR_ID,
                                   USBBRIDGE_PRODUCT_ID,     USBBRIDGE_CONSUMER_USAGE_PAGE,
                                   USBBRIDGE_CONSUMER_USAGE, 0};
constexpr DeviceSelector kLeds{USBBRIDGE_SELECTOR_KIND,   USBBRIDGE_VENDOR_ID,  USBBRIDGE_PRODUCT_ID,
                               USBBRIDGE_LEDS_USAGE_PAGE, USBBRIDGE_LEDS_USAGE, 0};

// What a callback saw, copied out of the notification.
struct Note
{
    std::uint32_t kind = 0;
    std::uint32_t tag = 0;
    // For a count change this is the number of devices; for data it is the number of bytes.
    std::uint32_t length = 0;
    std::vector<std::uint8_t> data;
    // Page and usage stay 0 for notes that carry no data.
    std::uint32_t page = 0;
    std::uint32_t usage = 0;
    std::optional<std::uint16_t> eventCode;
};

// Guards g_notes, which the callback fills and the tests search and empty.
std::mutex g_notesMutex;
std::condition_variable g_notesChanged;
std::vector<Note> g_notes;
std::function<void(const Note&)> g_onNote; // runs inside the callback

// Given to the library as its callback. It copies what the tests need, so no note keeps a pointer
// into the notification.
int Record(const BridgeNotification* n)
{
    Note note;
    note.kind = n->kind;
    note.tag = n->request->tag;
    note.length = n->request->length;
    if (n->kind == USBBRIDGE_KIND_DATA) {
        note.data.assign(n->request->data, n->request->data + n->request->length);
        note.page = n->request->report->interfaceUsagePage;
        note.usage = n->request->report->interfaceUsage;
        // The pointer is null for reports without an event code. The low byte comes first: bytes
        // 0x34 and 0x12 give 0x1234.
        if (const std::uint8_t* code = n->request->report->eventCode)
            note.eventCode = static_cast<std::uint16_t>(code[0] | (code[1] << 8));
    }
    // The hook runs before the note is stored and without the mutex held. Once WaitNote hands out
    // a note, the hook has therefore finished with it.
    if (g_onNote)
        g_onNote(note);
    {
        // The lock ends with this block, so a woken waiter does not run straight into a held
        // mutex.
        std::lock_guard lock(g_notesMutex);
        g_notes.push_back(note);
    }
    g_notesChanged.notify_all();
    return 1;
}

// Waits for a note that matches; returns it.
std::optional<Note> WaitNote(const std::function<bool(const Note&)>& match,
                             std::chrono::milliseconds limit = 3s)
{
    std::unique_lock lock(g_notesMutex);
    std::optional<Note> found;
    // The predicate is tested before the first wait, so a note that arrived earlier is found at
    // once. When the limit passes, the result is empty.
    g_notesChanged.wait_for(lock, limit, [&] {
        for (auto it = g_notes.begin(); it != g_notes.end(); ++it)
            if (match(*it)) {
                // The note is copied before erase invalidates the iterator. Removing it means a
                // second wait for the same kind needs a new note, while notes that did not match
                // stay for later waits.
                found = *it;
                g_notes.erase(it);
                return true;
            }
        return false;
    });
    return found;
}

// Matches a count change on whichever channel reports it; the count travels in the length field.
auto CountIs(std::uint32_t count)
{
    return [count](const Note& n) { return n.kind == USBBRIDGE_KIND_COUNT_CHANGED && n.length == count; };
}

// Gives each test its own directory and socket path and an empty note list. Init and StartKeyboard
// are left to the tests, because their order is part of what is tested.
class BridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Two entries stand for the table: after a failed load both are null, and dlerror gives
        // the reason.
        ASSERT_TRUE(Lib().Init && Lib().RequestStatusSetFeature) << ::dlerror();
        std::string base = (fs::temp_directory_path() / "bridge-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the string's own writable
        // buffer.
        ASSERT_TRUE(::mkdtemp(base.data()));
        m_dir = base;
        m_socket = (m_dir / "vkbd.sock").string();
        ::setenv("USBBRIDGE_BACKEND", "virtual", 1);
        ::setenv("TARVELON_VKBD_SOCKET", m_socket.c_str(), 1);
        // Notes and a hook left by an earlier test must not answer this one's waits.
        std::lock_guard lock(g_notesMutex);
        g_notes.clear();
        g_onNote = nullptr;
    }
    void TearDown() override
    {
        // The library ends first, while the server and the hook still exist. Tests that already
        // called End are fine, because a repeated End also returns 1.
        Lib().End();
        StopKeyboard();
        g_onNote = nullptr;
        fs::remove_all(m_dir);
    }

    // End succeeds within a limit that only catches a hang; how soon it
    // returns is measured in the transport's benchmarks.
    static bool Ends()
    {
        const auto start = std::chrono::steady_clock::now();
        return Lib().End() == 1 && std::chrono::steady_clock::now() - start < 10s;
    }

    void StartKeyboard()
    {
        vkbd::ServerOptions options;
        options.socketPath = m_socket;
        options.bootAbsence = 300ms;
        m_server = std::make_unique<vkbd::VkbdServer>(options);
        std::string error;
        // Start comes before the thread, so an error is reported here in the test's own thread.
        ASSERT_TRUE(m_server->Start(error)) << error;
        m_serverThread = std::thread([this] { m_server->Run(); });
    }
    // Stop has to precede join, since Run occupies the thread until then, and the server is
    // destroyed after its thread is gone. With no server this does nothing, so TearDown may call
    // it after a test has stopped the keyboard itself.
    void StopKeyboard()
    {
        if (!m_server)
            return;
        m_server->Stop();
        m_serverThread.join();
        m_server.reset();
    }

    // Returns the device count or an error code. The check value is computed from the same
    // selector, callback, tag and data that the call passes; a mismatch is refused.
    static int Count(const DeviceSelector& s)
    {
        return Lib().RequestGetDeviceCount(&s, nullptr, 0, CheckValue(&s, nullptr, 0, nullptr, 0), nullptr);
    }
    static int Listen(const DeviceSelector& s, std::uint32_t tag, std::uint32_t* unit = nullptr)
    {
        // Takes the unit id when the caller has no use for it.
        std::uint32_t ignored = 0;
        return Lib().RequestAsyncRead(&s, Record, tag, CheckValue(&s, Record, tag, nullptr, 0),
                                      unit ? unit : &ignored);
    }
    // Gives 1 when the report was written and 0 when no keyboard is there.
    static int WriteOne(const std::array<std::uint8_t, 64>& report)
    {
        return Lib().RequestWriteOne(&kVendor, nullptr, 0, report.data(), 64,
                                     CheckValue(&kVendor, nullptr, 0, report.data(), 64), nullptr);
    }
    // The unit written back identifies the request, so that it can be cancelled later.
    static int StatusWrite(const std::vector<std::uint8_t>& data, std::uint32_t* unit)
    {
        const auto n = static_cast<std::uint32_t>(data.size());
        return Lib().RequestStatusWrite(&kLeds, Record, USBBRIDGE_TAG_DEL, data.data(), n,
                                        CheckValue(&kLeds, Record, USBBRIDGE_TAG_DEL, data.data(), n), unit);
    }
    static std::array<std::uint8_t, 64> ReadInfoReport()
    {
        std::array<std::uint8_t, 64> r{};
        r[0] = 4;
        r[3] = 0x03;
        r[4] = 44;
        // The other bytes in that range are zero, so the sum is 3 + 44 = 47 and fits in one byte.
        r[1] = 0x03 + 44; // checksum of bytes 3-63
        return r;
    }

    fs::path m_dir;
    std::string m_socket;
    std::unique_ptr<vkbd::VkbdServer> m_server;
    std::thread m_serverThread;
};

TEST_F(BridgeTest, CallsBeforeInitAreRefused)
{
    EXPECT_EQ(Count(kVendor), USBBRIDGE_ERR_STATE);
    EXPECT_EQ(Lib().End(), 1); // ending what never started is harmless
}

// SetUp sets the variable again for each test, so this value does not carry over. Init reads it
// when called, and after its failure the library still counts as not started.
TEST_F(BridgeTest, UnknownBackendFailsInit)
{
    ::setenv("USBBRIDGE_BACKEND", "bluetooth", 1);
    EXPECT_LT(Lib().Init(0), 0);
    EXPECT_EQ(Count(kVendor), USBBRIDGE_ERR_STATE);
}

// Each call with a selector, made once with its right check value and once
// with a wrong one.
struct CheckedCall
{
    const char* name;
    // The delta is added to the right check value, so 0 makes a valid call and anything else a
    // wrong one.
    std::function<int(std::uint32_t delta)> call;
};

class BridgeCheckValue : public BridgeTest, public ::testing::WithParamInterface<CheckedCall>
{};

// The deltas 1 and 0x10000 disturb the lower and the upper half of the value, so comparing just
// the low 16 bits would not pass. No keyboard runs here, so an accepted call may return 0.
TEST_P(BridgeCheckValue, WrongValueIsRefusedAndTheRightOneAccepted)
{
    ASSERT_GT(Lib().Init(0), 0);
    EXPECT_EQ(GetParam().call(1), USBBRIDGE_ERR_CHECK);
    EXPECT_EQ(GetParam().call(0x10000), USBBRIDGE_ERR_CHECK);
    EXPECT_GE(GetParam().call(0), 0);
}

// The first byte is 4 and the other 63 are zero.
const std::uint8_t kReport[64] = {4};
const std::uint8_t kStatus[2] = {5, 2};

INSTANTIATE_TEST_SUITE_P(
    Calls, BridgeCheckValue,
    ::testing::Values(
        CheckedCall{"GetDeviceCount",
                    [](std::uint32_t d) {
                        return Lib().RequestGetDeviceCount(
                            &kVendor, nullptr, 0, CheckValue(&kVendor, nullptr, 0, nullptr, 0) + d, nullptr);
                    }},
        CheckedCall{"WriteOne",
                    [](std::uint32_t d) {
                        return Lib().RequestWriteOne(&kVendor, nullptr, 0, kReport, 64,
                                                     CheckValue(&kVendor, nullptr, 0, kReport, 64) + d,
                                                     nullptr);
                    }},
        CheckedCall{"Write",
                    [](std::uint32_t d) {
                        return Lib().RequestWrite(&kVendor, nullptr, 0, kReport, 64,
                                                  CheckValue(&kVendor, nullptr, 0, kReport, 64) + d, nullptr);
                    }},
        CheckedCall{"StatusWrite",
                    [](std::uint32_t d) {
                        std::uint32_t unit = 0;
                        return Lib().RequestStatusWrite(
                            &kLeds, Record, USBBRIDGE_TAG_DEL, kStatus, 2,
                            CheckValue(&kLeds, Record, USBBRIDGE_TAG_DEL, kStatus, 2) + d, &unit);
                    }},
        CheckedCall{"StatusGet",
                    [](std::uint32_t d) {
                        std::uint8_t buffer[2] = {};
                        // The buffer is filled by the call, so it is left out of the check value,
                        // which is computed with a null pointer and length 0.
                        return Lib().RequestStatusGet(&kLeds, nullptr, 0, buffer, 2,
                                                      CheckValue(&kLeds, nullptr, 0, nullptr, 0) + d,
                                                      nullptr);
                    }},
        CheckedCall{"AsyncRead",
                    [](std::uint32_t d) {
                        std::uint32_t unit = 0;
                        // Callback and tag enter the check value here, although no data does.
                        return Lib().RequestAsyncRead(
                            &kVendor, Record, USBBRIDGE_TAG_CTRL,
                            CheckValue(&kVendor, Record, USBBRIDGE_TAG_CTRL, nullptr, 0) + d, &unit);
                    }},
        CheckedCall{"SetFeature",
                    [](std::uint32_t d) {
                        return Lib().RequestStatusSetFeature(&kLeds, nullptr, 0, kStatus, 2,
                                                             CheckValue(&kLeds, nullptr, 0, kStatus, 2) + d,
                                                             nullptr);
                    }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(BridgeTest, BadArgumentsAreRefused)
{
    ASSERT_GT(Lib().Init(0), 0);
    // The check value is right for a null selector, so the refusal comes from the argument itself.
    EXPECT_EQ(Lib().RequestGetDeviceCount(nullptr, nullptr, 0, CheckValue(nullptr, nullptr, 0, nullptr, 0),
                                          nullptr),
              USBBRIDGE_ERR_ARGUMENT);
    // One byte short of the 64 a report needs, again with a matching check value.
    EXPECT_EQ(Lib().RequestWriteOne(&kVendor, nullptr, 0, kReport, 63,
                                    CheckValue(&kVendor, nullptr, 0, kReport, 63), nullptr),
              USBBRIDGE_ERR_ARGUMENT);
    EXPECT_EQ(Lib().RequestWriteOne(&kVendor, nullptr, 0, nullptr, 64, 0, nullptr), USBBRIDGE_ERR_ARGUMENT);
    std::uint32_t unit = 0;
    // An asynchronous read without a callback has nowhere to deliver, so it is refused.
    EXPECT_EQ(
        Lib().RequestAsyncRead(&kVendor, nullptr, 7, CheckValue(&kVendor, nullptr, 7, nullptr, 0), &unit),
        USBBRIDGE_ERR_ARGUMENT);
}

// A missing daemon is not an error: Init succeeds, and the count and the write both give 0.
TEST_F(BridgeTest, WithoutTheDaemonThereIsNoKeyboard)
{
    ASSERT_GT(Lib().Init(0), 0);
    EXPECT_EQ(Count(kVendor), 0);
    EXPECT_EQ(WriteOne(ReadInfoReport()), 0);
}

TEST_F(BridgeTest, KeyboardPresentAtInitIsCountedAtOnce)
{
    // The server runs before Init, so the counts must be right straight after it, with no wait for
    // a notification.
    StartKeyboard();
    ASSERT_GT(Lib().Init(0), 0);
    EXPECT_EQ(Count(kVendor), 1);
    EXPECT_EQ(Count(kConsumer), 1);
    EXPECT_EQ(Count(kLeds), 1);
    // Same vendor and product, but page 1 with usage 2, the HID mouse, which this keyboard does
    // not offer.
    const DeviceSelector mouse{USBBRIDGE_SELECTOR_KIND, USBBRIDGE_VENDOR_ID, USBBRIDGE_PRODUCT_ID, 1, 2, 0};
    EXPECT_EQ(Count(mouse), 0);
}

TEST_F(BridgeTest, DaemonStartAndStopAreAttachAndRemoval)
{
    ASSERT_GT(Lib().Init(0), 0);
    // The channel is opened before a daemon exists. This one request then reports the arrival, the
    // removal and the return.
    ASSERT_EQ(Listen(kVendor, USBBRIDGE_TAG_CTRL), 1);
    StartKeyboard();
    const auto attach = WaitNote(CountIs(1));
    ASSERT_TRUE(attach);
    EXPECT_EQ(attach->tag, USBBRIDGE_TAG_CTRL);
    EXPECT_EQ(Count(kVendor), 1);

    StopKeyboard();
    ASSERT_TRUE(WaitNote(CountIs(0)));
    EXPECT_EQ(Count(kVendor), 0);

    StartKeyboard(); // and back again, without any help from the program
    ASSERT_TRUE(WaitNote(CountIs(1)));
}

TEST_F(BridgeTest, UnplugAndPlugAreRemovalAndAttach)
{
    StartKeyboard();
    ASSERT_GT(Lib().Init(0), 0);
    ASSERT_EQ(Listen(kVendor, USBBRIDGE_TAG_CTRL), 1);
    // Unlike stopping the daemon, this leaves the server and its socket running, so the removal
    // has to come from the keyboard's state.
    m_server->Unplug();
    ASSERT_TRUE(WaitNote(CountIs(0)));
    EXPECT_EQ(Count(kVendor), 0);
    EXPECT_EQ(WriteOne(ReadInfoReport()), 0);
    m_server->Plug();
    ASSERT_TRUE(WaitNote(CountIs(1)));
}

TEST_F(BridgeTest, ReportRoundTripArrivesOnTheVendorChannel)
{
    StartKeyboard();
    ASSERT_GT(Lib().Init(0), 0);
    ASSERT_EQ(Listen(kVendor, USBBRIDGE_TAG_CTRL), 1);
    ASSERT_EQ(WriteOne(ReadInfoReport()), 1);
    // Matching on data skips count changes that may arrive before the reply.
    const auto reply = WaitNote([](const Note& n) { return n.kind == USBBRIDGE_KIND_DATA; });
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->tag, USBBRIDGE_TAG_CTRL);
    EXPECT_EQ(reply->page, USBBRIDGE_VENDOR_USAGE_PAGE);
    EXPECT_EQ(reply->usage, USBBRIDGE_VENDOR_USAGE);
    // Vendor replies are plain reports, so the code is empty rather than 0.
    EXPECT_FALSE(reply->eventCode);
    ASSERT_EQ(reply->data.size(), 64u);
    EXPECT_EQ(reply->data[3], 0x03);
    EXPECT_EQ(reply->data[7], 0x00);
    // Bytes 16 and 17 hold the version, low byte first: 0x02 and 0x01 give 0x0102.
    EXPECT_EQ(reply->data[8 + 8] | (reply->data[8 + 9] << 8), 0x0102); // firmware version
}

TEST_F(BridgeTest, ConsumerEventsCarryTheirCode)
{
    StartKeyboard();
    ASSERT_GT(Lib().Init(0), 0);
    ASSERT_EQ(Listen(kConsumer, USBBRIDGE_TAG_CONS), 1);
    // Each event is waited for and taken out of the list before the next is raised, so a code
    // cannot be matched with the wrong note.
    for (std::uint16_t code :
         {vkbd::kEventBankToggle, vkbd::kEventSettingsChanged, vkbd::kEventIndicatorOn}) {
        m_server->RaiseEvent(code);
        const auto event = WaitNote([](const Note& n) { return n.kind == USBBRIDGE_KIND_DATA; });
        ASSERT_TRUE(event);
        EXPECT_EQ(event->tag, USBBRIDGE_TAG_CONS);
        EXPECT_EQ(event->page, USBBRIDGE_CONSUMER_USAGE_PAGE);
        // An empty optional is unequal to every code, so a missing code fails here too.
        EXPECT_EQ(event->eventCode, code);
    }
}

TEST_F(BridgeTest, StatusWritesReachTheKeyboardAndCanBeCancelled)
{
    StartKeyboard();
    ASSERT_GT(Lib().Init(0), 0);
    std::uint32_t unit = 0;
    ASSERT_EQ(StatusWrite({0x05, 0x03}, &unit), 1);
    EXPECT_NE(unit, 0u);
    const std::vector<std::uint8_t> expected{0x05, 0x03};
    // The write reaches the server on another thread, so the model is polled for up to a second.
    // The result is ignored because the comparison below shows the bytes when they differ.
    tarvelon::testing::WaitFor([&] { return m_server->Model().LastStatusWrite() == expected; }, 1s, 5ms);
    EXPECT_EQ(m_server->Model().LastStatusWrite(), expected);
    // The request can still be deleted after its bytes were delivered. The second call gives 0
    // because the unit is gone by then.
    EXPECT_EQ(Lib().DeleteRequestFromUnitId(unit), 1);
    EXPECT_EQ(Lib().DeleteRequestFromUnitId(unit), 0);
}

TEST_F(BridgeTest, CancelledChannelHearsNothingMore)
{
    StartKeyboard();
    ASSERT_GT(Lib().Init(0), 0);
    std::uint32_t unit = 0;
    ASSERT_EQ(Listen(kVendor, USBBRIDGE_TAG_CTRL, &unit), 1);
    ASSERT_EQ(Lib().DeleteRequestFromUnitId(unit), 1);
    ASSERT_EQ(WriteOne(ReadInfoReport()), 1);
    // The write itself succeeds, but its reply must reach nobody. A passing run waits the full
    // limit, which is why it is short.
    EXPECT_FALSE(WaitNote([](const Note&) { return true; }, 300ms));
}

TEST_F(BridgeTest, CallbackMayCallBackIntoTheLibrary)
{
    // The program answers a bank toggle from inside the callback: it cancels
    // its previous status write and sends a new one.
    StartKeyboard();
    ASSERT_GT(Lib().Init(0), 0);
    ASSERT_EQ(Listen(kConsumer, USBBRIDGE_TAG_CONS), 1);
    std::uint32_t previous = 0;
    ASSERT_EQ(StatusWrite({0x05, 0x02}, &previous), 1);
    // Atomic because the callback runs outside the test's own thread.
    std::atomic<int> reentered{0};
    g_onNote = [&](const Note& n) {
        // Notes without a code also differ from the toggle, so count changes leave here.
        if (n.eventCode != vkbd::kEventBankToggle)
            return;
        Lib().DeleteRequestFromUnitId(previous);
        std::uint32_t next = 0;
        if (StatusWrite({0x05, 0x03}, &next) == 1)
            ++reentered;
    };
    m_server->RaiseEvent(vkbd::kEventBankToggle);
    // The hook finishes before its note can be found, so the counter is final when this returns. A
    // library that held its own lock during the callback could hang in the hook instead, and this
    // wait would run out.
    ASSERT_TRUE(WaitNote([](const Note& n) { return n.eventCode.has_value(); }));
    EXPECT_EQ(reentered.load(), 1);
}

TEST_F(BridgeTest, EndWithThreadsRunningReturnsPromptly)
{
    StartKeyboard();
    ASSERT_GT(Lib().Init(0), 0);
    ASSERT_EQ(Listen(kVendor, USBBRIDGE_TAG_CTRL), 1);
    ASSERT_EQ(Listen(kConsumer, USBBRIDGE_TAG_CONS), 1);
    EXPECT_TRUE(Ends());
    // Ending twice is accepted, and afterwards calls are refused as they were before Init.
    EXPECT_EQ(Lib().End(), 1);
    EXPECT_EQ(Count(kVendor), USBBRIDGE_ERR_STATE);
}

// No keyboard is started. Waiting for the other threads to rest makes End meet the connection
// thread asleep, where it must be woken instead of waiting out its pause.
TEST_F(BridgeTest, EndWhileWaitingForTheDaemonReturnsPromptly)
{
    ASSERT_GT(Lib().Init(0), 0);
    // The connection thread, finding no daemon, rests in its back-off wait.
    ASSERT_TRUE(tarvelon::testing::WaitFor([] { return tarvelon::testing::OtherThreadsAtRest(); }));
    EXPECT_TRUE(Ends());
}

// This backend looks at real devices, so the zero count relies on the test machine having no such
// keyboard attached. Listening is still accepted, and End must return with that request open.
TEST_F(BridgeTest, HidrawWithoutAKeyboardCountsNone)
{
    ::setenv("USBBRIDGE_BACKEND", "hidraw", 1);
    ASSERT_GT(Lib().Init(0), 0);
    EXPECT_EQ(Count(kVendor), 0);
    EXPECT_EQ(WriteOne(ReadInfoReport()), 0);
    ASSERT_EQ(Listen(kVendor, USBBRIDGE_TAG_CTRL), 1);
    EXPECT_TRUE(Ends());
}

} // namespace
} // namespace tarvelon::usbbridge
