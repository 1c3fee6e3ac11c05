// The per-user registry stand-in: typed values (DWORD or string) under key paths such as
// "Software\\Nivora-X1", kept in one text file in a ".reg"-like layout. Every call reads the file
// anew, as registry reads see other processes' writes; every write replaces the file atomically
// while holding a lock on its folder, so concurrent writers never lose each other's values.
// Key paths and value names compare without regard to ASCII case.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelon::platform {

class RegistryStore
{
public:
    explicit RegistryStore(std::filesystem::path file);

    // $XDG_CONFIG_HOME/tarvelon/registry.reg (XDG_CONFIG_HOME defaulting to ~/.config).
    static std::filesystem::path DefaultFile();

    const std::filesystem::path& File() const { return m_file; }

    // Opens key, creating it (and the file and its folder) when missing. False when it can do
    // neither or the key path is malformed (empty part, line break or NUL).
    bool OpenOrCreateKey(std::string_view key);
    // True when key exists in the file.
    bool KeyExists(std::string_view key) const;

    // nullopt when the key or value is missing or the value is not a DWORD.
    std::optional<uint32_t> ReadDword(std::string_view key, std::string_view name) const;
    // nullopt when the key or value is missing or the value is not a string.
    std::optional<std::string> ReadString(std::string_view key, std::string_view name) const;

    // Set a value (replacing one of any type), creating the key when missing. False when the file
    // cannot be written or the names are malformed; strings may not hold NUL.
    bool WriteDword(std::string_view key, std::string_view name, uint32_t value);
    bool WriteString(std::string_view key, std::string_view name, std::string_view value);
    // Removes a value; true when it is gone afterwards.
    bool DeleteValue(std::string_view key, std::string_view name);

private:
    std::filesystem::path m_file;
    mutable std::mutex m_mutex;
};

// The framework's application profile on top of the store: values of a section live under
// "Software\\<registryKeyName>\\<applicationName>\\<section>".
class AppProfile
{
public:
    AppProfile(RegistryStore& store, std::string registryKeyName, std::string applicationName);

    std::string SectionKey(std::string_view section) const;
    // The string value, or def when missing or not a string.
    std::string GetString(std::string_view section, std::string_view name, std::string_view def) const;
    // The DWORD value as int, or def when missing or not a DWORD.
    int GetInt(std::string_view section, std::string_view name, int def) const;
    // True on success.
    bool WriteString(std::string_view section, std::string_view name, std::string_view value);
    bool WriteInt(std::string_view section, std::string_view name, int value);

private:
    RegistryStore& m_store;
    std::string m_registryKeyName;
    std::string m_applicationName;
};

} // namespace tarvelon::platform
