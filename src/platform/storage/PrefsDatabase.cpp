#include "platform/storage/PrefsDatabase.h"

#include <sqlite3.h>

#include <array>
#include <bit>
#include <cctype>
#include <cstdio>
#include <limits>
#include <vector>

#include "platform/core/Log.h"

namespace {

// value has no declared type, so SQLite never converts it: the string "007" stays a string.
constexpr const char* kCreateTable =
    "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value) WITHOUT ROWID";

struct Column {
    const char* name;
    const char* type;
    int notNull;
    int primaryKey;
};
constexpr std::array<Column, 3> kColumns{{
    {"key", "TEXT", 1, 1},
    {"kind", "TEXT", 1, 0},
    {"value", "", 0, 0},
}};

// Only another process (a second game instance, a backup tool) can hold the file; the main thread should not
// stall long on it.
constexpr int kBusyTimeoutMs = 250;

bool IsDamage(int code) {
    int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!text) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

// quick_check opens its report with a line naming the schema; the log wants the finding, on one line.
std::string OneLine(std::string text) {
    const std::string header = "*** in database main ***\n";
    if (text.starts_with(header)) text.erase(0, header.size());
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

// "file:" URI of a path, opened as immutable: SQLite neither locks it nor looks for a log.
std::string ImmutableUri(const std::string& path) {
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri + "?immutable=1";
}

void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
    // SQLITE_STATIC: the statement is stepped and its bindings cleared before the string can go away.
    sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

}  // namespace

void PrefsDatabase::DatabaseCloser::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

void PrefsDatabase::StatementFinalizer::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

PrefsDatabase::PrefsDatabase() = default;

PrefsDatabase::~PrefsDatabase() { Close(); }

PrefsDatabase::OpenResult PrefsDatabase::Open(const std::string& path, Values& values) {
    Close();
    path_ = path;
    error_.clear();
    OpenResult result = Connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, values);
    // A read-only file in a folder that cannot be written either has no room for the log's index file; opened as
    // immutable it is read without one. A log left unfolded beside it is then not seen.
    if (result == OpenResult::Failed && readOnly_) {
        values.clear();
        result = Connect(ImmutableUri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, values);
    }
    if (result == OpenResult::Ok) sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return result;
}

PrefsDatabase::OpenResult PrefsDatabase::Connect(const std::string& name, int flags, Values& values) {
    Close();
    readOnly_ = false;
    hasTable_ = false;
    sqlite3* raw = nullptr;
    int code = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
    // SQLite hands back a connection even when opening fails; it carries the message and must be closed.
    db_.reset(raw);
    OpenResult result = code == SQLITE_OK ? Verify() : Fail(code);
    if ((result == OpenResult::Ok || result == OpenResult::ReadOnly) && hasTable_) {
        OpenResult loaded = Load(values);
        if (loaded != OpenResult::Ok) result = loaded;
    }
    if (result != OpenResult::Ok && result != OpenResult::ReadOnly) {
        bool readOnly = readOnly_;
        Close();
        readOnly_ = readOnly;
    }
    return result;
}

void PrefsDatabase::Close() {
    readOnly_ = false;
    put_.reset();
    remove_.reset();
    removeAll_.reset();
    db_.reset();
    writesSinceCheckpoint_ = 0;
}

PrefsDatabase::OpenResult PrefsDatabase::Fail(int code) {
    error_ = db_ ? sqlite3_errmsg(db_.get()) : sqlite3_errstr(code);
    return IsDamage(code) ? OpenResult::Damaged : OpenResult::Failed;
}

PrefsDatabase::OpenResult PrefsDatabase::Verify() {
    sqlite3* db = db_.get();
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Closing would otherwise checkpoint and delete the -wal and -shm of a file found damaged before they are
    // moved aside with it.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    readOnly_ = sqlite3_db_readonly(db, "main") == 1;

    // The checks only read, so a file that is not ours reaches the move-aside untouched.
    Statement check;
    if (!Prepare("PRAGMA quick_check", check)) return Fail(sqlite3_errcode(db));
    std::vector<std::string> problems;
    int code;
    while ((code = sqlite3_step(check.get())) == SQLITE_ROW) problems.push_back(ColumnText(check.get(), 0));
    if (code != SQLITE_DONE) return Fail(code);
    if (problems.size() != 1 || problems.front() != "ok") {
        error_ = "integrity check failed: " + (problems.empty() ? std::string("no result") : OneLine(problems.front()));
        return OpenResult::Damaged;
    }

    Statement layout;
    if (!Prepare("PRAGMA table_info(prefs)", layout)) return Fail(sqlite3_errcode(db));
    std::size_t columns = 0;
    bool matches = true;
    while ((code = sqlite3_step(layout.get())) == SQLITE_ROW) {
        if (columns < kColumns.size()) {
            const Column& expected = kColumns[columns];
            matches = matches && ColumnText(layout.get(), 1) == expected.name &&
                      ColumnText(layout.get(), 2) == expected.type &&
                      sqlite3_column_int(layout.get(), 3) == expected.notNull &&
                      sqlite3_column_int(layout.get(), 5) == expected.primaryKey;
        }
        ++columns;
    }
    if (code != SQLITE_DONE) return Fail(code);
    bool create = columns == 0;
    hasTable_ = !create;
    if (!create && (!matches || columns != kColumns.size())) {
        error_ = "its prefs table has an unexpected layout";
        return OpenResult::Damaged;
    }
    if (create) {
        Statement objects;
        if (!Prepare("SELECT count(*) FROM sqlite_schema", objects)) return Fail(sqlite3_errcode(db));
        code = sqlite3_step(objects.get());
        if (code != SQLITE_ROW) return Fail(code);
        if (sqlite3_column_int(objects.get(), 0) != 0) {
            error_ = "it is a database of something else (no prefs table)";
            return OpenResult::Damaged;
        }
    }

    // Nothing can be written: the values are read as they are, and every write fails.
    if (readOnly_) return OpenResult::ReadOnly;

    Statement journal;
    if (!Prepare("PRAGMA journal_mode=WAL", journal)) return Fail(sqlite3_errcode(db));
    code = sqlite3_step(journal.get());
    if (code != SQLITE_ROW) return Fail(code);
    if (ColumnText(journal.get(), 0) != "wal") {
        error_ = "could not switch the journal to WAL";
        return OpenResult::Failed;
    }
    journal.reset();
    // FULL syncs the log at every commit, so a value outlives a power cut once its setter returns; NORMAL would
    // sync only at checkpoints.
    if (!Exec("PRAGMA synchronous=FULL")) return Fail(sqlite3_errcode(db));
    if (create && !Exec(kCreateTable)) return Fail(sqlite3_errcode(db));
    hasTable_ = true;

    if (!Prepare("INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) "
                 "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                 put_) ||
        !Prepare("DELETE FROM prefs WHERE key = ?1", remove_) || !Prepare("DELETE FROM prefs", removeAll_))
        return Fail(sqlite3_errcode(db));
    return OpenResult::Ok;
}

PrefsDatabase::OpenResult PrefsDatabase::Load(Values& values) {
    Statement select;
    if (!Prepare("SELECT key, kind, value FROM prefs", select)) return Fail(sqlite3_errcode(db_.get()));
    sqlite3_stmt* row = select.get();
    int code;
    while ((code = sqlite3_step(row)) == SQLITE_ROW) {
        std::string key = ColumnText(row, 0);
        std::string kind = ColumnText(row, 1);
        int type = sqlite3_column_type(row, 2);
        sqlite3_int64 number = sqlite3_column_int64(row, 2);
        if (kind == "int" && type == SQLITE_INTEGER && number >= std::numeric_limits<int>::min() &&
            number <= std::numeric_limits<int>::max()) {
            values[key] = static_cast<int>(number);
        } else if (kind == "float" && type == SQLITE_INTEGER && number >= 0 &&
                   number <= std::numeric_limits<std::uint32_t>::max()) {
            values[key] = std::bit_cast<float>(static_cast<std::uint32_t>(number));
        } else if (kind == "string" && type == SQLITE_TEXT) {
            values[key] = ColumnText(row, 2);
        } else {
            Log::Warning("PlayerPrefs: ignoring key '" + key + "' in " + path_ + ": it holds an unknown kind of value");
        }
    }
    return code == SQLITE_DONE ? OpenResult::Ok : Fail(code);
}

bool PrefsDatabase::Put(const std::string& key, const Value& value) {
    if (!put_) {
        error_ = "the database is not open";
        return false;
    }
    sqlite3_stmt* statement = put_.get();
    BindText(statement, 1, key);
    if (const int* number = std::get_if<int>(&value)) {
        sqlite3_bind_text(statement, 2, "int", -1, SQLITE_STATIC);
        sqlite3_bind_int(statement, 3, *number);
    } else if (const float* real = std::get_if<float>(&value)) {
        // The bit pattern, because SQLite stores whole REALs as integers (losing -0) and NaN as NULL.
        sqlite3_bind_text(statement, 2, "float", -1, SQLITE_STATIC);
        sqlite3_bind_int64(statement, 3, std::bit_cast<std::uint32_t>(*real));
    } else {
        sqlite3_bind_text(statement, 2, "string", -1, SQLITE_STATIC);
        BindText(statement, 3, std::get<std::string>(value));
    }
    return Run(statement);
}

bool PrefsDatabase::Remove(const std::string& key) {
    if (!remove_) {
        error_ = "the database is not open";
        return false;
    }
    BindText(remove_.get(), 1, key);
    return Run(remove_.get());
}

bool PrefsDatabase::RemoveAll() {
    if (!removeAll_) {
        error_ = "the database is not open";
        return false;
    }
    return Run(removeAll_.get());
}

bool PrefsDatabase::Begin() { return Exec("BEGIN IMMEDIATE"); }

bool PrefsDatabase::Commit() { return Exec("COMMIT"); }

void PrefsDatabase::Rollback() {
    // A failed write may already have rolled the transaction back.
    if (db_ && !sqlite3_get_autocommit(db_.get())) sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

bool PrefsDatabase::Checkpoint() {
    if (!db_) {
        error_ = "the database is not open";
        return false;
    }
    if (writesSinceCheckpoint_ == 0) return true;
    int logFrames = 0;
    int copiedFrames = 0;
    int code = sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copiedFrames);
    // BUSY or a partial copy means another process is reading the file. That is no failure: the log is already
    // durable, and the next checkpoint finishes the copy.
    if (code == SQLITE_OK && copiedFrames >= logFrames) writesSinceCheckpoint_ = 0;
    if (code == SQLITE_OK || code == SQLITE_BUSY) return true;
    error_ = sqlite3_errmsg(db_.get());
    return false;
}

bool PrefsDatabase::Prepare(const char* sql, Statement& statement) {
    sqlite3_stmt* raw = nullptr;
    int code = sqlite3_prepare_v2(db_.get(), sql, -1, &raw, nullptr);
    statement.reset(raw);
    if (code == SQLITE_OK) return true;
    error_ = sqlite3_errmsg(db_.get());
    return false;
}

bool PrefsDatabase::Exec(const char* sql) {
    if (!db_) {
        error_ = "the database is not open";
        return false;
    }
    if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    error_ = sqlite3_errmsg(db_.get());
    return false;
}

bool PrefsDatabase::Run(sqlite3_stmt* statement) {
    bool done = sqlite3_step(statement) == SQLITE_DONE;
    if (done)
        ++writesSinceCheckpoint_;
    else
        error_ = sqlite3_errmsg(db_.get());
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return done;
}
