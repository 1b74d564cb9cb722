#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

// The SQLite file behind PlayerPrefs: one table of typed values, every write its own transaction.
class PrefsDatabase {
public:
    using Value = std::variant<int, float, std::string>;
    using Values = std::unordered_map<std::string, Value>;

    enum class OpenResult {
        Ok,
        Damaged,   // not an intact PlayerPrefs file: safe to move aside
        Failed,    // could not be used (locked, no permission, I/O): the file must be left alone
        ReadOnly,  // intact and read, but the file cannot be written: every write fails
    };

    PrefsDatabase();
    ~PrefsDatabase();
    PrefsDatabase(const PrefsDatabase&) = delete;
    PrefsDatabase& operator=(const PrefsDatabase&) = delete;

    // Opens or creates the file, checks it and reads every stored value into values (rows of an unknown kind
    // are skipped with a warning). error() tells why the result is not Ok.
    OpenResult Open(const std::string& path, Values& values);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    bool Put(const std::string& key, const Value& value);
    bool Remove(const std::string& key);
    bool RemoveAll();

    bool Begin();
    bool Commit();
    void Rollback();

    // Copies the write-ahead log into the database file, if anything was written since the last time.
    bool Checkpoint();

    // SQLite's message for the last failure.
    const std::string& error() const { return error_; }

private:
    struct DatabaseCloser {
        void operator()(sqlite3* db) const;
    };
    struct StatementFinalizer {
        void operator()(sqlite3_stmt* statement) const;
    };
    using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

    OpenResult Connect(const std::string& name, int flags, Values& values);
    OpenResult Verify();
    OpenResult Load(Values& values);
    OpenResult Fail(int code);
    bool Prepare(const char* sql, Statement& statement);
    bool Exec(const char* sql);
    bool Run(sqlite3_stmt* statement);

    // Declared first so that the statements are finalized before the connection closes.
    std::unique_ptr<sqlite3, DatabaseCloser> db_;
    Statement put_;
    Statement remove_;
    Statement removeAll_;
    std::string path_;
    std::string error_;
    std::uint64_t writesSinceCheckpoint_ = 0;
    bool readOnly_ = false;
    bool hasTable_ = false;
};
