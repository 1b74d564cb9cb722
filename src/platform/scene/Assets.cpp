/*
 * Joins names to one process-wide root folder and reads whole files from the result. A new root
 * affects later Path calls only; strings already returned keep the old one.
 */
#include "platform/scene/Assets.h"

#include <fstream>
#include <sstream>

#include "platform/scene/Resources.h"

namespace {
std::string& RootPath() {
    // Being local, it is initialised on first use, even from another static initialiser.
    static std::string root = PITLANE_SOURCE_ASSETS;
    return root;
}
}  // namespace

void Assets::SetRoot(std::string root) { RootPath() = std::move(root); }

const std::string& Assets::Root() { return RootPath(); }

std::string Assets::Path(std::string_view relative) { return RootPath() + "/" + std::string(relative); }

bool Assets::IsSafeName(std::string_view name) {
    return !name.empty() && name.front() != '/' && name.find("..") == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::optional<std::string> Assets::ReadText(const std::string& fullPath) {
    std::ifstream file(fullPath, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    // An empty file sets the fail bit on text, not on file, so it yields an empty string.
    if (file.bad()) return std::nullopt;
    return text.str();
}

std::optional<std::string> Resources::LoadText(std::string_view name) {
    // Resource names are the game's own literals; a name that climbs out of
    // the folder is refused rather than read.
    if (!Assets::IsSafeName(name)) return std::nullopt;
    std::string base = Assets::Path("Resources/" + std::string(name));
    // The name "a.json" is tried as "a.json.txt" first, then as itself.
    if (auto text = Assets::ReadText(base + ".txt")) return text;
    if (name.find('.') != std::string_view::npos) return Assets::ReadText(base);
    return std::nullopt;
}
