#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "fuzz/ReaderFuzz.h"
#include "support/EngineTest.h"

namespace fs = std::filesystem;

namespace {

using Reader = ReaderFuzz::Reader;

const fs::path kCorpus = fs::path(PITLANE_SOURCE_ASSETS).parent_path() / "tests" / "fuzz" / "corpus";

class ReaderFuzzTest : public EngineTest {
protected:
    // How every refusal of this reader begins: the file, as the player or modder would be told.
    std::string Label(Reader reader) const {
        switch (reader) {
            case Reader::Json:
                return "fuzz.json: ";
            case Reader::Profile:
                return "GameData";
            case Reader::Scene:
                return "fuzz.scene.json: ";
            case Reader::Prefab:
                return "fuzz.prefab.json: ";
            case Reader::Track:
                return "fuzz.track.json: ";
            case Reader::Project:
                return (fs::path(scratch_.path()) / "project.json").string() + ": ";
            case Reader::Settings:
                return (fs::path(scratch_.path()) / "settings.json").string() + ": ";
            case Reader::Input:
                return "input.json: ";
            case Reader::InputScript:
                return "demo.json: ";
        }
        return "";
    }

    TempDir scratch_;
};

// The saved cases: every reader meets every file of its corpus folder. "deep-*" must be refused for its nesting,
// "ok-*" must read; the rest only must not break the reader and be refused with the file named.
TEST_F(ReaderFuzzTest, TheCorpusOfCrashingAndNonsenseCasesIsRefusedCleanly) {
    ReaderFuzz fuzz(scratch_.path());
    int cases = 0;
    for (Reader reader : ReaderFuzz::All()) {
        fs::path folder = kCorpus / ReaderFuzz::Name(reader);
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(kCorpus / "any")) files.push_back(entry.path());
        if (fs::exists(folder))
            for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
        for (const fs::path& path : files) {
            std::string name = path.filename().string();
            SCOPED_TRACE(std::string(ReaderFuzz::Name(reader)) + " " + path.parent_path().filename().string() + "/" +
                         name);
            std::ifstream in(path, std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            ReaderFuzz::Outcome outcome = fuzz.Run(reader, text);
            ++cases;
            if (name.rfind("ok-", 0) == 0) {
                EXPECT_TRUE(outcome.read) << outcome.error;
                continue;
            }
            if (name.rfind("deep-", 0) == 0) {
                EXPECT_EQ(ReaderFuzz::Kind(outcome), "refused: nested deeper");
            }
            if (!outcome.read) {
                EXPECT_NE(outcome.error.find(Label(reader)), std::string::npos) << outcome.error;
            }
        }
    }
    EXPECT_GT(cases, 0) << "the corpus is at " << kCorpus;
}

// Seeded mutations of each reader's shipped file: the same cases on every run and machine. PITLANE_FUZZ_CASES sets
// how many per reader (a long run: 100000); PITLANE_FUZZ_SEED another seed. The tally per reader is printed.
TEST_F(ReaderFuzzTest, SeededMutationsOfTheShippedFilesNeverBreakAReader) {
    const char* countText = std::getenv("PITLANE_FUZZ_CASES");
    const char* seedText = std::getenv("PITLANE_FUZZ_SEED");
    int count = countText ? std::atoi(countText) : 1000;
    uint64_t random = seedText ? std::strtoull(seedText, nullptr, 10) : 1;
    ReaderFuzz fuzz(scratch_.path());
    for (Reader reader : ReaderFuzz::All()) {
        SCOPED_TRACE(ReaderFuzz::Name(reader));
        std::string seed = ReaderFuzz::Seed(reader);
        ASSERT_TRUE(fuzz.Run(reader, seed).read) << "the shipped file reads: " << fuzz.Run(reader, seed).error;
        std::map<std::string, int> tally;
        std::string text = seed;
        for (int i = 0; i < count; ++i) {
            // Mostly one or two steps from the seed; now and then a longer walk.
            text = (i % 8 == 0) ? text : seed;
            text = ReaderFuzz::Mutate(text, random);
            if (text.size() > (1u << 20)) text = seed;
            ReaderFuzz::Outcome outcome = fuzz.Run(reader, text);
            ++tally[ReaderFuzz::Kind(outcome)];
            if (std::getenv("PITLANE_FUZZ_SHOW") && ReaderFuzz::Kind(outcome) == "refused: other")
                std::cout << "[fuzz other] " << outcome.error.substr(0, 200) << std::endl;
            if (!outcome.read) {
                EXPECT_NE(outcome.error.find(Label(reader)), std::string::npos)
                    << "case " << i << ": " << outcome.error.substr(0, 300);
            }
        }
        std::cout << "[fuzz] " << ReaderFuzz::Name(reader) << ": " << count << " cases";
        for (const auto& [kind, n] : tally) std::cout << ", " << kind << " " << n;
        std::cout << std::endl;
    }
}

}  // namespace
