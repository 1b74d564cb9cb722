/*
 * Keeps the settings in a map in memory and mirrors changes to an SQLite file through
 * PrefsDatabase. Reads touch only the map; setters and deletions change the map first and then the
 * file, so a failed write is still visible to readers. Writes that fail, or that are held back by
 * a Batch, leave marks in the shared PrefsState, and WriteUnsaved later turns those marks into one
 * transaction. Save, Close and the end of the outermost Batch are what call it. Open has to
 * succeed before anything reaches the disk, and it replaces whatever the map held.
 */
#include "platform/storage/PlayerPrefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/storage/PrefsDatabase.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "playerprefs.db";

struct PrefsState {
    PrefsDatabase database;
    PrefsDatabase::Values values;
    std::string path;
    // Keys whose value in memory differs from the file because a write failed; Save writes them again.
    std::set<std::string> unsaved;
    // The file still has to be emptied, and this comes before the keys in unsaved are written.
    bool unsavedDeleteAll = false;
    bool reportedNotOpen = false;
    bool readOnly = false;
    bool reportedReadOnly = false;
    // Number of Batch objects not yet ended; above 0 the setters only mark keys and leave the file
    // alone.
    int batchDepth = 0;
};

// Built on first use, so a call from another file's static initializer finds it ready. Pending
// marks are written by Close, not by the destruction of this object at exit.
PrefsState& State() {
    static PrefsState state;
    return state;
}

// True when there is no file to write to; says so in the log once per closed spell.
bool ReportIfClosed(PrefsState& state) {
    if (state.database.IsOpen()) return false;
    if (!state.reportedNotOpen) {
        Log::Error("PlayerPrefs is not open: changes are kept in memory for this session only");
        state.reportedNotOpen = true;
    }
    return true;
}

// Fixed-width fields without colons, fit for a file name and sorting by time: 7:08:09 ends in
// T070809Z.
std::string UtcTimestamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// Moves the file and its -wal/-shm companions to a free playerprefs.db.damaged-<time> name; returns the new name
// of the file, or empty if it could not be moved.
std::string MoveAside(const std::string& path) {
    std::string base = path + ".damaged-" + UtcTimestamp();
    std::string target = base;
    std::error_code error;
    // Two moves within one second would share a name, so the second gets "-2", the next "-3". The
    // -wal name is checked too, because SQLite would pair a stray log with the moved file.
    for (int n = 2; fs::exists(target, error) || fs::exists(target + "-wal", error); ++n)
        target = base + "-" + std::to_string(n);

    fs::rename(path, target, error);
    if (error) {
        Log::Error("PlayerPrefs: could not move " + path + " aside: " + error.message());
        return {};
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        std::string companion = path + suffix;
        if (!fs::exists(companion, error)) continue;
        fs::rename(companion, target + suffix, error);
        // A log left behind would be replayed into the new file, so it has to go one way or the other.
        if (error && !fs::remove(companion, error)) {
            Log::Error("PlayerPrefs: could not move " + companion + " aside: " + error.message());
            return {};
        }
    }
    return target;
}

std::string Quoted(const std::string& key) { return "'" + key + "'"; }

// A read-only store keeps every change in memory; says so once per opening.
bool ReportIfReadOnly(PrefsState& state) {
    if (!state.readOnly) return false;
    if (!state.reportedReadOnly) {
        Log::Warning("PlayerPrefs: " + state.path + " is read-only: progress will not be saved");
        state.reportedReadOnly = true;
    }
    return true;
}

// The map is updated before any check, so the new value can be read back even when false is
// returned. Inside a batch, true means only that the key is marked for writing.
bool Store(const std::string& key, PrefsDatabase::Value value) {
    PrefsState& state = State();
    PrefsDatabase::Value& slot = state.values[key];
    slot = std::move(value);
    if (ReportIfClosed(state) || ReportIfReadOnly(state)) return false;
    if (state.batchDepth > 0) {
        state.unsaved.insert(key);
        return true;
    }
    if (state.database.Put(key, slot)) {
        state.unsaved.erase(key);
        return true;
    }
    state.unsaved.insert(key);
    Log::Error("PlayerPrefs: could not write " + Quoted(key) + " to " + state.path + ": " + state.database.error());
    return false;
}

// T is deduced from the default and has to be exactly a type the variant holds. Nothing is
// converted: a key stored as int 5 and read through GetFloat gives the default, not 5.0.
template <typename T>
T Read(const std::string& key, const T& defaultValue) {
    const PrefsDatabase::Values& values = State().values;
    auto found = values.find(key);
    if (found == values.end()) return defaultValue;
    const T* value = std::get_if<T>(&found->second);
    return value ? *value : defaultValue;
}

// Writes what earlier failures left behind, all in one transaction.
bool WriteUnsaved(PrefsState& state) {
    if (!state.unsavedDeleteAll && state.unsaved.empty()) return true;
    PrefsDatabase& database = state.database;
    // Emptying the file goes first, or it would wipe the keys written after it in the same
    // transaction. The first step that fails skips the rest.
    bool written = database.Begin() && (!state.unsavedDeleteAll || database.RemoveAll());
    for (auto key = state.unsaved.begin(); written && key != state.unsaved.end(); ++key) {
        // A marked key with no value in the map was deleted after it was last stored, so its row
        // is removed.
        auto found = state.values.find(*key);
        written = found == state.values.end() ? database.Remove(*key) : database.Put(*key, found->second);
    }
    written = written && database.Commit();
    if (!written) {
        std::string reason = database.error();
        database.Rollback();
        Log::Error("PlayerPrefs: could not write " + std::to_string(state.unsaved.size()) + " unsaved value(s) to " +
                   state.path + ": " + reason);
        return false;
    }
    // The marks go only after the commit succeeded; until then a later attempt still finds them.
    state.unsaved.clear();
    state.unsavedDeleteAll = false;
    return true;
}

}  // namespace

bool PlayerPrefs::Open(const std::string& directory) {
    // Writes what the previous store still had pending and empties the state, so a failed Open
    // leaves the store closed with an empty path.
    Close();
    PrefsState& state = State();
    state.reportedNotOpen = false;
    if (directory.empty()) {
        Log::Error("PlayerPrefs: no directory given to open");
        return false;
    }
    std::error_code error;
    fs::create_directories(directory, error);
    if (error) {
        Log::Error("PlayerPrefs: could not create the directory " + directory + ": " + error.message());
        return false;
    }
    std::string path = (fs::path(directory) / kFileName).string();
    PrefsDatabase& database = state.database;

    PrefsDatabase::Values values;
    PrefsDatabase::OpenResult result = database.Open(path, values);
    if (result == PrefsDatabase::OpenResult::Damaged) {
        std::string reason = database.error();
        std::string movedTo = MoveAside(path);
        if (movedTo.empty()) return false;
        Log::Error("PlayerPrefs: " + path + " is damaged (" + reason + "); moved it to " + movedTo +
                   " and starting from defaults");
        // Loading may have read some rows before it met the damage; they must not mix with the
        // new, empty file.
        values.clear();
        // Tried once more only: a second Damaged result falls through to the failure below.
        result = database.Open(path, values);
    }
    bool readOnly = result == PrefsDatabase::OpenResult::ReadOnly;
    if (result != PrefsDatabase::OpenResult::Ok && !readOnly) {
        Log::Error("PlayerPrefs: could not open " + path + ": " + database.error());
        return false;
    }
    // Whatever was set while closed belonged to no file; the file is the truth from here on.
    state.values = std::move(values);
    state.path = path;
    state.readOnly = readOnly;
    // Needs path and readOnly set above, and gives the warning at opening instead of at the first
    // write.
    ReportIfReadOnly(state);
    return true;
}

// Pending writes go first, while the connection is still there. A read-only store has none, since
// setters return before marking. batchDepth is left alone because Batch objects still alive will
// lower it themselves.
void PlayerPrefs::Close() {
    PrefsState& state = State();
    if (state.database.IsOpen() && !WriteUnsaved(state))
        Log::Error("PlayerPrefs: closing " + state.path + " with unsaved values; they are lost");
    state.database.Close();
    state.values.clear();
    state.unsaved.clear();
    state.unsavedDeleteAll = false;
    state.path.clear();
    state.readOnly = false;
    state.reportedReadOnly = false;
}

std::string PlayerPrefs::Path() { return State().path; }

bool PlayerPrefs::IsOpen() { return State().database.IsOpen(); }

bool PlayerPrefs::IsReadOnly() { return IsOpen() && State().readOnly; }

bool PlayerPrefs::HasKey(const std::string& key) { return State().values.contains(key); }

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) { return Read(key, defaultValue); }

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) { return Read(key, defaultValue); }

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    return Read(key, defaultValue);
}

bool PlayerPrefs::SetInt(const std::string& key, int value) { return Store(key, value); }

bool PlayerPrefs::SetFloat(const std::string& key, float value) { return Store(key, value); }

bool PlayerPrefs::SetString(const std::string& key, const std::string& value) { return Store(key, value); }

// Deleting a key that does not exist succeeds too, as SQLite's DELETE may match no row. In a batch
// the mark without a value is what tells WriteUnsaved to remove the row.
bool PlayerPrefs::DeleteKey(const std::string& key) {
    PrefsState& state = State();
    state.values.erase(key);
    if (ReportIfClosed(state) || ReportIfReadOnly(state)) return false;
    if (state.batchDepth > 0) {
        state.unsaved.insert(key);
        return true;
    }
    if (state.database.Remove(key)) {
        state.unsaved.erase(key);
        return true;
    }
    state.unsaved.insert(key);
    Log::Error("PlayerPrefs: could not delete " + Quoted(key) + " from " + state.path + ": " + state.database.error());
    return false;
}

bool PlayerPrefs::DeleteAll() {
    PrefsState& state = State();
    state.values.clear();
    // Earlier marks are moot once everything goes. In a batch that sets a, deletes all and sets b,
    // only b is marked at the end, so the file is emptied and then given b.
    state.unsaved.clear();
    if (ReportIfClosed(state) || ReportIfReadOnly(state)) return false;
    if (state.batchDepth > 0) {
        state.unsavedDeleteAll = true;
        return true;
    }
    if (state.database.RemoveAll()) {
        state.unsavedDeleteAll = false;
        return true;
    }
    state.unsavedDeleteAll = true;
    Log::Error("PlayerPrefs: could not delete all values from " + state.path + ": " + state.database.error());
    return false;
}

bool PlayerPrefs::Save() {
    PrefsState& state = State();
    if (ReportIfClosed(state) || ReportIfReadOnly(state)) return false;
    // The batch writes everything when it ends.
    if (state.batchDepth > 0) return true;
    // Pending values have to be in the log before it is folded into the file. If the fold fails,
    // false is returned although the values are already committed to the log.
    if (!WriteUnsaved(state)) return false;
    if (!state.database.Checkpoint()) {
        Log::Error("PlayerPrefs: could not fold the log into " + state.path + ": " + state.database.error());
        return false;
    }
    return true;
}

std::string PlayerPrefs::SetAside(const std::string& name, const std::string& text) {
    PrefsState& state = State();
    // The path is also set for a read-only store, so the attempt is made there as well.
    if (state.path.empty()) return {};
    fs::path directory = fs::path(state.path).parent_path();
    std::string base = (directory / (name + ".damaged-" + UtcTimestamp())).string();
    std::string target = base;
    std::error_code error;
    for (int n = 2; fs::exists(target, error); ++n) target = base + "-" + std::to_string(n);
    // O_EXCL: a file that appeared meanwhile is never overwritten.
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool written = fd >= 0;
    size_t done = 0;
    // write may take fewer bytes than asked: if 4096 of 10000 go out, the next round starts at
    // offset 4096. An interrupted call is repeated, and a result of 0 ends the loop as a failure.
    while (written && done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += static_cast<size_t>(n);
    }
    int reason = errno;
    written = written && ::fsync(fd) == 0;
    if (!written) reason = errno;
    // The descriptor is closed after a failure too, but an error from close counts only if all
    // went well before, so the first reason is the one logged.
    if (fd >= 0 && ::close(fd) != 0 && written) {
        written = false;
        reason = errno;
    }
    if (!written) {
        Log::Error("PlayerPrefs: could not keep " + name + " aside in " + target + ": " + std::strerror(reason));
        // Removes the partial file only if this call created it; without a descriptor the name may
        // belong to another file.
        if (fd >= 0) fs::remove(target, error);
        return {};
    }
    return target;
}

PlayerPrefs::Batch::Batch() { ++State().batchDepth; }

// The result is dropped here; callers who need to know whether the values reached the disk call
// Commit themselves.
PlayerPrefs::Batch::~Batch() { Commit(); }

bool PlayerPrefs::Batch::Commit() {
    PrefsState& state = State();
    if (!open_) return state.unsaved.empty() && !state.unsavedDeleteAll;
    // Cleared before anything else, so the destructor after an explicit Commit does not lower
    // batchDepth a second time.
    open_ = false;
    // An inner batch takes the depth from 2 to 1 and returns true with nothing written yet; the
    // outer one takes it to 0 and writes.
    if (--state.batchDepth > 0) return true;
    if (!state.database.IsOpen() || state.readOnly) return false;
    // A failed batch stays marked unsaved as a whole, so the next Save writes it again in one piece.
    return WriteUnsaved(state);
}
