#include "session/ProfileManager.h"

#include "language/TextLookup.h"
#include "platform/RegistryStore.h"
#include "profiles/StoreFile.h"
#include "session/KeyboardSession.h"

#include <cstdio>

namespace tarvelon::session {

namespace fs = std::filesystem;

namespace {

constexpr const char* kProfileValuePrefix = "PROFILE";
constexpr const char* kProfileFilter = "(*.fwc)|*.fwc|(*.*)|*.*||";

std::string ProfileValueName(int number)
{
    // Room for any int: GCC's optimised build proves a smaller buffer can cut the name.
    char name[32];
    std::snprintf(name, sizeof name, "%s%02d", kProfileValuePrefix, number);
    return name;
}

ProfileRow RowFor(const fs::path& file)
{
    std::string folder = file.parent_path().string();
    if (folder.empty() || folder.back() != fs::path::preferred_separator)
        folder += fs::path::preferred_separator;
    return {file.stem().string(), folder, false};
}

} // namespace

ProfileManagerModel::ProfileManagerModel(Services services) : m_services(std::move(services)) {}

void ProfileManagerModel::Open()
{
    if (++m_openCount == 1)
        m_switchBlock.emplace(m_services.session, static_cast<SwitchBlocker&>(*this));
    // Each opening starts from the slots: rows added earlier do not come back.
    m_rows.clear();
    const fs::path storeFile = profiles::StoreFilePath(m_services.userPaths);
    for (int slot = 0; slot < kSlotCount; ++slot)
        m_rows.push_back(RowFor(storeFile));
    const int active = m_services.session.ReadActiveSlot();
    if (active >= 0 && active < kSlotCount)
        m_rows[static_cast<size_t>(active)].ticked = true;
    m_applyEnabled = false;
    Changed();
}

bool ProfileManagerModel::Ok()
{
    if (!Apply())
        return false;
    Cancel();
    return true;
}

void ProfileManagerModel::Cancel()
{
    m_applyEnabled = false;
    if (m_openCount > 0 && --m_openCount == 0)
        m_switchBlock.reset();
    Changed();
}

void ProfileManagerModel::SetTicked(int row, bool ticked)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    if (ticked) {
        for (ProfileRow& other : m_rows)
            other.ticked = false;
    }
    m_rows[static_cast<size_t>(row)].ticked = ticked;
    SetApplyEnabled(true);
}

bool ProfileManagerModel::Add()
{
    platform::FileDialogs::Options options{
        .filter = kProfileFilter,
        .defaultExtension = "fwc",
        // The language's text carries its own separator.
        .initialFile = m_services.userPaths.userFolder.string() + m_services.texts.Text("PROFILE_NEW"),
        .initialFolder = "",
        .askOverwrite = true,
    };
    const std::optional<std::string> path = m_services.dialogs.SaveFile(options);
    if (!path)
        return false;
    // A file that cannot be created still gets its row, as a listed entry.
    profiles::CreateEmptyStoreFile(*path);
    AppendRow(*path);
    return true;
}

bool ProfileManagerModel::Load()
{
    platform::FileDialogs::Options options{
        .filter = kProfileFilter,
        .defaultExtension = "",
        .initialFile = (m_services.userPaths.userFolder / "*.fwc").string(),
        .initialFolder = "",
        .askOverwrite = false,
    };
    const std::optional<std::string> path = m_services.dialogs.OpenFile(options);
    if (!path)
        return false;
    AppendRow(*path);
    return true;
}

int ProfileManagerModel::Delete(int selected)
{
    const int count = static_cast<int>(m_rows.size());
    if (selected < 0 || selected >= count)
        return -1;
    m_rows.erase(m_rows.begin() + selected);
    SetApplyEnabled(true);
    if (m_rows.empty())
        return -1;
    // The row after the deleted one moved into its place; the last row's successor is its predecessor.
    return selected < count - 1 ? selected : selected - 1;
}

bool ProfileManagerModel::Apply()
{
    // The load from keyboard below replaces the store: the user's unapplied
    // edits are settled first, as a profile button does.
    if (!m_services.session.SettleEdits())
        return false;
    platform::AppProfile& registry = m_services.registry;
    for (size_t row = 0; row < m_rows.size(); ++row) {
        const ProfileRow& r = m_rows[row];
        registry.WriteString(kProfilesSection, ProfileValueName(static_cast<int>(row) + 1),
                             r.folder + r.name + ".fwc");
    }
    registry.WriteString(kProfilesSection, ProfileValueName(0), std::to_string(m_rows.size()));

    // Only the three slot rows name a keyboard slot: a ticked file row further
    // down has no slot to go to, and the keyboard refuses any other number.
    const int ticked = TickedRow();
    if (ticked >= 0 && ticked < kSlotCount) {
        // Refused, the slot is read again from the keyboard where it is needed.
        if (device::DeviceLink* link = m_services.session.Link())
            device::Unexamined(link->SetActiveProfile(ticked));
    }
    m_services.session.LoadFromKeyboard(false);
    m_services.session.RebuildProfileMenu();
    SetApplyEnabled(false);
    m_services.session.SetChangesPending(false);
    return true;
}

void ProfileManagerModel::FollowSlot(int slot)
{
    for (size_t row = 0; row < m_rows.size(); ++row)
        m_rows[row].ticked = static_cast<int>(row) == slot;
    SetApplyEnabled(false);
}

int ProfileManagerModel::TickedRow() const
{
    for (size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].ticked)
            return static_cast<int>(row);
    }
    return -1;
}

void ProfileManagerModel::AppendRow(const std::string& path)
{
    m_rows.push_back(RowFor(path));
    SetApplyEnabled(true);
}

void ProfileManagerModel::SetApplyEnabled(bool enabled)
{
    m_applyEnabled = enabled;
    Changed();
}

void ProfileManagerModel::Changed()
{
    if (changed)
        changed();
}

} // namespace tarvelon::session
