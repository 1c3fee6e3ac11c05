// Every test of this folder runs with its own HOME and XDG folders, so nothing
// it starts can touch the user's own.
#include <memory>

#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace {

class IsolatedHome : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_home = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_home->isValid());
        const QByteArray root = m_home->path().toLocal8Bit();
        qputenv("HOME", root);
        qputenv("XDG_CONFIG_HOME", root + "/config");
        qputenv("XDG_DATA_HOME", root + "/data");
        qputenv("XDG_RUNTIME_DIR", root);
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    void TearDown() override { m_home.reset(); }

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

[[maybe_unused]] ::testing::Environment* const kIsolatedHome =
    ::testing::AddGlobalTestEnvironment(new IsolatedHome);

} // namespace
