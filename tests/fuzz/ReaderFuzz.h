#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class PersistentDataManager;

// Feeds texts to every reader of the game's data files, as each would meet them on disk or in the save store.
// A case ends "read" or "refused"; anything else (a crash, a sanitizer report, a hang) ends the test program.
class ReaderFuzz {
public:
    enum class Reader { Json, Profile, Scene, Prefab, Track, Project, Settings, Input, InputScript };
    static const std::vector<Reader>& All();
    static const char* Name(Reader reader);
    // The shipped file (or the real record) a reader's mutations start from.
    static std::string Seed(Reader reader);

    struct Outcome {
        bool read = false;
        std::string error;  // the first error line when refused
    };

    explicit ReaderFuzz(std::string scratchDir);
    ~ReaderFuzz();
    Outcome Run(Reader reader, const std::string& text);

    // A mutation of `text` of one of several kinds (byte flips, cuts, splices of nonsense, deep nesting, numbers out
    // of range, wrong types), chosen by `random`.
    static std::string Mutate(const std::string& text, uint64_t& random);

    // What the cases of one reader ended in: "read", or the kind of refusal ("invalid JSON", "nested deeper", ...).
    static std::string Kind(const Outcome& outcome);

private:
    std::string scratch_;
    PersistentDataManager* profile_ = nullptr;
};
