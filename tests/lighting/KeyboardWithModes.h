// The lighting tests' keyboard: the firmware model in the process listing the
// given lighting modes, a started device link to it, and a fresh user folder
// for each test.
#pragma once

#include "device/DeviceLink.h"
#include "device/testing/VirtualKeyboard.h"
#include "profiles/UserFolder.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarvelon::lighting {

inline vkbd::ModelOptions WithModes(std::vector<uint8_t> modes)
{
    vkbd::ModelOptions options;
    options.modes = std::move(modes);
    return options;
}

class KeyboardWithModes : public ::testing::Test
{
protected:
    explicit KeyboardWithModes(std::vector<uint8_t> modes)
        : m_keyboard(WithModes(std::move(modes))), m_link(m_keyboard.Functions())
    {}

    void SetUp() override
    {
        ASSERT_EQ(m_link.Start(), device::LINK_OK);
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::filesystem::path root =
            std::filesystem::temp_directory_path() /
            ("lighting-" + std::string(test->test_suite_name()) + "-" + test->name());
        std::filesystem::remove_all(root);
        m_paths = profiles::UserPaths::Under(root, std::filesystem::path(TARVELON_SOURCE_DIR) / "resources");
        std::filesystem::create_directories(m_paths.userFolder);
    }
    void TearDown() override { m_link.Stop(); }

    std::vector<uint8_t> Params() { return m_keyboard.Model().Dump({vkbd::AreaKind::Params}); }

    device::VirtualKeyboard m_keyboard;
    device::DeviceLink m_link;
    profiles::UserPaths m_paths;
};

} // namespace tarvelon::lighting
