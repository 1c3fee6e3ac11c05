#include "language/Language.h"

#include "platform/FileChangeWatch.h"
#include "platform/IniFile.h"
#include "platform/RegistryStore.h"
#include "platform/TextCodec.h"

#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unordered_map>
#include <utility>

namespace tarvelon::language {
namespace {

struct LanguageFold
{
    uint16_t systemId;
    uint16_t languageId;
};

constexpr LanguageFold kLanguageFolds[] = {
    {0x0C04, 0x0804}, // Chinese (Hong Kong)
    {0x0809, 0x0409}, // English (United Kingdom)
    {0x0C09, 0x0409}, // English (Australia)
    {0x1009, 0x0409}, // English (Canada)
    {0x1409, 0x0409}, // English (New Zealand)
    {0x1809, 0x0409}, // English (Ireland)
    {0x1C09, 0x0409}, // English (South Africa)
    {0x2009, 0x0409}, // English (Jamaica)
    {0x2409, 0x0409}, // English (Caribbean)
    {0x2809, 0x0409}, // English (Belize)
    {0x2C09, 0x0409}, // English (Trinidad)
};

constexpr uint16_t kFallbackLanguage = 0x0409;

// A file counts as unchanged only when all of these are. The change time catches an edit whose
// modification time was set back.
struct FileStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNs = 0;
    long long changedNs = 0;

    bool operator==(const FileStamp&) const = default;
};

long long Nanoseconds(const timespec& time)
{
    return static_cast<long long>(time.tv_sec) * 1'000'000'000LL + time.tv_nsec;
}

std::optional<FileStamp> StampOf(const std::filesystem::path& file)
{
    struct stat info
    {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return FileStamp{info.st_dev, info.st_ino, info.st_size, Nanoseconds(info.st_mtim),
                     Nanoseconds(info.st_ctim)};
}

long long NowNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

// File times tick in steps (a few milliseconds on most Linux file systems, up to two seconds on
// some), so an edit right after a read can leave the stamp exactly as it was. A copy read within
// this window after the file's last change is checked again at the next lookup.
constexpr long long kSettleNs = 2'000'000'000LL;

bool Settled(const FileStamp& stamp, long long readAtNs)
{
    return readAtNs - stamp.modifiedNs >= kSettleNs && readAtNs - stamp.changedNs >= kSettleNs;
}

bool IsSupported(uint16_t id)
{
    if (id == 0) {
        return false; // an empty slot of the table, not a language
    }
    for (const uint16_t supported : kSupportedLanguages) {
        if (supported == id) {
            return true;
        }
    }
    return false;
}

int IndexOf(uint16_t id)
{
    for (std::size_t i = 0; i < kSupportedLanguages.size(); ++i) {
        if (id != 0 && kSupportedLanguages[i] == id) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

int ClampIndex(int languageIndex)
{
    return languageIndex < 0 || languageIndex >= static_cast<int>(kSupportedLanguages.size()) ? 0
                                                                                              : languageIndex;
}

// Case-insensitive names, as the INI engine compares them: keys are stored upper-cased.
char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

struct TransparentHash
{
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// "SECTION" + line break + "KEY", upper-cased; a line break never appears in a name.
std::string IndexKey(std::string_view section, std::string_view key)
{
    std::string composed;
    composed.reserve(section.size() + key.size() + 1);
    for (const char c : section) {
        composed.push_back(AsciiUpper(c));
    }
    composed.push_back('\n');
    for (const char c : key) {
        composed.push_back(AsciiUpper(c));
    }
    return composed;
}

} // namespace

// A parsed language file with its values indexed by name, so a lookup is one hash probe.
// Built once per parse; answers exactly as IniDocument::Find does (first section of a name,
// first key of a name within it).
class Language::Index
{
public:
    explicit Index(platform::IniDocument document) : m_document(std::move(document))
    {
        for (const std::string& section : m_document.Sections()) {
            for (const std::string& key : m_document.Keys(section)) {
                if (const auto value = m_document.Find(section, key)) {
                    m_values.emplace(IndexKey(section, key), *value);
                }
            }
        }
    }
    Index(const Index&) = delete;
    Index& operator=(const Index&) = delete;

    std::optional<std::string_view> Find(std::string_view section, std::string_view key) const
    {
        const auto found = m_values.find(IndexKey(section, key));
        if (found == m_values.end()) {
            return std::nullopt;
        }
        return found->second;
    }

private:
    platform::IniDocument m_document; // owns the text the views point into; never moved
    std::unordered_map<std::string, std::string_view, TransparentHash, std::equal_to<>> m_values;
};

struct Language::Cache
{
    using Followed = std::shared_ptr<const platform::FileChangeWatch::Followed>;

    // What is known of one file: its stamp when read (none when it was missing), and the
    // count of change notices seen before that look, when the file is followed.
    struct Seen
    {
        bool valid = false;
        std::optional<FileStamp> stamp;
        long long readAtNs = 0;
        std::optional<uint64_t> notices;

        // True when a notice count taken now says nothing changed since the look.
        bool Unchanged(const Followed& followed) const
        {
            if (!valid || !notices || !followed) {
                return false;
            }
            const auto now = followed->Changes();
            return now && *now == *notices;
        }
    };
    struct File : Seen
    {
        std::shared_ptr<const Index> index; // null when missing or unreadable
    };
    struct Registry : Seen
    {
        uint16_t id = 0;
    };

    // With change notices a lookup of an unchanged file makes no system call at all;
    // without them (or for a file that cannot be followed) every lookup checks the stamp.
    platform::FileChangeWatch watch;
    std::array<std::filesystem::path, kSupportedLanguages.size()> paths;
    std::array<Followed, kSupportedLanguages.size()> followedFiles; // fixed after construction
    Followed followedRegistry;                                      // fixed after construction
    std::array<File, kSupportedLanguages.size()> files;
    Registry registry;
};

uint16_t FoldSystemLanguage(uint16_t systemId)
{
    for (const LanguageFold& fold : kLanguageFolds) {
        if (fold.systemId == systemId) {
            return fold.languageId;
        }
    }
    return systemId;
}

Language::Language(std::filesystem::path programFolder, platform::RegistryStore& registry,
                   std::function<uint16_t()> systemLanguage)
    : m_programFolder(std::move(programFolder)), m_registry(registry),
      m_systemLanguage(std::move(systemLanguage)), m_cache(std::make_unique<Cache>())
{
    for (std::size_t i = 0; i < kSupportedLanguages.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Lang%04X.ini", static_cast<unsigned>(kSupportedLanguages[i]));
        m_cache->paths[i] = m_programFolder / name;
        m_cache->followedFiles[i] = m_cache->watch.Follow(m_cache->paths[i]);
    }
    m_cache->followedRegistry = m_cache->watch.Follow(m_registry.File());
}

Language::~Language() = default;

uint16_t Language::CurrentLanguageId()
{
    return CurrentId();
}

int Language::CurrentLanguageIndex()
{
    return IndexOf(CurrentId());
}

uint16_t Language::CurrentId() const
{
    Cache::Registry& cached = m_cache->registry;
    const Cache::Followed& followed = m_cache->followedRegistry;
    {
        std::lock_guard lock(m_mutex);
        if (cached.Unchanged(followed)) {
            return cached.id;
        }
    }
    // Counted before the look, so a change during it shows at the next call.
    const std::optional<uint64_t> notices = followed ? followed->Changes() : std::nullopt;
    const auto stamp = StampOf(m_registry.File());
    std::lock_guard lock(m_mutex);
    if (cached.valid && stamp && cached.stamp == stamp && Settled(*stamp, cached.readAtNs)) {
        cached.notices = notices;
        return cached.id;
    }
    cached = {};

    const long long readAtNs = NowNs();
    const auto stored = m_registry.ReadDword(kLanguageRegistryKey, kLanguageRegistryValue);
    if (stored && *stored != 0) {
        // A stored id is used as it is, even one without a file (its lookups read index 0).
        const auto id = static_cast<uint16_t>(*stored);
        if (stamp) {
            cached.valid = true;
            cached.stamp = stamp;
            cached.readAtNs = readAtNs;
            cached.notices = notices;
            cached.id = id;
        }
        return id;
    }
    if (!stored) {
        // Missing, or of another type: the value becomes a DWORD 0 before the choice replaces it.
        m_registry.WriteDword(kLanguageRegistryKey, kLanguageRegistryValue, 0);
    }
    return ChooseAndStore();
}

uint16_t Language::ChooseAndStore() const
{
    const uint16_t systemId = m_systemLanguage ? m_systemLanguage() : 0;
    const uint16_t folded = FoldSystemLanguage(systemId);
    const uint16_t chosen = IsSupported(folded) ? folded : kFallbackLanguage;
    // When the write fails the choice still holds for this call and is made again at the next.
    m_registry.WriteDword(kLanguageRegistryKey, kLanguageRegistryValue, chosen);
    return chosen;
}

std::filesystem::path Language::FileFor(int languageIndex) const
{
    // The paths never change after construction, so they are read without the lock.
    return m_cache->paths[static_cast<std::size_t>(ClampIndex(languageIndex))];
}

std::shared_ptr<const Language::Index> Language::Document(int languageIndex) const
{
    const auto slot = static_cast<std::size_t>(languageIndex);
    Cache::File& cached = m_cache->files[slot];
    const Cache::Followed& followed = m_cache->followedFiles[slot];
    {
        std::lock_guard lock(m_mutex);
        if (cached.Unchanged(followed)) {
            return cached.index;
        }
    }
    // Counted before the look, so a change during the read shows at the next lookup.
    const std::optional<uint64_t> notices = followed ? followed->Changes() : std::nullopt;
    const std::filesystem::path& file = m_cache->paths[slot];
    const auto stamp = StampOf(file);
    std::lock_guard lock(m_mutex);
    if (!stamp) {
        // A missing file stays missing until a notice about it; unfollowed, it is looked for again.
        cached = {};
        cached.valid = notices.has_value();
        cached.notices = notices;
        return nullptr;
    }
    if (cached.valid && cached.stamp == stamp && Settled(*stamp, cached.readAtNs)) {
        cached.notices = notices;
        return cached.index;
    }
    // The time is taken before the read, so a settled copy is never older than its stamp says.
    const long long readAtNs = NowNs();
    auto document = platform::IniDocument::Load(file);
    cached.valid = true;
    cached.stamp = stamp;
    cached.readAtNs = readAtNs;
    cached.notices = notices;
    cached.index = document ? std::make_shared<const Index>(std::move(*document)) : nullptr;
    return cached.index;
}

std::string Language::Lookup(std::string_view section, std::string_view key, int languageIndex) const
{
    const auto index = Document(ClampIndex(languageIndex));
    if (!index) {
        return std::string(kMissingText);
    }
    const auto value = index->Find(section, key);
    if (!value) {
        return std::string(kMissingText);
    }
    return std::string(platform::Utf8Prefix(*value, kMaxTextLength));
}

std::string Language::Text(std::string_view key, int languageIndex) const
{
    return Lookup("TEXT", key, languageIndex);
}

std::string Language::Light(std::string_view key, int languageIndex) const
{
    return Lookup("LIGHT", key, languageIndex);
}

std::string Language::Mode(std::string_view key, int languageIndex) const
{
    return Lookup("MODE", key, languageIndex);
}

std::string Language::Text(std::string_view key) const
{
    return Text(key, IndexOf(CurrentId()));
}

std::string Language::Light(std::string_view key) const
{
    return Light(key, IndexOf(CurrentId()));
}

std::string Language::Mode(std::string_view key) const
{
    return Mode(key, IndexOf(CurrentId()));
}

} // namespace tarvelon::language
