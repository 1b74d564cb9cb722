#pragma once

#include <string>
#include <string_view>

// The running program as the game sees it.
class Application {
public:
    // Ends the run after this frame.
    static void Quit();
    static bool quitRequested();
    // A new run (the engine's boot) starts with no quit pending.
    static void ClearQuitRequest();
    // Opens an http(s) address in the system's browser; anything else is refused.
    static bool OpenURL(std::string_view url);
    static std::string version();
    static bool isHeadless();
    static void SetHeadless(bool headless);
};
