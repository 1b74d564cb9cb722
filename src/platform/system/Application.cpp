#include "platform/system/Application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "platform/core/Log.h"

extern char** environ;

namespace {
bool headless = true;
bool quit = false;
}  // namespace

void Application::Quit() { quit = true; }

bool Application::quitRequested() { return quit; }

void Application::ClearQuitRequest() { quit = false; }

bool Application::OpenURL(std::string_view url) {
    std::string address(url);
    // The address goes to the browser as one argument, never through a shell.
    bool web = address.rfind("https://", 0) == 0 || address.rfind("http://", 0) == 0;
    if (!web || address.find_first_of(" \t\r\n") != std::string::npos) {
        Log::Error("OpenURL: refused '" + address + "': only http and https addresses are opened");
        return false;
    }
    if (headless) {
        Log::Info("OpenURL: " + address);
        return true;
    }
    char opener[] = "xdg-open";
    char* argv[] = {opener, address.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, opener, nullptr, nullptr, argv, environ) != 0) {
        Log::Error("OpenURL: cannot start xdg-open for " + address);
        return false;
    }
    // The opener exits once it has handed the address on; waiting for it keeps it from lingering as a zombie.
    std::thread([child] {
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

std::string Application::version() { return PITLANE_VERSION; }

bool Application::isHeadless() { return headless; }

void Application::SetHeadless(bool value) { headless = value; }
