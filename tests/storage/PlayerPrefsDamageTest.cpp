/*
 * Feeds the store files it cannot use and writes it cannot finish, and checks that no data
 * disappears silently. The first tests put a broken playerprefs.db in a temporary directory, open
 * it, and expect the old bytes under a damaged- name beside a new, empty store. The later ones
 * open a good store, cap file growth through DiskFull, and expect failed changes to show in memory
 * until Save writes them or Close reports them lost. PlayerPrefs is one static store per process,
 * so a test closes it before changing its files directly.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "TempDirectory.h"
#include "platform/storage/PlayerPrefs.h"
#include "support/LogCapture.h"

namespace fs = std::filesystem;

namespace {

// Built from this source's path as the compiler saw it, so the source tree must still be in place
// when the tests run.
const fs::path kFixtures = fs::path(__FILE__).parent_path() / "fixtures";

// Binary mode keeps each byte as it is. A file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream flushes and closes at the end of the statement, so the bytes are in the
// file before the next Open.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Pseudo-random bytes from a fixed seed: the same size gives the same bytes, so a test can call
// this again for the expected contents. The state wraps modulo 2^32, and the top eight bits are
// taken because the low bits of such a generator repeat after short periods.
std::string Garbage(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// The moved-aside database files (not their -wal/-shm), sorted.
std::vector<fs::path> DamagedFiles(const fs::path& dir) {
    // The optional number covers a further file with the same time stamp. regex_match needs the
    // whole name to fit, which is what leaves out names ending in -wal or -shm.
    static const std::regex name(R"(playerprefs\.db\.damaged-\d{8}T\d{6}Z(-\d+)?)");
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir))
        if (std::regex_match(entry.path().filename().string(), name)) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

// A real store with enough data to span many pages, closed so that it all sits in playerprefs.db.
void WriteHealthyStore(const fs::path& dir) {
    ASSERT_TRUE(PlayerPrefs::Open(dir.string()));
    // The values alone come to 30000 bytes, more than seven pages of 4096.
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(PlayerPrefs::SetString("key" + std::to_string(i), std::string(100, 'v')));
    PlayerPrefs::Close();
    // SQLite deletes the log when the last connection closes cleanly. A log left behind could
    // bring back what a test is about to damage.
    ASSERT_FALSE(fs::exists(dir / "playerprefs.db-wal"));
}

class PlayerPrefsDamageTest : public ::testing::Test {
protected:
    // Runs before dir_ is destroyed, so the store is closed before its directory goes, even after
    // a failed assertion.
    void TearDown() override { PlayerPrefs::Close(); }

    fs::path Db() const { return dir_.path() / "playerprefs.db"; }

    // Opens a damaged file and checks that it was moved aside intact, reported, and replaced by an empty,
    // working store.
    void ExpectMovedAsideAndStartedEmpty(const std::string& originalBytes, std::size_t damagedBefore = 0) {
        LogCapture log;
        ASSERT_TRUE(PlayerPrefs::Open(dir_.str()));

        std::vector<fs::path> damaged = DamagedFiles(dir_.path());
        ASSERT_EQ(damaged.size(), damagedBefore + 1);
        // Sorting puts the newest file last: a later stamp sorts higher, and a numbered name sorts
        // after the same name without a number.
        const fs::path& moved = damaged.back();
        EXPECT_EQ(ReadFile(moved), originalBytes);
        EXPECT_TRUE(log.Contains(LogLevel::Error, Db().string()));
        EXPECT_TRUE(log.Contains(LogLevel::Error, moved.string()));

        // WriteHealthyStore writes key0 and the free-page case writes track, so finding either
        // would mean that old data reached the new store.
        for (const char* key : {"key0", "Currency", "track"}) EXPECT_FALSE(PlayerPrefs::HasKey(key)) << key;
        ASSERT_TRUE(PlayerPrefs::SetInt("Currency", 9));
        // A second Open shows that the replacement lasts: the value comes back from the file and
        // nothing more is moved aside.
        PlayerPrefs::Close();
        ASSERT_TRUE(PlayerPrefs::Open(dir_.str()));
        EXPECT_EQ(PlayerPrefs::GetInt("Currency"), 9);
        EXPECT_EQ(DamagedFiles(dir_.path()).size(), damagedBefore + 1);
        PlayerPrefs::Close();
    }

    TempDirectory dir_;
};

TEST_F(PlayerPrefsDamageTest, DamagedOrForeignFilesAreMovedAsideAndTheStoreStartsEmpty) {
    struct Case {
        std::string name;
        std::function<void(const fs::path& dir, const fs::path& db)> damage;
    };
    const std::vector<Case> cases = {
        {"garbage bytes", [](const fs::path&, const fs::path& db) { WriteFile(db, Garbage(4096)); }},
        {"a SQLite header followed by garbage",
         [](const fs::path&, const fs::path& db) {
             // The explicit length keeps the NUL that ends SQLite's 16-byte signature; without it
             // the string would stop at 15. With the garbage the file is 4096 bytes long.
             WriteFile(db, std::string("SQLite format 3\0", 16) + Garbage(4080));
         }},
        {"a store cut in half",
         [](const fs::path& dir, const fs::path& db) {
             WriteHealthyStore(dir);
             fs::resize_file(db, fs::file_size(db) / 2);
         }},
        {"a store cut inside its header",
         [](const fs::path& dir, const fs::path& db) {
             WriteHealthyStore(dir);
             // SQLite's file header takes 100 bytes, so 60 ends inside it.
             fs::resize_file(db, 60);
         }},
        {"a store with a page overwritten",
         [](const fs::path& dir, const fs::path& db) {
             WriteHealthyStore(dir);
             std::string bytes = ReadFile(db);
             // Overwrites bytes 4096 to 8191, the second page at SQLite's default page size, and
             // leaves the file's length unchanged.
             bytes.replace(4096, 4096, Garbage(4096));
             WriteFile(db, bytes);
         }},
        // Every row still reads; only the integrity check sees that the header miscounts the free pages.
        {"a store whose header miscounts its free pages",
         [](const fs::path& dir, const fs::path& db) {
             WriteHealthyStore(dir);
             ASSERT_TRUE(PlayerPrefs::Open(dir.string()));
             // Deleting the 300 rows empties pages that stay in the file as free pages, which
             // gives the header a count to falsify.
             ASSERT_TRUE(PlayerPrefs::DeleteAll());
             ASSERT_TRUE(PlayerPrefs::SetString("track", "monza"));
             PlayerPrefs::Close();
             std::string bytes = ReadFile(db);
             const std::size_t kFreePageCount = 36;  // big-endian, in the file header
             // Offset 39 holds the lowest byte of the four-byte count. A count of 8 would become
             // 11 while the list itself still holds 8 pages.
             ASSERT_NE(bytes[kFreePageCount + 3], '\0') << "no free pages to miscount";
             bytes[kFreePageCount + 3] = static_cast<char>(bytes[kFreePageCount + 3] + 3);
             WriteFile(db, bytes);
         }},
        {"a SQLite database of something else",
         [](const fs::path&, const fs::path& db) { fs::copy_file(kFixtures / "foreign-schema.db", db); }},
        {"a prefs table of another layout",
         [](const fs::path&, const fs::path& db) { fs::copy_file(kFixtures / "wrong-layout.db", db); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one directory. Clearing it keeps damagedBefore at 0 and lets copy_file
        // work, which fails if its target exists.
        fs::remove_all(dir_.path());
        fs::create_directory(dir_.path());
        c.damage(dir_.path(), Db());
        // The bytes are read before the helper runs, so they are the damaged ones and not those of
        // the replacement.
        ExpectMovedAsideAndStartedEmpty(ReadFile(Db()));
    }
}

TEST_F(PlayerPrefsDamageTest, TheLogAndSharedMemoryFilesMoveWithTheFile) {
    WriteFile(Db(), Garbage(4096));
    // concat adds the suffix to the file name itself, where the / operator would start a new path
    // component.
    WriteFile(fs::path(Db()).concat("-wal"), "stale log");
    WriteFile(fs::path(Db()).concat("-shm"), "stale index");

    ExpectMovedAsideAndStartedEmpty(Garbage(4096));
    fs::path moved = DamagedFiles(dir_.path()).front();
    EXPECT_EQ(ReadFile(fs::path(moved).concat("-wal")), "stale log");
    // SQLite rebuilds the shared-memory index on open, so only its move can be checked.
    EXPECT_TRUE(fs::exists(fs::path(moved).concat("-shm")));
}

// Damage found twice within one second must not overwrite the first evidence.
TEST_F(PlayerPrefsDamageTest, ASecondDamagedFileGetsItsOwnName) {
    WriteFile(Db(), "first");
    ExpectMovedAsideAndStartedEmpty("first");
    // The helper has closed its replacement store by now, so this overwrites that store's file
    // with the second damage.
    WriteFile(Db(), "second");
    ExpectMovedAsideAndStartedEmpty("second", 1);

    std::vector<std::string> contents;
    for (const fs::path& file : DamagedFiles(dir_.path())) contents.push_back(ReadFile(file));
    // Sorted by content, so the check does not depend on which name each file was given.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first", "second"}));
}

// Makes every write that would grow a file past its current size fail, as on a full disk. Runs in the test
// process, so it is kept as short as possible.
class DiskFull {
public:
    // The file must exist, since its present size becomes the limit. The limit holds for the whole
    // process: no other file can grow past that size either.
    explicit DiskFull(const fs::path& growingFile) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // Exceeding the limit raises SIGXFSZ, which by default ends the process. When it is
        // ignored the write fails with an error instead, so this has to come before the limit is
        // lowered.
        previous_ = signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit drops. The unchanged hard limit lets the destructor raise it again
        // without special rights.
        rlimit limit{static_cast<rlim_t>(fs::file_size(growingFile)), saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~DiskFull() {
        // The limit goes first, so that no write can raise the signal once its old handling is
        // back.
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previous_);
    }
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;

private:
    rlimit saved_{};
    sighandler_t previous_ = SIG_DFL;
};

class PlayerPrefsFailedWriteTest : public PlayerPrefsDamageTest {
protected:
    // Leaves the store open after two writes, so that its -wal exists for DiskFull to measure.
    void SetUp() override {
        ASSERT_TRUE(PlayerPrefs::Open(dir_.str()));
        ASSERT_TRUE(PlayerPrefs::SetInt("Currency", 5));
        ASSERT_TRUE(PlayerPrefs::SetInt("Laps", 3));
    }
    fs::path Log() const { return fs::path(Db()).concat("-wal"); }
};

TEST_F(PlayerPrefsFailedWriteTest, FailedWritesAreLoggedKeptInMemoryAndWrittenBySave) {
    struct Case {
        std::string name;
        std::function<bool()> write;
        std::string key;
    };
    const std::vector<Case> cases = {
        {"SetInt", [] { return PlayerPrefs::SetInt("Currency", 6); }, "'Currency'"},
        {"SetFloat", [] { return PlayerPrefs::SetFloat("Volume", 0.5f); }, "'Volume'"},
        {"SetString", [] { return PlayerPrefs::SetString("Name", "Kimi"); }, "'Name'"},
        {"DeleteKey", [] { return PlayerPrefs::DeleteKey("Laps"); }, "'Laps'"},
    };
    {
        DiskFull full(Log());
        LogCapture log;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Each case must produce its own messages, not pass on those of the case before.
            log.Clear();
            EXPECT_FALSE(c.write());
            EXPECT_TRUE(log.Contains(LogLevel::Error, c.key));
            EXPECT_TRUE(log.Contains(LogLevel::Error, Db().string()));
            EXPECT_TRUE(log.Contains(LogLevel::Error, "disk I/O error"));
        }
        // The reads already show the failed changes, although none of them is in the file.
        EXPECT_EQ(PlayerPrefs::GetInt("Currency"), 6);
        EXPECT_EQ(PlayerPrefs::GetFloat("Volume"), 0.5f);
        EXPECT_EQ(PlayerPrefs::GetString("Name"), "Kimi");
        EXPECT_FALSE(PlayerPrefs::HasKey("Laps"));

        log.Clear();
        EXPECT_FALSE(PlayerPrefs::Save());
        EXPECT_TRUE(log.Contains(LogLevel::Error, Db().string()));
    }
    // The limit ended with the block above, so the pending changes can now be written without
    // being set again.
    EXPECT_TRUE(PlayerPrefs::Save());

    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(dir_.str()));
    EXPECT_EQ(PlayerPrefs::GetInt("Currency"), 6);
    EXPECT_EQ(PlayerPrefs::GetFloat("Volume"), 0.5f);
    EXPECT_EQ(PlayerPrefs::GetString("Name"), "Kimi");
    EXPECT_FALSE(PlayerPrefs::HasKey("Laps"));
    // A failed write is not damage, so reopening must not move the file aside.
    EXPECT_TRUE(DamagedFiles(dir_.path()).empty());
}

TEST_F(PlayerPrefsFailedWriteTest, AFailedDeleteAllIsRedoneBeforeLaterValues) {
    {
        DiskFull full(Log());
        LogCapture log;
        EXPECT_FALSE(PlayerPrefs::DeleteAll());
        EXPECT_TRUE(log.Contains(LogLevel::Error, Db().string()));
        EXPECT_FALSE(PlayerPrefs::SetInt("Fresh", 1));
        EXPECT_FALSE(PlayerPrefs::HasKey("Currency"));
    }
    // The pending deletion has to be written before Fresh. The other way round it would remove
    // Fresh as well, and if it were forgotten Currency and Laps would come back.
    EXPECT_TRUE(PlayerPrefs::Save());

    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(dir_.str()));
    EXPECT_FALSE(PlayerPrefs::HasKey("Currency"));
    EXPECT_FALSE(PlayerPrefs::HasKey("Laps"));
    EXPECT_EQ(PlayerPrefs::GetInt("Fresh"), 1);
}

TEST_F(PlayerPrefsFailedWriteTest, ClosingWithUnwritableValuesSaysTheyAreLost) {
    {
        DiskFull full(Log());
        LogCapture log;
        EXPECT_FALSE(PlayerPrefs::SetInt("Currency", 6));
        // Closes while the limit still holds, so the 6 cannot reach the file and the 5 from SetUp
        // is what the next Open finds.
        PlayerPrefs::Close();
        EXPECT_TRUE(log.Contains(LogLevel::Error, "lost"));
    }
    ASSERT_TRUE(PlayerPrefs::Open(dir_.str()));
    EXPECT_EQ(PlayerPrefs::GetInt("Currency"), 5);
}

}  // namespace
