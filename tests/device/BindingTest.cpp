// Binding the transport library: all twelve functions or nothing.
#include "device/Transport.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace tarvelon::device {
namespace {

// Outlives a single test, so the test that lowers it sets it back to 1 at its end.
int g_initResult = 1;
int g_initCalls = 0;
// Any flags other than 0 give -99, which fails the binding just as a bad Init result does, so
// passing the wrong argument shows up too.
int FakeInit(int flags)
{
    ++g_initCalls;
    return flags == 0 ? g_initResult : -99;
}
int FakeAny()
{
    return 1;
}

// An export table with every name present except `missing`.
std::map<std::string, void*> Exports(const std::string& missing = {})
{
    std::map<std::string, void*> table;
    for (const char* name : TransportExportNames())
        if (name != missing)
            table[name] =
                reinterpret_cast<void*>(std::string(name) == "Init" ? reinterpret_cast<void (*)()>(&FakeInit)
                                                                    : reinterpret_cast<void (*)()>(&FakeAny));
    return table;
}

// A name not in the table resolves to nullptr, which is how a missing export looks to
// BindTransport. The name is recorded before the lookup, so `asked` would also show names that
// were not found.
BindResult Bind(const std::map<std::string, void*>& table, std::vector<std::string>* asked = nullptr)
{
    return BindTransport([&](const char* name) -> void* {
        if (asked)
            asked->push_back(name);
        const auto it = table.find(name);
        return it == table.end() ? nullptr : it->second;
    });
}

TEST(Binding, ResolvesTheTwelveExportsInOrderThenCallsInitWithZero)
{
    g_initResult = 1;
    g_initCalls = 0;
    std::vector<std::string> asked;
    const BindResult result = Bind(Exports(), &asked);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.transport.Complete());
    // Comparing whole vectors makes a skipped, repeated, extra or reordered lookup fail, not only
    // a missing one.
    EXPECT_EQ(asked, (std::vector<std::string>{
                         "Debug", "Init", "End", "RequestGetDeviceCount", "DeleteRequestFromUnitId",
                         "DeleteRequestFromHandle", "RequestWrite", "RequestWriteOne", "RequestStatusWrite",
                         "RequestStatusGet", "RequestAsyncRead", "RequestStatusSetFeature"}));
    EXPECT_EQ(g_initCalls, 1);
}

class MissingExportTest : public ::testing::TestWithParam<const char*>
{};

TEST_P(MissingExportTest, FailsAsAWholeAndNamesTheExport)
{
    g_initCalls = 0;
    const BindResult result = Bind(Exports(GetParam()));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.transport.Init) << "nothing half-bound is handed out";
    EXPECT_FALSE(result.transport.Debug);
    EXPECT_NE(result.error.find(GetParam()), std::string::npos) << result.error;
    EXPECT_EQ(g_initCalls, 0) << "Init is not called on a partial binding";
}

INSTANTIATE_TEST_SUITE_P(EachExport, MissingExportTest, ::testing::ValuesIn(TransportExportNames()));

TEST(Binding, InitGivingZeroOrLessIsAFailure)
{
    // Every export is present here, so only Init's return value can make the binding fail. Zero
    // counts as failure along with the negatives.
    for (int init : {0, -1, -4}) {
        g_initResult = init;
        const BindResult result = Bind(Exports());
        EXPECT_FALSE(result.ok) << init;
        EXPECT_FALSE(result.transport.Complete()) << init;
        EXPECT_NE(result.error.find("Init"), std::string::npos) << result.error;
    }
    g_initResult = 1;
}

TEST(Binding, MissingLibraryIsAFailureWithTheReason)
{
    const BindResult result = LoadTransport("/nonexistent/tarvelon/program/folder");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("libUsbBridge.so"), std::string::npos) << result.error;
    // An empty folder must fail as well.
    EXPECT_FALSE(LoadTransport({}).ok);
}

} // namespace
} // namespace tarvelon::device
