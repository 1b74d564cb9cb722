/*
 * Covers the store's ordinary behaviour: typed values, defaults, deletion, saving, and what
 * happens with no file open. Most tests write through the static PlayerPrefs functions and then
 * call Reopen, so that the second round of reads tests the file and not memory. PlayerPrefsTest
 * opens a store in a temporary directory before each test, while PlayerPrefsClosedTest starts
 * without one to reach the memory-only state. Both close the store afterwards, since its state
 * would otherwise carry over into the next test.
 */
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "TempDirectory.h"
#include "platform/storage/PlayerPrefs.h"
#include "support/LogCapture.h"

namespace fs = std::filesystem;

namespace {

// Gives each element of a list its own key: "int" and 4 make "int4".
std::string NumberedKey(const char* prefix, std::size_t number) {
    return std::string(prefix).append(std::to_string(number));
}

class PlayerPrefsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(PlayerPrefs::Open(dir_.str())); }
    void TearDown() override { PlayerPrefs::Close(); }

    // Reads then come from the file, not from what this session wrote.
    void Reopen() {
        PlayerPrefs::Close();
        ASSERT_TRUE(PlayerPrefs::Open(dir_.str()));
    }

    TempDirectory dir_;
};

TEST_F(PlayerPrefsTest, OpenCreatesNestedDirectoriesAndTheFile) {
    fs::path nested = dir_.path() / "saves" / "profile 1";
    // The fixture's own store is still open here, so this also checks that Open switches to
    // another directory without a Close.
    ASSERT_TRUE(PlayerPrefs::Open(nested.string()));

    EXPECT_TRUE(PlayerPrefs::IsOpen());
    EXPECT_EQ(PlayerPrefs::Path(), (nested / "playerprefs.db").string());
    EXPECT_TRUE(fs::is_regular_file(nested / "playerprefs.db"));

    PlayerPrefs::Close();
    EXPECT_FALSE(PlayerPrefs::IsOpen());
    // Path is empty whenever no store is open, and does not keep the last one.
    EXPECT_EQ(PlayerPrefs::Path(), "");
}

TEST_F(PlayerPrefsTest, MissingKeysReadAsTheDefaults) {
    EXPECT_FALSE(PlayerPrefs::HasKey("Currency"));
    EXPECT_EQ(PlayerPrefs::GetInt("Currency"), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("Currency", 7), 7);
    EXPECT_EQ(PlayerPrefs::GetFloat("Volume"), 0.0f);
    EXPECT_EQ(PlayerPrefs::GetFloat("Volume", 0.8f), 0.8f);
    EXPECT_EQ(PlayerPrefs::GetString("Name"), "");
    EXPECT_EQ(PlayerPrefs::GetString("Name", "Driver"), "Driver");
}

TEST_F(PlayerPrefsTest, ValuesOfEachTypeSurviveCloseAndOpen) {
    const std::vector<int> ints = {INT_MIN, -1, 0, 1, INT_MAX};
    for (std::size_t i = 0; i < ints.size(); ++i) ASSERT_TRUE(PlayerPrefs::SetInt(NumberedKey("int", i), ints[i]));
    ASSERT_TRUE(PlayerPrefs::SetFloat("Volume", 0.8f));
    ASSERT_TRUE(PlayerPrefs::SetString("Name", "Kimi"));
    // Written twice on purpose: the later value must replace the earlier one.
    ASSERT_TRUE(PlayerPrefs::SetInt("Currency", 5));
    ASSERT_TRUE(PlayerPrefs::SetInt("Currency", 12));

    Reopen();
    for (std::size_t i = 0; i < ints.size(); ++i) EXPECT_EQ(PlayerPrefs::GetInt(NumberedKey("int", i)), ints[i]);
    EXPECT_EQ(PlayerPrefs::GetFloat("Volume"), 0.8f);
    EXPECT_EQ(PlayerPrefs::GetString("Name"), "Kimi");
    EXPECT_EQ(PlayerPrefs::GetInt("Currency"), 12);
    EXPECT_TRUE(PlayerPrefs::HasKey("Volume"));
}

// A value can only be read as the type it was written as. A mismatch gives the caller's default,
// with no conversion and no error, and the key still counts as present.
TEST_F(PlayerPrefsTest, ReadingAsTheWrongTypeGivesTheDefault) {
    ASSERT_TRUE(PlayerPrefs::SetInt("int", 5));
    ASSERT_TRUE(PlayerPrefs::SetFloat("float", 1.5f));
    ASSERT_TRUE(PlayerPrefs::SetString("string", "x"));
    ASSERT_TRUE(PlayerPrefs::SetString("digits", "42"));

    // The first pass reads what this session wrote, the second what the file holds; both must
    // apply the same type rule.
    for (bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "read from the file" : "read in the same session");
        if (fromFile) Reopen();
        EXPECT_EQ(PlayerPrefs::GetFloat("int", -1.0f), -1.0f);
        EXPECT_EQ(PlayerPrefs::GetString("int", "d"), "d");
        EXPECT_EQ(PlayerPrefs::GetInt("float", 7), 7);
        EXPECT_EQ(PlayerPrefs::GetString("float", "d"), "d");
        EXPECT_EQ(PlayerPrefs::GetInt("string", 7), 7);
        EXPECT_EQ(PlayerPrefs::GetFloat("string", -1.0f), -1.0f);
        // Text is not parsed, so "42" is no int even though it looks like one.
        EXPECT_EQ(PlayerPrefs::GetInt("digits", 7), 7);
        EXPECT_EQ(PlayerPrefs::GetString("digits"), "42");
        EXPECT_TRUE(PlayerPrefs::HasKey("string"));
    }
}

TEST_F(PlayerPrefsTest, WritingAnotherTypeReplacesTheValue) {
    ASSERT_TRUE(PlayerPrefs::SetInt("Best", 81234));
    ASSERT_TRUE(PlayerPrefs::SetString("Best", "1:21.234"));

    Reopen();
    // A key holds one value of one type. If the int were kept beside the string, this would give
    // 81234.
    EXPECT_EQ(PlayerPrefs::GetInt("Best", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetString("Best"), "1:21.234");
}

TEST_F(PlayerPrefsTest, FloatsComeBackFromTheFileBitForBit) {
    // These are values that a detour through text or a careless conversion would alter: a signed
    // zero, the smallest denormal, the infinities and a NaN. 16777217 is 2^24 + 1, which a float
    // cannot hold, so it is already rounded to 16777216 here.
    const std::vector<float> floats = {
        0.1f,
        -0.0f,
        1.0f / 3.0f,
        16777217.0f,
        std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::min(),
        std::numeric_limits<float>::max(),
        std::numeric_limits<float>::lowest(),
        std::numeric_limits<float>::epsilon(),
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        std::bit_cast<float>(std::uint32_t{0x7fc01234}),  // NaN with a payload
    };
    for (std::size_t i = 0; i < floats.size(); ++i) ASSERT_TRUE(PlayerPrefs::SetFloat(NumberedKey("f", i), floats[i]));

    Reopen();
    for (std::size_t i = 0; i < floats.size(); ++i) {
        SCOPED_TRACE(floats[i]);
        // Compares bit patterns because == would not do: a NaN is unequal to itself, and -0.0
        // equals 0.0. The default of 42 makes a missing key fail for each value in the list.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(PlayerPrefs::GetFloat(NumberedKey("f", i), 42.0f)),
                  std::bit_cast<std::uint32_t>(floats[i]));
    }
}

// Keys and values are plain bytes to the store. The SQL fragments would do harm if text were
// pasted into statements, and the strings with a NUL would be cut short if they were passed
// without their length.
TEST_F(PlayerPrefsTest, KeysAndValuesAreStoredExactlyAsGiven) {
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"", "empty key"},
        {"empty value", ""},
        {"Пилот", "Сенна"},
        {"🏁 flag", "🏎️💨"},
        {"it's \"quoted\"; DROP TABLE prefs; --", "'); DELETE FROM prefs; --"},
        {std::string("nul\0inside", 10), std::string("a\0b", 3)},
        {"nul", "must not collide with the key above"},
        {"long", std::string(200000, 'z')},
    };
    for (const auto& [key, value] : entries) ASSERT_TRUE(PlayerPrefs::SetString(key, value));

    Reopen();
    for (const auto& [key, value] : entries) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(PlayerPrefs::HasKey(key));
        // The default differs from each stored value, so an empty string that was stored can be
        // told from a key that is missing.
        EXPECT_EQ(PlayerPrefs::GetString(key, "default"), value);
    }
}

TEST_F(PlayerPrefsTest, DeleteKeyRemovesOnlyThatKey) {
    ASSERT_TRUE(PlayerPrefs::SetInt("Currency", 5));
    ASSERT_TRUE(PlayerPrefs::SetString("Name", "Kimi"));

    EXPECT_TRUE(PlayerPrefs::DeleteKey("Currency"));
    // Deleting a key that does not exist succeeds, since the key is absent afterwards as asked.
    EXPECT_TRUE(PlayerPrefs::DeleteKey("never set"));
    EXPECT_FALSE(PlayerPrefs::HasKey("Currency"));
    EXPECT_EQ(PlayerPrefs::GetInt("Currency", 7), 7);

    Reopen();
    EXPECT_FALSE(PlayerPrefs::HasKey("Currency"));
    EXPECT_EQ(PlayerPrefs::GetString("Name"), "Kimi");
}

TEST_F(PlayerPrefsTest, DeleteAllEmptiesTheStoreForGood) {
    ASSERT_TRUE(PlayerPrefs::SetInt("Currency", 5));
    ASSERT_TRUE(PlayerPrefs::SetFloat("Volume", 0.5f));
    ASSERT_TRUE(PlayerPrefs::SetString("Name", "Kimi"));

    EXPECT_TRUE(PlayerPrefs::DeleteAll());
    EXPECT_FALSE(PlayerPrefs::HasKey("Currency"));

    Reopen();
    for (const char* key : {"Currency", "Volume", "Name"}) EXPECT_FALSE(PlayerPrefs::HasKey(key)) << key;
    // The emptied store must still take and keep new values, hence the second reopening.
    ASSERT_TRUE(PlayerPrefs::SetInt("Currency", 1));
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("Currency"), 1);
}

// A backup or cloud copy may take playerprefs.db without its -wal; after Save that copy must be complete.
TEST_F(PlayerPrefsTest, SaveLeavesTheDatabaseFileCompleteOnItsOwn) {
    TempDirectory copies;
    // Copies only playerprefs.db into a directory of its own, so that opening the copy cannot draw
    // on the original's -wal.
    auto copyAlone = [&](const std::string& name) {
        fs::create_directory(copies.path() / name);
        fs::copy_file(dir_.path() / "playerprefs.db", copies.path() / name / "playerprefs.db");
        return (copies.path() / name).string();
    };
    ASSERT_TRUE(PlayerPrefs::SetInt("Currency", 5));
    // Without this copy the test would prove little: it shows that before Save the value was not
    // yet in the main file.
    std::string beforeSave = copyAlone("before");
    ASSERT_TRUE(PlayerPrefs::Save());
    std::string afterSave = copyAlone("after");

    // Both copies have to open as valid stores; the earlier one merely lacks the value.
    ASSERT_TRUE(PlayerPrefs::Open(beforeSave));
    EXPECT_FALSE(PlayerPrefs::HasKey("Currency"));
    ASSERT_TRUE(PlayerPrefs::Open(afterSave));
    EXPECT_EQ(PlayerPrefs::GetInt("Currency"), 5);
}

class PlayerPrefsClosedTest : public ::testing::Test {
protected:
    void TearDown() override { PlayerPrefs::Close(); }
    TempDirectory dir_;
};

// With no store open, setters return false but still change memory, so a game can go on with its
// values for the session. The five failing calls share a single error in the log, which keeps a
// game that writes often from flooding it.
TEST_F(PlayerPrefsClosedTest, WithoutAFileValuesLiveInMemoryAndTheErrorIsLoggedOnce) {
    LogCapture log;
    EXPECT_EQ(PlayerPrefs::GetInt("Currency", 3), 3);
    EXPECT_FALSE(PlayerPrefs::SetInt("Currency", 5));
    EXPECT_FALSE(PlayerPrefs::SetFloat("Volume", 0.5f));
    EXPECT_FALSE(PlayerPrefs::SetString("Name", "Kimi"));
    EXPECT_FALSE(PlayerPrefs::DeleteKey("Name"));
    EXPECT_FALSE(PlayerPrefs::Save());

    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "PlayerPrefs is not open"));
    EXPECT_EQ(PlayerPrefs::GetInt("Currency"), 5);
    EXPECT_EQ(PlayerPrefs::GetFloat("Volume"), 0.5f);
    // DeleteKey also returned false, yet it took Name out of memory.
    EXPECT_FALSE(PlayerPrefs::HasKey("Name"));

    // The file is the truth once there is one; the next closed spell is reported again.
    ASSERT_TRUE(PlayerPrefs::Open(dir_.str()));
    // The 5 set while closed is neither merged into the opened store nor written to it.
    EXPECT_FALSE(PlayerPrefs::HasKey("Currency"));
    PlayerPrefs::Close();
    EXPECT_FALSE(PlayerPrefs::SetInt("Currency", 6));
    // Closing allows the error to be logged again: one for the first spell without a file, one for
    // this.
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
}

TEST_F(PlayerPrefsClosedTest, OpenFailsWithTheReasonLoggedWhenNoFileCanBeMade) {
    // A plain file cannot have children, so creating the directory plain-file/saves must fail.
    std::ofstream(dir_.path() / "plain-file") << "not a directory";
    // Here the directory is fine but its database name is taken by another directory, so the
    // failure comes from opening the file.
    fs::create_directories(dir_.path() / "db-is-a-directory" / "playerprefs.db");
    struct Case {
        std::string name;
        std::string directory;
        std::string logged;
    };
    const std::vector<Case> cases = {
        {"no directory given", "", "no directory"},
        {"a file stands where a directory is needed", (dir_.path() / "plain-file" / "saves").string(),
         (dir_.path() / "plain-file" / "saves").string()},
        {"playerprefs.db is a directory", (dir_.path() / "db-is-a-directory").string(),
         (dir_.path() / "db-is-a-directory" / "playerprefs.db").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_FALSE(PlayerPrefs::Open(c.directory));
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.logged));
        EXPECT_FALSE(PlayerPrefs::IsOpen());
        EXPECT_EQ(PlayerPrefs::Path(), "");
        // A failed Open leaves the store in the same memory-only state as no Open at all.
        EXPECT_FALSE(PlayerPrefs::SetInt("Currency", 5));
        EXPECT_EQ(PlayerPrefs::GetInt("Currency"), 5);
    }
    // What could not be opened is no damage to move aside.
    EXPECT_TRUE(fs::is_directory(dir_.path() / "db-is-a-directory" / "playerprefs.db"));
    // The single entry is the directory made above, so the failed Open left no renamed or new file
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path() / "db-is-a-directory"), fs::directory_iterator()), 1);
}

}  // namespace
