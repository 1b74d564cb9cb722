#pragma once

#include <string>

// The player's saved settings and progress: typed values by key, kept in <directory>/playerprefs.db.
// Reads come from memory; every write goes to disk at once as its own transaction and is durable when the
// setter returns. Main thread only.
class PlayerPrefs {
public:
    // Creates the directory if needed. A damaged or foreign file is moved aside (playerprefs.db.damaged-<UTC time>)
    // and the store starts empty. A file that can only be read is read, and a warning says once that progress will
    // not be saved; writes then stay in memory. Returns false, with the reason logged, when no store could be
    // opened; the game then runs on values kept in memory for this session.
    static bool Open(const std::string& directory);
    static void Close();
    // The database file in use; empty while not open.
    static std::string Path();
    static bool IsOpen();
    // Open on a file that can only be read: nothing set reaches the disk.
    static bool IsReadOnly();

    static bool HasKey(const std::string& key);
    // A key holding another type reads as the default.
    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");

    // False when the value could not be written to disk (the reason is logged). The value is kept in memory
    // all the same, and Save tries to write it again.
    static bool SetInt(const std::string& key, int value);
    static bool SetFloat(const std::string& key, float value);
    static bool SetString(const std::string& key, const std::string& value);
    static bool DeleteKey(const std::string& key);
    static bool DeleteAll();

    // Writes whatever an earlier failure left unwritten and folds the log into the database file, so that the
    // file alone (a cloud or backup copy) holds everything. True when all values are on disk.
    static bool Save();

    // Keeps `text` (a stored value that could not be used) in its own file beside the store,
    // <name>.damaged-<UTC time>, written to disk before it returns. Returns the file's path, or empty when it could
    // not be written (the reason is logged) or no store is open.
    static std::string SetAside(const std::string& name, const std::string& text);

    // Writes made while a Batch lives are kept in memory and reach the disk together, in one transaction, when it
    // is committed or ends: either all of them or none. Batches may nest; the outermost one writes.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        // Ends the batch now. True when every value written in it is on disk.
        bool Commit();

    private:
        bool open_ = true;
    };
};
