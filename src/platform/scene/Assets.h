#pragma once

#include <optional>
#include <string>
#include <string_view>

// Where the game's data files live, and reading them.
class Assets {
public:
    static void SetRoot(std::string root);
    static const std::string& Root();
    // Root-relative path ("scenes/Demo.scene.json") to a full path.
    static std::string Path(std::string_view relative);
    // Whether a name taken from a data file stays inside the assets folder once joined to it: not empty, not
    // absolute, no "..", no backslash, no NUL byte. Names that fail are refused, never read.
    static bool IsSafeName(std::string_view name);
    // The whole file, or nothing when it cannot be read.
    static std::optional<std::string> ReadText(const std::string& fullPath);
};
