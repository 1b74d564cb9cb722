/*
 * Checks how PlayerPrefs gets values to disk: writes in a batch land together when the outermost
 * one ends, a failed commit leaves the file as it was, and a damaged text can be set aside in a
 * file of its own. To see the file and not the values in memory, the tests open it a second time
 * through PrefsDatabase. The read-only case runs in a forked child with lower rights.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "TempDirectory.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/storage/PrefsDatabase.h"
#include "support/LogCapture.h"

namespace fs = std::filesystem;

namespace {

class PlayerPrefsBatchTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(PlayerPrefs::Open(dir_.str())); }
    void TearDown() override { PlayerPrefs::Close(); }

    // What a fresh opening of the file holds, as another run of the game would see it.
    PrefsDatabase::Values OnDisk() {
        // A separate connection sees only what has been committed, while PlayerPrefs itself would
        // answer from memory.
        PrefsDatabase other;
        PrefsDatabase::Values values;
        EXPECT_EQ(other.Open(PlayerPrefs::Path(), values), PrefsDatabase::OpenResult::Ok);
        return values;
    }

    TempDirectory dir_;
};

TEST_F(PlayerPrefsBatchTest, WritesOfABatchReachTheFileOnlyWhenItEnds) {
    {
        PlayerPrefs::Batch batch;
        EXPECT_TRUE(PlayerPrefs::SetString("BestTimeTrack", "01:02:03"));
        EXPECT_TRUE(PlayerPrefs::SetFloat("BestTimeFloatTrack", 62.03f));
        {
            PlayerPrefs::Batch inner;  // the reward's profile save, inside the reward's batch
            EXPECT_TRUE(PlayerPrefs::SetInt("Currency", 300));
            // Inside a batch this succeeds without touching the file; the check after the inner
            // block relies on it.
            EXPECT_TRUE(PlayerPrefs::Save());
        }
        EXPECT_EQ(PlayerPrefs::GetInt("Currency"), 300) << "reads see the batch at once";
        EXPECT_TRUE(OnDisk().empty()) << "nothing is on disk before the outermost batch ends";
    }
    PrefsDatabase::Values disk = OnDisk();
    EXPECT_EQ(disk.size(), 3u);
    EXPECT_EQ(std::get<std::string>(disk["BestTimeTrack"]), "01:02:03");
    EXPECT_EQ(std::get<float>(disk["BestTimeFloatTrack"]), 62.03f);
    EXPECT_EQ(std::get<int>(disk["Currency"]), 300);
}

TEST_F(PlayerPrefsBatchTest, ABatchThatCannotBeWrittenLeavesNoneOfItsKeysAndIsWrittenWholeLater) {
    // Commits a first value, so that the old 100 can be told from the batch's 400 after the
    // failure.
    ASSERT_TRUE(PlayerPrefs::SetInt("Currency", 100));
    // Another process holding the write lock makes the commit fail.
    PrefsDatabase locker;
    PrefsDatabase::Values ignored;
    ASSERT_EQ(locker.Open(PlayerPrefs::Path(), ignored), PrefsDatabase::OpenResult::Ok);
    ASSERT_TRUE(locker.Begin());
    {
        LogCapture log;
        PlayerPrefs::Batch batch;
        PlayerPrefs::SetInt("Currency", 400);
        PlayerPrefs::SetString("GameData", R"({"Coins":400})");
        PlayerPrefs::SetInt("UnlockedCar2", 1);
        // The lock is held until after this block, so neither this call nor the end of the batch
        // can write. The three values stay pending in memory.
        EXPECT_FALSE(batch.Commit());
        EXPECT_TRUE(log.Contains(LogLevel::Error, "could not write 3 unsaved value(s)"));
    }
    locker.Rollback();
    locker.Close();
    PrefsDatabase::Values disk = OnDisk();
    EXPECT_EQ(std::get<int>(disk["Currency"]), 100);
    EXPECT_FALSE(disk.contains("GameData"));
    EXPECT_FALSE(disk.contains("UnlockedCar2")) << "none of the batch, not a part of it";

    // With the lock released, a plain save writes the whole pending set without the values being
    // set again.
    ASSERT_TRUE(PlayerPrefs::Save());
    disk = OnDisk();
    EXPECT_EQ(std::get<int>(disk["Currency"]), 400);
    EXPECT_EQ(std::get<std::string>(disk["GameData"]), R"({"Coins":400})");
    EXPECT_EQ(std::get<int>(disk["UnlockedCar2"]), 1);
}

TEST_F(PlayerPrefsBatchTest, SetAsideKeepsTheTextInAFreshFileBesideTheStore) {
    // Both calls use the same key, so only the file name chosen for each can keep them apart.
    std::string first = PlayerPrefs::SetAside("GameData", "{\"FirstTime\": 1}");
    std::string second = PlayerPrefs::SetAside("GameData", "second");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second) << "an earlier copy is never overwritten";
    EXPECT_EQ(fs::path(first).parent_path(), fs::path(PlayerPrefs::Path()).parent_path());
    EXPECT_EQ(fs::path(first).filename().string().rfind("GameData.damaged-", 0), 0u);
    std::ifstream in(first);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "{\"FirstTime\": 1}");

    PlayerPrefs::Close();
    EXPECT_EQ(PlayerPrefs::SetAside("GameData", "x"), "") << "no store, no place to keep it";
}

// Runs body in a forked child as a user who cannot write the store (root writes anything, so root hands over to
// "nobody"); returns the child's exit code, or -1.
int RunWithoutWriteAccess(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // The group goes first, because a process that has given up root may no longer change its
        // group.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
        // Stays 99 if the body throws, so an exception cannot pass for one of the body's own
        // codes.
        int code = 99;
        try {
            code = body();
        } catch (...) {
        }
        // Leaves at once, without running the test framework's exit handlers or the parent's
        // destructors a second time in the child.
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and is reported as -1, like a failed fork.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PlayerPrefsReadOnlyTest, AStoreThatCannotBeWrittenIsReadAndWarnsOnceThatProgressIsNotSaved) {
    // Both variants must count as read-only: being able to create files in the folder does not
    // make the store itself writable.
    for (bool folderWritable : {false, true}) {
        SCOPED_TRACE(folderWritable ? "read-only file in a writable folder" : "read-only file and folder");
        TempDirectory dir;
        std::string folder = (dir.path() / "store").string();
        ASSERT_TRUE(PlayerPrefs::Open(folder));
        ASSERT_TRUE(PlayerPrefs::SetString("GameData", R"({"Coins":1200})"));
        ASSERT_TRUE(PlayerPrefs::SetInt("Currency", 75));
        PlayerPrefs::Close();
        std::string file = (fs::path(folder) / "playerprefs.db").string();
        ASSERT_EQ(chmod(file.c_str(), 0444), 0);
        ASSERT_EQ(chmod(folder.c_str(), folderWritable ? 0777 : 0555), 0);
        // The other user must be able to pass through the outer folder to reach the store.
        ASSERT_EQ(chmod(dir.str().c_str(), 0755), 0);

        // Failed checks in the child would not reach the parent's results, so each one returns its
        // own number and the parent compares the exit code with 0.
        int code = RunWithoutWriteAccess([&] {
            LogCapture log;
            if (!PlayerPrefs::Open(folder)) return 2;
            if (!PlayerPrefs::IsReadOnly()) return 3;
            if (PlayerPrefs::GetString("GameData") != R"({"Coins":1200})" || PlayerPrefs::GetInt("Currency") != 75)
                return 4;
            if (PlayerPrefs::SetInt("Currency", 80) || PlayerPrefs::Save()) return 5;
            if (PlayerPrefs::GetInt("Currency") != 80) return 6;  // kept in memory for the run
            // Opening, a refused write and a refused save together may give one warning and no
            // error.
            if (log.Count(LogLevel::Warning) != 1 || log.Count(LogLevel::Error) != 0) return 7;
            if (!log.Contains(LogLevel::Warning, "is read-only: progress will not be saved")) return 8;
            PlayerPrefs::Close();
            return 0;
        });
        EXPECT_EQ(code, 0) << "2 not opened, 3 not read-only, 4 values not read, 5 a write claimed success, "
                              "6 memory lost, 7/8 warnings not as expected";
        // Gives the rights back so that the parent can open the store again and the folder can be
        // removed.
        chmod(folder.c_str(), 0755);
        chmod(file.c_str(), 0644);
        ASSERT_TRUE(PlayerPrefs::Open(folder));
        // The child's 80 lived only in its own memory, so the file must still hold 75.
        EXPECT_EQ(PlayerPrefs::GetInt("Currency"), 75) << "the file is unchanged";
        PlayerPrefs::Close();
    }
}

}  // namespace
