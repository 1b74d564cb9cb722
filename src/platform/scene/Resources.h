#pragma once

#include <optional>
#include <string>
#include <string_view>

// Text resources from the assets' Resources folder, named without extension.
class Resources {
public:
    // "RacerNames" reads Resources/RacerNames.txt (or the exact file name
    // when it has an extension). Nothing when there is no such resource.
    static std::optional<std::string> LoadText(std::string_view name);
};
