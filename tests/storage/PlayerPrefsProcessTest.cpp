/*
 * Checks the store across process boundaries: values written by one process are read by another,
 * and a writer killed at full speed loses nothing it had reported as written. Children do the work
 * after fork and answer through exit codes or a pipe, because a failed assertion in a child would
 * not count in the parent. The parent keeps its own store closed whenever it forks, as an SQLite
 * connection must not be carried into a child.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "TempDirectory.h"
#include "platform/storage/PlayerPrefs.h"
#include "support/LogCapture.h"

namespace fs = std::filesystem;

namespace {

// Runs body in a forked child that exits with body's result at once, skipping every destructor and PlayerPrefs::
// Close, as a game that is quit hard would. Returns the wait status.
int RunInChild(const std::function<int()>& body) {
    pid_t pid = fork();
    // On Linux WIFEXITED is false for -1, so a failed fork shows up in the caller's first
    // assertion.
    if (pid < 0) return -1;
    if (pid == 0) {
        // 99 remains if body throws. The exception is caught here so that it cannot unwind into
        // the test runner's copy in the child.
        int code = 99;
        try {
            code = body();
        } catch (...) {
        }
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

bool HasDamagedFile(const fs::path& dir) {
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().find("damaged") != std::string::npos) return true;
    return false;
}

class PlayerPrefsProcessTest : public ::testing::Test {
protected:
    void TearDown() override { PlayerPrefs::Close(); }
    TempDirectory dir_;
};

TEST_F(PlayerPrefsProcessTest, AnotherProcessReadsWhatOneWrote) {
    const std::string dir = dir_.str();
    int status = RunInChild([&] {
        if (!PlayerPrefs::Open(dir)) return 2;
        // Exit code 2 means that the store did not open, 3 that a value was not written or read
        // back.
        bool written = PlayerPrefs::SetInt("Currency", 1250) && PlayerPrefs::SetFloat("Volume", 0.35f) &&
                       PlayerPrefs::SetString("Name", "Kimi");
        return written ? 0 : 3;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    ASSERT_EQ(WEXITSTATUS(status), 0);

    ASSERT_TRUE(PlayerPrefs::Open(dir));
    EXPECT_EQ(PlayerPrefs::GetInt("Currency"), 1250);
    EXPECT_EQ(PlayerPrefs::GetFloat("Volume"), 0.35f);
    EXPECT_EQ(PlayerPrefs::GetString("Name"), "Kimi");
    ASSERT_TRUE(PlayerPrefs::SetInt("Currency", 1300));
    PlayerPrefs::Close();

    status = RunInChild([&] {
        if (!PlayerPrefs::Open(dir)) return 2;
        return PlayerPrefs::GetInt("Currency") == 1300 && PlayerPrefs::GetString("Name") == "Kimi" ? 0 : 3;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the second process did not read the values back";
}

// A writer killed at an arbitrary point (almost always inside a write, which is where its time goes) leaves an
// intact file holding every value whose setter had returned, and at most the one in flight besides.
TEST_F(PlayerPrefsProcessTest, AKilledWriterLosesNothingThatWasWritten) {
    const std::string dir = dir_.str();
    for (int killAfter : {40, 250, 517}) {
        SCOPED_TRACE("killed after " + std::to_string(killAfter) + " reported writes");
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Each side closes the end it does not use. The parent's read can only reach end of
            // file once no process holds the write end.
            close(pipeEnds[0]);
            if (!PlayerPrefs::Open(dir)) _exit(2);
            // The counter carries on from the previous round, and from 1 in the first, where the
            // missing key reads as 0.
            for (int i = PlayerPrefs::GetInt("counter") + 1;; ++i) {
                if (!PlayerPrefs::SetInt("counter", i)) _exit(3);
                // Sent only after SetInt has returned true, so each number in the pipe stands for
                // a finished write.
                if (write(pipeEnds[1], &i, sizeof i) != sizeof i) _exit(4);
            }
        }
        close(pipeEnds[1]);
        int completed = 0;
        int value = 0;
        for (int reports = 0; reports < killAfter && read(pipeEnds[0], &value, sizeof value) == sizeof value; ++reports)
            completed = value;
        // The writer may have sent more numbers before it died. Draining the pipe to its end makes
        // completed the last one reported.
        kill(pid, SIGKILL);
        while (read(pipeEnds[0], &value, sizeof value) == sizeof value) completed = value;
        close(pipeEnds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer stopped by itself: " << status;

        LogCapture log;
        ASSERT_TRUE(PlayerPrefs::Open(dir));
        EXPECT_EQ(log.Count(LogLevel::Error), 0);
        EXPECT_FALSE(HasDamagedFile(dir_.path()));
        int counter = PlayerPrefs::GetInt("counter");
        EXPECT_GE(counter, completed);
        // One more is possible when the kill lands after SetInt has stored a value but before its
        // number is sent.
        EXPECT_LE(counter, completed + 1);
        // Numbers start at 1 or higher and rise by one, so 40 reports mean at least 40. Less would
        // mean that the writer stopped early.
        EXPECT_GE(completed, killAfter);
        PlayerPrefs::Close();
    }
}

}  // namespace
