#pragma once

#include <functional>
#include <string>

// The game's one window: SDL2 with an OpenGL 3.3 core context, resizable, full screen from the "fullscreen"
// setting or F11, vsync from "vsync". Closing it ends the game. The SDL event stream is handed to listeners
// (the input system) as opaque pointers, so that no header outside the engine's backends sees SDL.
class Window {
public:
    struct Options {
        int width = 1280;
        int height = 720;
        bool fullscreen = false;
        bool vsync = true;
        bool hidden = false;
        std::string title = "Pitlane";
        // Empty: SDL's choice (X11, Wayland); "offscreen" draws with no display at all.
        std::string videoDriver;
    };
    struct Size {
        int width = 0;
        int height = 0;
    };
    // Receives every SDL_Event (as `const SDL_Event*`) in the order SDL delivers them.
    using EventListener = std::function<void(const void* sdlEvent)>;

    // From the settings "windowWidth", "windowHeight", "fullscreen" and "vsync".
    static Options OptionsFromSettings();
    // Opens the window with its GL context current; false, with the reason logged, when it cannot. A window
    // larger than the display is shrunk to it, with a warning.
    static bool Open(const Options& options);
    static void Close();
    static bool isOpen();

    // In screen coordinates, and in pixels of the GL drawable (larger on high-density displays).
    static Size size();
    static Size drawableSize();
    // The largest frame the current GL context can draw into (its texture, renderbuffer and viewport limits).
    // Needs a current context.
    static Size LargestFrame();
    // Shrinks Screen's size, the size of frames drawn offscreen, to LargestFrame() with a warning.
    static void FitFrameToDriver();
    static void SetFullscreen(bool fullscreen);
    static bool isFullscreen();
    static void ToggleFullscreen();
    // True when the driver honours the swap interval (Xvfb does not: the clock paces frames then).
    static bool SetVSync(bool on);
    static bool vsyncActive();
    static void SetTitle(const std::string& title);
    // SDL's video driver in use ("x11", "wayland", "offscreen"), empty while closed.
    static std::string videoDriver();

    // Listeners outlive the window: the input system may register before it opens. Returns an id for
    // RemoveEventListener.
    static int AddEventListener(EventListener listener);
    static void RemoveEventListener(int id);
    // Handles pending events: listeners first, then quit, resizing and F11. The engine calls it at the start
    // of every frame.
    static void PollEvents();
    static void SwapBuffers();

    // Joins the frame loop as the first step of input (RegisterPlatform calls it before the other backends).
    static void Install();
    // Of the display the window is on, in Hz; 60 when closed or unknown.
    static double refreshRate();
};
