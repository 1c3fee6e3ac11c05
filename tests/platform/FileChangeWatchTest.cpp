/*
 * Exercises FileChangeWatch on real files in a test folder. Follow hands out a shared record for
 * one path, and its Changes() gives a count that moves when the file changes, or nothing once the
 * watch has ended. Notices come in on another thread, so a test reads the count, makes a change
 * and polls for a different count. Later tests cover a vanished folder, paths that are refused and
 * a record that outlives its watch.
 */
#include "platform/FileChangeWatch.h"

#include "IsolatedHome.h"
#include "WaitFor.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace tarvelon::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using Followed = std::shared_ptr<const FileChangeWatch::Followed>;

// Notices arrive on the watch's own thread: wait until pred holds, for up to five seconds.
bool Eventually(const std::function<bool()>& pred)
{
    return tarvelon::testing::WaitFor(pred, 5s, 1ms);
}

void Write(const fs::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// An ended watch gives no count and so does not pass for a change: only a count other than before
// ends the wait early.
bool Moved(const Followed& followed, uint64_t before)
{
    return Eventually([&] {
        const auto now = followed->Changes();
        return now && *now != before;
    });
}

class FileChangeWatchTest : public ::testing::Test
{
protected:
    fs::path m_folder = tarvelon::testing::FreshFolder("watch");
    fs::path m_file = m_folder / "Lang0409.ini";
    FileChangeWatch m_watch;
};

TEST_F(FileChangeWatchTest, EveryKindOfChangeToTheFileCounts)
{
    struct Case
    {
        const char* what;
        std::function<void(const fs::path&)> change;
    };
    // The order matters, since each change starts from the state the one before it left: the file
    // is created first, and the read-only file is replaced by a rename, which needs write access
    // to the folder and not to the file.
    const Case cases[] = {
        {"created", [](const fs::path& f) { Write(f, "a"); }},
        {"written in place", [](const fs::path& f) { Write(f, "b"); }},
        {"times set back",
         [](const fs::path& f) {
             // Access and modification time both go back to a fixed past second, so the content
             // stays as it was and the time stamp gets older.
             const timespec old[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), old, 0), 0);
         }},
        {"permissions", [](const fs::path& f) { fs::permissions(f, fs::perms::owner_read); }},
        {"replaced by rename",
         [](const fs::path& f) {
             Write(f.string() + ".new", "c");
             fs::rename(f.string() + ".new", f);
         }},
        {"renamed away", [](const fs::path& f) { fs::rename(f, f.string() + ".old"); }},
        {"created again", [](const fs::path& f) { Write(f, "d"); }},
        {"removed", [](const fs::path& f) { fs::remove(f); }},
    };
    // Nothing exists at the path yet; following starts before the creation so that this counts
    // too.
    const Followed followed = m_watch.Follow(m_file);
    ASSERT_TRUE(followed);
    for (const Case& c : cases) {
        const auto before = followed->Changes();
        ASSERT_TRUE(before) << c.what;
        c.change(m_file);
        EXPECT_TRUE(Moved(followed, *before)) << c.what;
    }
}

TEST_F(FileChangeWatchTest, OtherFilesInTheFolderDoNotCount)
{
    Write(m_file, "a");
    const Followed followed = m_watch.Follow(m_file);
    const Followed other = m_watch.Follow(m_folder / "Lang0804.ini");
    ASSERT_TRUE(followed && other);
    const auto before = followed->Changes();
    Write(m_folder / "Lang0804.ini", "x");
    Write(m_folder / "Lang0409.ini.tmp", "x");
    ASSERT_TRUE(Moved(other, 0));
    // The notices for the other files have been handled by now, in order: none counted here.
    const Followed marker = m_watch.Follow(m_folder / "marker2");
    Write(m_folder / "marker2", "x");
    ASSERT_TRUE(Moved(marker, 0));
    EXPECT_EQ(followed->Changes(), before);
}

TEST_F(FileChangeWatchTest, ARemovedFolderEndsTheWatch)
{
    const fs::path folder = m_folder / "program";
    fs::create_directories(folder);
    const Followed followed = m_watch.Follow(folder / "Lang0409.ini");
    ASSERT_TRUE(followed);
    fs::remove_all(folder);
    EXPECT_TRUE(Eventually([&] { return !followed->Changes().has_value(); }));
}

TEST_F(FileChangeWatchTest, RefusesWhatItCannotFollow)
{
    fs::create_directories(m_folder / "real");
    Write(m_folder / "real" / "file", "x");
    fs::create_directory_symlink(m_folder / "real", m_folder / "link");
    fs::create_symlink(m_folder / "real" / "file", m_folder / "filelink");

    EXPECT_FALSE(m_watch.Follow(m_folder / "link" / "file")) << "folder through a link";
    EXPECT_FALSE(m_watch.Follow(m_folder / "filelink")) << "the file is a link";
    EXPECT_FALSE(m_watch.Follow(m_folder / "missing" / "file")) << "missing folder";
    EXPECT_TRUE(m_watch.Follow(m_folder / "real" / "not-yet")) << "a file that does not exist yet";
}

TEST_F(FileChangeWatchTest, EndingTheWatchMarksEveryFileLost)
{
    Followed followed;
    {
        FileChangeWatch watch;
        followed = watch.Follow(m_file);
        ASSERT_TRUE(followed && followed->Changes());
    }
    // The shared pointer keeps the record usable after the watch is gone. There is no waiting
    // here, so the mark must be set by the time the destructor returns.
    EXPECT_FALSE(followed->Changes());
}

} // namespace
} // namespace tarvelon::platform
