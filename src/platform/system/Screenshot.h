#pragma once

#include <string>
#include <vector>

#include "platform/core/Color32.h"

// PNG pictures of the finished frame: on request from game code, or once at a set game time (--screenshot FILE
// --at SECONDS), after which the game quits.
class Screenshot {
public:
    // The frame of the first frame whose game time reaches `atSeconds` is written to `path`; then the game
    // quits. Pending until then.
    static void Schedule(std::string path, double atSeconds);
    static void Cancel();
    static bool pending();
    // After a scheduled shot: whether it could not be taken or written.
    static bool failed();
    // The renderer calls this once a frame is finished.
    static void AfterFrame();

    // The last finished frame, bottom row first; false when nothing is drawn (headless without GL).
    static bool Capture(std::vector<Color32>& pixels, int& width, int& height);
    static bool CaptureToFile(const std::string& path);
    // Pixels are bottom row first, as frames are read back; the file gets the usual top-first order.
    static bool WritePng(const std::string& path, const std::vector<Color32>& pixels, int width, int height);
    // Bottom row first again; false (with the reason logged) for a missing or bad file.
    static bool ReadPng(const std::string& path, std::vector<Color32>& pixels, int& width, int& height);
};
