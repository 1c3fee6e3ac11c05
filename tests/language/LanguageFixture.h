// A temporary program folder with language files written by the test, and a
// registry file of its own.
#pragma once

#include "platform/RegistryStore.h"
#include "skin/Language.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace tarvelon::skin::testing {

class LanguageFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvelon-lang-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        m_registry = std::make_unique<platform::RegistryStore>(m_folder / "config" / "registry.reg");
    }
    void TearDown() override
    {
        m_language.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // Writes bytes over the file in place (same inode), as an editor that does not rename does.
    static void WriteInPlace(const std::filesystem::path& file, std::string_view bytes)
    {
        // Truncating an existing file keeps its inode.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    void WriteLanguageFile(std::string_view name, std::string_view bytes) const
    {
        WriteInPlace(m_folder / name, bytes);
    }

    Language& MakeLanguage(uint16_t systemId = 0x0409)
    {
        m_systemId = systemId;
        m_language = std::make_unique<Language>(m_folder, *m_registry, [this] { return m_systemId; });
        return *m_language;
    }

    std::optional<uint32_t> StoredDword() const
    {
        return m_registry->ReadDword(kLanguageRegistryKey, kLanguageRegistryValue);
    }

    std::filesystem::path m_folder;
    std::unique_ptr<platform::RegistryStore> m_registry;
    std::unique_ptr<Language> m_language;
    uint16_t m_systemId = 0x0409;
};

} // namespace tarvelon::skin::testing
