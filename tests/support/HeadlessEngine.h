#pragma once

#include <string>

// The engine booted headless on the project's assets in a fresh temporary save folder, seed 1, for
// programs outside the test runner (the benchmarks) that drive the tests' rigs. Shut down and the folder
// removed again by the destructor.
class HeadlessEngine {
public:
    HeadlessEngine();
    ~HeadlessEngine();
    HeadlessEngine(const HeadlessEngine&) = delete;
    HeadlessEngine& operator=(const HeadlessEngine&) = delete;

    bool booted() const { return booted_; }
    // Whole frames of `dt` seconds, as the headless runner plays them.
    void Step(int frames = 1, float dt = 1.0f / 60.0f);

private:
    std::string dataDir_;
    bool booted_ = false;
};
