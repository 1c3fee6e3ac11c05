/*
 * Keeps settings in one text file, with no copy held between calls. A method normalizes the key
 * path, takes the store's mutex, and then either loads the file to read it or gives Modify a
 * lambda, which runs between loading and writing back under a folder lock. The mutex orders
 * threads that share one store, the folder lock orders writers in different processes; reads take
 * only the mutex and rely on the atomic replacement to see a whole file. AppProfile builds section
 * paths and forwards to a store it does not own, so the store must outlive it.
 */
#include "platform/RegistryStore.h"

#include "platform/FileIo.h"
#include "platform/Paths.h"
#include "platform/RegistryFormat.h"
#include "platform/TextCodec.h"
#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tarvelon::platform {
namespace {

// Refuses NUL only: line breaks are allowed in names and strings because Format escapes them. The
// explicit length makes the search set hold the NUL itself.
bool ValidName(std::string_view name)
{
    return name.find_first_of(std::string_view("\0", 1)) == std::string_view::npos;
}

// Holds an exclusive flock on the store's folder: writers in other processes wait for us.
class FolderLock
{
public:
    // The folder is locked and not the file, since each write replaces the file and a lock on the
    // old one would not stop a process that opens the new one. The folder must exist by now. The
    // wait has no time limit, and a failure to open or to lock both show as Held() being false.
    explicit FolderLock(const std::filesystem::path& folder)
        : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd.Valid() && ::flock(m_fd.Get(), LOCK_EX) != 0) {
            m_fd.Reset();
        }
    }
    bool Held() const { return m_fd.Valid(); }

private:
    UniqueFd m_fd; // closing it releases the lock
};

// A bare name such as registry.reg has an empty parent, which could not be opened; "." stands for
// the same folder.
std::filesystem::path FolderOf(const std::filesystem::path& file)
{
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

// The hive as stored; a missing file is an empty hive, an unreadable one is nullopt.
std::optional<registry::Hive> LoadHive(const std::filesystem::path& file)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        // An error means the file's existence is unknown, which must not be taken for an empty
        // hive: the next write would then wipe what is stored.
        return ec ? std::nullopt : std::optional<registry::Hive>(registry::Hive{});
    }
    auto bytes = ReadWholeFile(file);
    if (!bytes) {
        return std::nullopt;
    }
    return registry::Parse(*bytes);
}

// Runs change on the stored hive under the folder lock and writes it back when it asks to.
// change returns false to skip writing. False when the file could not be read or written.
template <class Change>
bool Modify(const std::filesystem::path& file, Change change)
{
    const auto folder = FolderOf(file);
    std::error_code ec;
    // The error is not looked at here because a folder that could not be made also fails to open
    // for the lock below.
    std::filesystem::create_directories(folder, ec);
    FolderLock lock(folder);
    if (!lock.Held()) {
        return false;
    }
    // Loaded only once the lock is held, which lasts until return, so no other writer's change can
    // fall between this read and the write.
    auto hive = LoadHive(file);
    if (!hive) {
        return false; // never overwrite values we could not read
    }
    if (!change(*hive)) {
        // Nothing to change counts as success, and the file is left untouched.
        return true;
    }
    // Private settings: a new file is readable by its owner only.
    return WriteFileAtomically(file, registry::Format(*hive), SystemFileIo(), 0600u).ok;
}

} // namespace

RegistryStore::RegistryStore(std::filesystem::path file) : m_file(std::move(file)) {}

std::filesystem::path RegistryStore::DefaultFile()
{
    return XdgConfigHome() / "tarvelon" / "registry.reg";
}

bool RegistryStore::OpenOrCreateKey(std::string_view key)
{
    const auto path = registry::NormalizeKeyPath(key);
    if (!path) {
        return false;
    }
    std::lock_guard guard(m_mutex);
    return Modify(m_file, [&](registry::Hive& hive) {
        // An existing key skips the write, and Modify still reports success.
        if (hive.FindKey(*path) != nullptr) {
            return false;
        }
        hive.OpenOrCreateKey(*path);
        return true;
    });
}

bool RegistryStore::KeyExists(std::string_view key) const
{
    const auto path = registry::NormalizeKeyPath(key);
    std::lock_guard guard(m_mutex);
    // A malformed path gives no hive, so the file is not read and path is not dereferenced below.
    const auto hive = path ? LoadHive(m_file) : std::nullopt;
    return hive && hive->FindKey(*path) != nullptr;
}

std::optional<uint32_t> RegistryStore::ReadDword(std::string_view key, std::string_view name) const
{
    const auto path = registry::NormalizeKeyPath(key);
    std::lock_guard guard(m_mutex);
    const auto hive = path ? LoadHive(m_file) : std::nullopt;
    const registry::Key* found = hive ? hive->FindKey(*path) : nullptr;
    const registry::Value* value = found ? registry::FindValue(*found, name) : nullptr;
    // A string is not converted, even if it looks like a number; ReadString refuses a DWORD in the
    // same way.
    if (value == nullptr || !value->isDword) {
        return std::nullopt;
    }
    return value->dword;
}

std::optional<std::string> RegistryStore::ReadString(std::string_view key, std::string_view name) const
{
    const auto path = registry::NormalizeKeyPath(key);
    std::lock_guard guard(m_mutex);
    const auto hive = path ? LoadHive(m_file) : std::nullopt;
    const registry::Key* found = hive ? hive->FindKey(*path) : nullptr;
    const registry::Value* value = found ? registry::FindValue(*found, name) : nullptr;
    // A stored empty string is returned as an empty string, so it stays distinct from a missing
    // value.
    if (value == nullptr || value->isDword) {
        return std::nullopt;
    }
    return value->text;
}

namespace {

// Shared by both Write methods: the caller fills in type and content and leaves the name empty, to
// be set here. The file is rewritten even when the new value equals the old one.
bool SetValue(std::mutex& mutex, const std::filesystem::path& file, std::string_view key,
              std::string_view name, registry::Value value)
{
    const auto path = registry::NormalizeKeyPath(key);
    if (!path || !ValidName(name) || !ValidName(value.text)) {
        return false;
    }
    value.name = std::string(name);
    std::lock_guard guard(mutex);
    return Modify(file, [&](registry::Hive& hive) {
        registry::Key& target = hive.OpenOrCreateKey(*path);
        for (registry::Value& existing : target.values) {
            if (EqualsIgnoreAsciiCase(existing.name, name)) {
                value.name = existing.name; // the first spelling stays
                // Replaces type and content together, so a DWORD can take the place of a string.
                existing = std::move(value);
                return true;
            }
        }
        target.values.push_back(std::move(value));
        return true;
    });
}

} // namespace

bool RegistryStore::WriteDword(std::string_view key, std::string_view name, uint32_t value)
{
    return SetValue(m_mutex, m_file, key, name, {{}, true, value, {}});
}

bool RegistryStore::WriteString(std::string_view key, std::string_view name, std::string_view value)
{
    return SetValue(m_mutex, m_file, key, name, {{}, false, 0, std::string(value)});
}

bool RegistryStore::DeleteValue(std::string_view key, std::string_view name)
{
    const auto path = registry::NormalizeKeyPath(key);
    if (!path) {
        return false;
    }
    std::lock_guard guard(m_mutex);
    return Modify(m_file, [&](registry::Hive& hive) {
        registry::Key* target = hive.FindKey(*path);
        if (target == nullptr) {
            return false;
        }
        // The count decides whether to write: removing nothing skips the write and still ends in
        // true, as does a missing key.
        return std::erase_if(target->values, [&](const registry::Value& v) {
                   return EqualsIgnoreAsciiCase(v.name, name);
               }) > 0;
    });
}

AppProfile::AppProfile(RegistryStore& store, std::string registryKeyName, std::string applicationName)
    : m_store(store), m_registryKeyName(std::move(registryKeyName)),
      m_applicationName(std::move(applicationName))
{}

// The parts are joined unchecked and the store validates the result. An empty section leaves a
// trailing separator, which the store refuses, so reads fall back to the default and writes return
// false.
std::string AppProfile::SectionKey(std::string_view section) const
{
    return "Software\\" + m_registryKeyName + "\\" + m_applicationName + "\\" + std::string(section);
}

std::string AppProfile::GetString(std::string_view section, std::string_view name, std::string_view def) const
{
    return m_store.ReadString(SectionKey(section), name).value_or(std::string(def));
}

int AppProfile::GetInt(std::string_view section, std::string_view name, int def) const
{
    const auto value = m_store.ReadDword(SectionKey(section), name);
    // The unsigned value is turned back into a signed one: WriteInt stores -1 as ffffffff and this
    // returns -1.
    return value ? static_cast<int>(*value) : def;
}

bool AppProfile::WriteString(std::string_view section, std::string_view name, std::string_view value)
{
    return m_store.WriteString(SectionKey(section), name, value);
}

bool AppProfile::WriteInt(std::string_view section, std::string_view name, int value)
{
    return m_store.WriteDword(SectionKey(section), name, static_cast<uint32_t>(value));
}

} // namespace tarvelon::platform
