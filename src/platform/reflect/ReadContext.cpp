/*
 * Records the first error of a read together with its place in the file, and refuses references
 * and prefabs unless a derived loader overrides those hooks.
 */
#include "platform/reflect/ReadContext.h"

bool ReadContext::Fail(std::string_view message) {
    // Pointer() is taken now, while the Scopes around the failing member are still alive.
    if (error_.empty()) error_ = file_ + ": " + Pointer() + ": " + std::string(message);
    return false;
}

bool ReadContext::FailWith(std::string line) {
    if (error_.empty()) error_ = std::move(line);
    return false;
}

// Segments "cars" and "a/b" give "/cars/a~1b"; a pointer set by At takes precedence.
std::string ReadContext::Pointer() const {
    if (!at_.empty()) return at_;
    if (path_.empty()) return "/";
    std::string pointer;
    for (const std::string& segment : path_) {
        pointer += '/';
        // JSON pointer escapes: "~" as "~0", "/" as "~1".
        for (char c : segment) {
            if (c == '~')
                pointer += "~0";
            else if (c == '/')
                pointer += "~1";
            else
                pointer += c;
        }
    }
    return pointer;
}

bool ReadContext::DeferReference(const std::string& path, Assign) {
    return Fail("reference to '" + path + "' is not allowed here");
}

GameObject* ReadContext::LoadPrefab(const std::string& name) {
    Fail("template '" + name + "' is not allowed here");
    return nullptr;
}
