#pragma once

#include <string>

// Writes every text the player can see, once, at a set game time: its path below its canvas' root, what
// it says, its colour and its rectangle in window pixels from the top-left. Players attach the file to bug
// reports; tests read it. The game goes on afterwards.
class UIDump {
public:
    static void Schedule(std::string path, double atSeconds);
    static void Cancel();
    static bool pending();
    // Called once a frame after the interface is laid out; writes the file when its time has come.
    static void AfterFrame();
    // The dump of this frame, as the file would hold it.
    static std::string Describe();
    static bool Write(const std::string& path);
};
