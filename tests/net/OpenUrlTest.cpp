/*
 * Checks that opening a web address runs the opener program with the whole address as a single
 * argument, and that the finished child is waited for. A shell script named xdg-open goes first in
 * PATH and writes its argument count and first argument to a file, which the test polls for.
 * Unreaped children are counted through /proc before and after.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/system/Application.h"
#include "support/EngineTest.h"
#include "support/LogCapture.h"

namespace {

using namespace std::chrono_literals;

// Children of this process that have exited and were never waited for.
int Zombies() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // Entries without a stat file, and processes that end during the walk, give no line and
        // are skipped.
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...: comm may hold blanks, so read after its closing bracket.
        size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && state == 'Z' && parent == getpid())
            ++count;
    }
    return count;
}

TEST(OpenUrl, TheBrowserOpenerGetsTheAddressAsOneArgumentAndIsReaped) {
    TempDir bin;
    std::string received = (std::filesystem::path(bin.path()) / "received").string();
    std::string opener = (std::filesystem::path(bin.path()) / "xdg-open").string();
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << received << "'\n";
    ASSERT_EQ(chmod(opener.c_str(), 0755), 0);
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.path() + ":" + path).c_str(), 1);
    Application::SetHeadless(false);

    int before = Zombies();
    bool opened = Application::OpenURL("https://example.com/a?b=1;c=$(id)");
    Application::SetHeadless(true);
    // PATH is put back before the assertion, which would otherwise leave the test early with the
    // fake opener still in front.
    setenv("PATH", path.c_str(), 1);
    ASSERT_TRUE(opened);

    for (int i = 0; i < 200 && !std::filesystem::exists(received); ++i) std::this_thread::sleep_for(10ms);
    // The shell creates the file before printf fills it, so existing does not yet mean complete.
    std::this_thread::sleep_for(100ms);
    std::ifstream in(received);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "1|https://example.com/a?b=1;c=$(id)");
    int after = before + 1;
    for (int i = 0; i < 200 && (after = Zombies()) > before; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(after, before) << "the opener is waited for once it exits";
}

}  // namespace
