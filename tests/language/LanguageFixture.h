// A temporary program folder with language files written by the test, and a
// registry file of its own.
#pragma once

#include "WaitFor.h"
#include "language/Language.h"
#include "platform/RegistryStore.h"

#include <chrono>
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

namespace tarvelon::language::testing {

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
        if (!m_link.empty()) {
            std::filesystem::remove(m_link, ignored);
        }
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

    // throughLink: the program folder is reached through a symbolic link, whose files the
    // language cannot follow by change notices, so it checks them at every lookup.
    Language& MakeLanguage(uint16_t systemId = 0x0409, bool throughLink = false)
    {
        m_systemId = systemId;
        m_followed = !throughLink;
        std::filesystem::path folder = m_folder;
        if (throughLink) {
            folder = m_folder.parent_path() / (m_folder.filename().string() + "-link");
            std::filesystem::create_directory_symlink(m_folder, folder);
            m_link = folder;
        }
        m_language = std::make_unique<Language>(folder, *m_registry, [this] { return m_systemId; });
        return *m_language;
    }

    // What lookup gives after an edit: followed by change notices, the edit shows once its
    // notice arrives, which is awaited for up to five seconds; otherwise at the very next lookup.
    template <typename Lookup>
    std::string AfterEdit(Lookup lookup, std::string_view expected) const
    {
        std::string text = lookup();
        if (m_followed && text != expected) {
            tarvelon::testing::WaitFor(
                [&] {
                    text = lookup();
                    return text == expected;
                },
                std::chrono::seconds(5), std::chrono::milliseconds(1));
        }
        return text;
    }

    std::optional<uint32_t> StoredDword() const
    {
        return m_registry->ReadDword(kLanguageRegistryKey, kLanguageRegistryValue);
    }

    std::filesystem::path m_folder;
    std::unique_ptr<platform::RegistryStore> m_registry;
    std::unique_ptr<Language> m_language;
    uint16_t m_systemId = 0x0409;
    bool m_followed = true;
    std::filesystem::path m_link;
};

} // namespace tarvelon::language::testing
