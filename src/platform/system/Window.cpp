/*
 * Owns the one SDL window and its OpenGL context through a single shared state. Open starts SDL
 * video, creates the window, then the context, and publishes the pixel size to Screen; Close
 * undoes the SDL side and also cleans up after an Open that failed half way. PollEvents passes
 * each event to the listeners before acting on quit, resize and F11 itself, so later size changes
 * reach Screen there. The driver limits are read from the current context, so frames can be fitted
 * only after Open.
 */
#include "platform/system/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/core/Log.h"
#include "platform/system/Application.h"
#include "platform/system/Screen.h"
#include "platform/system/Settings.h"
#include "platform/system/SubsystemRegistry.h"

namespace {

// Window and context are null while closed. Close leaves the listeners and the id counter alone,
// so registrations survive a reopening.
struct State {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool vsync = false;
    bool videoStarted = false;
    std::vector<std::pair<int, Window::EventListener>> listeners;
    int nextListener = 1;
};

State& S() {
    static State state;
    return state;
}

// SDL warns (and some drivers fail) without a runtime folder, which CI machines and containers often lack.
void EnsureRuntimeDir() {
    const char* set = std::getenv("XDG_RUNTIME_DIR");
    if (set && *set && std::filesystem::exists(set)) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "pitlane-runtime-XXXXXX").string();
    // mkdtemp fills in the X's within the buffer and returns null on failure, which leaves the
    // variable as it was. The 1 lets setenv replace a value that names a missing folder.
    if (char* made = mkdtemp(pattern.data())) setenv("XDG_RUNTIME_DIR", made, 1);
}

std::string SizeText(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

// SDL refuses windows above this in either direction.
constexpr int kLargestSdlWindow = 16384;

// A window no larger than the display it opens on (its usable part, without panels); a hidden one, which
// only serves as a drawing surface, no larger than SDL allows.
void FitToDisplay(int& width, int& height, bool hidden) {
    SDL_Rect usable{0, 0, kLargestSdlWindow, kLargestSdlWindow};
    // The display is not asked for a hidden window; a failed query or an empty area also falls
    // back to SDL's limit alone.
    if (hidden || SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
        usable = {0, 0, kLargestSdlWindow, kLargestSdlWindow};
    // Each side is clamped on its own, so the proportions may change: 2560 x 1440 on a usable area
    // of 1920 x 1050 opens as 1920 x 1050.
    int fitWidth = std::min({width, usable.w, kLargestSdlWindow});
    int fitHeight = std::min({height, usable.h, kLargestSdlWindow});
    if (fitWidth == width && fitHeight == height) return;
    Log::Warning("window: " + SizeText(width, height) + " is larger than the display offers (" +
                 SizeText(usable.w, usable.h) + "); opening " + SizeText(fitWidth, fitHeight));
    width = fitWidth;
    height = fitHeight;
}

}  // namespace

Window::Options Window::OptionsFromSettings() {
    Options options;
    // A zero, negative or tiny setting is raised to 64, so the window has an area to draw in.
    options.width = std::max(Settings::GetInt("windowWidth", 1280), 64);
    options.height = std::max(Settings::GetInt("windowHeight", 720), 64);
    options.fullscreen = Settings::GetBool("fullscreen", false);
    options.vsync = Settings::GetBool("vsync", true);
    return options;
}

bool Window::Open(const Options& options) {
    State& s = S();
    if (s.window) Close();
    EnsureRuntimeDir();
    // SDL reads this hint when video starts, so it must be set before SDL_InitSubSystem.
    if (!options.videoDriver.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, options.videoDriver.c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Error(std::string("window: cannot start SDL video: ") + SDL_GetError());
        // Close is not reached on this path, so the hint is reset here as Close does it.
        if (!options.videoDriver.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, "");
        return false;
    }
    // From here on a failure has to go through Close, which balances the subsystem start.
    s.videoStarted = true;
    int width = options.width, height = options.height;
    if (!options.fullscreen) FitToDisplay(width, height, options.hidden);
    // SDL applies these attributes to windows and contexts created afterwards, so they come before
    // SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Best a window the renderer can draw into as it is: sRGB-encoding, with a depth buffer. Without one the
    // renderer draws into its own target and copies that into a plain window.
    for (bool direct : {true, false}) {
        SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, direct ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, direct ? 24 : 0);
        s.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                    height, flags);
        if (s.window) break;
    }
    if (!s.window) {
        // The error text is read before Close, whose own SDL calls could replace it.
        Log::Error(std::string("window: cannot open a window: ") + SDL_GetError());
        Close();
        return false;
    }
    s.context = SDL_GL_CreateContext(s.window);
    if (!s.context) {
        Log::Error(std::string("window: no OpenGL 3.3 core context: ") + SDL_GetError());
        Close();
        return false;
    }
    // The swap interval belongs to the current context, so this comes before SetVSync.
    SDL_GL_MakeCurrent(s.window, s.context);
    SetVSync(options.vsync);
    Screen::fullScreen = options.fullscreen;
    // Screen counts pixels, not the requested units: at a density of 2, a 1280 x 720 window gives
    // 2560 x 1440.
    Size pixels = drawableSize();
    Screen::width = pixels.width;
    Screen::height = pixels.height;
    float dpi = 0;
    // A failed query leaves Screen::dpi at its earlier value.
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(s.window), &dpi, nullptr, nullptr) == 0) Screen::dpi = dpi;
    return true;
}

Window::Size Window::LargestFrame() {
    // The zeros remain if a query writes nothing, and FitFrameToDriver takes them as an unknown
    // limit. The tightest limit wins on each side: 8192 for renderbuffers and 16384 for the others
    // gives 8192.
    GLint renderbuffer = 0, texture = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    return {std::min({renderbuffer, texture, viewport[0]}), std::min({renderbuffer, texture, viewport[1]})};
}

void Window::FitFrameToDriver() {
    Size largest = LargestFrame();
    if (largest.width <= 0 || largest.height <= 0) return;
    int width = std::min(Screen::width, largest.width), height = std::min(Screen::height, largest.height);
    if (width == Screen::width && height == Screen::height) return;
    Log::Warning("render: a " + SizeText(Screen::width, Screen::height) + " frame is larger than the driver offers (" +
                 SizeText(largest.width, largest.height) + "); drawing " + SizeText(width, height));
    Screen::width = width;
    Screen::height = height;
}

// The null checks and videoStarted let this run on a half-opened or already closed window. The
// context goes before the window it was created for.
void Window::Close() {
    State& s = S();
    if (s.context) SDL_GL_DeleteContext(s.context);
    if (s.window) SDL_DestroyWindow(s.window);
    s.context = nullptr;
    s.window = nullptr;
    s.vsync = false;
    // SDL counts subsystem starts, so one start gets exactly one quit.
    if (s.videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    s.videoStarted = false;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "");
}

bool Window::isOpen() { return S().window != nullptr; }

// Both sides are 0 while closed; the same holds for drawableSize.
Window::Size Window::size() {
    Size result;
    if (S().window) SDL_GetWindowSize(S().window, &result.width, &result.height);
    return result;
}

Window::Size Window::drawableSize() {
    Size result;
    if (S().window) SDL_GL_GetDrawableSize(S().window, &result.width, &result.height);
    return result;
}

void Window::SetFullscreen(bool fullscreen) {
    if (!S().window) return;
    if (SDL_SetWindowFullscreen(S().window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning(std::string("window: cannot change full screen: ") + SDL_GetError());
        return;
    }
    // Reached only when SDL made the switch, so a refusal leaves the flag unchanged.
    Screen::fullScreen = fullscreen;
}

bool Window::isFullscreen() {
    // SDL's desktop full screen value includes the plain full screen bit, so this test matches
    // either kind.
    return S().window && (SDL_GetWindowFlags(S().window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void Window::ToggleFullscreen() { SetFullscreen(!isFullscreen()); }

bool Window::SetVSync(bool on) {
    State& s = S();
    if (!s.context) return false;
    // Stored as on only if it was asked for and SDL accepted the interval; a refused request for
    // on therefore returns false.
    s.vsync = SDL_GL_SetSwapInterval(on ? 1 : 0) == 0 && on;
    return s.vsync == on;
}

bool Window::vsyncActive() { return S().vsync; }

void Window::SetTitle(const std::string& title) {
    if (S().window) SDL_SetWindowTitle(S().window, title.c_str());
}

std::string Window::videoDriver() {
    const char* driver = S().window ? SDL_GetCurrentVideoDriver() : nullptr;
    return driver ? driver : "";
}

int Window::AddEventListener(EventListener listener) {
    State& s = S();
    // Ids count up and are not handed out again, so a stale id cannot remove a newer listener.
    int id = s.nextListener++;
    s.listeners.emplace_back(id, std::move(listener));
    return id;
}

void Window::RemoveEventListener(int id) {
    auto& list = S().listeners;
    std::erase_if(list, [id](const auto& entry) { return entry.first == id; });
}

void Window::PollEvents() {
    State& s = S();
    if (!s.videoStarted) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // A copy: a listener may add or remove listeners.
        auto listeners = s.listeners;
        // A listener removed during this event still receives it if its turn is yet to come; one
        // added hears from the next event on.
        for (const auto& [id, listener] : listeners)
            if (listener) listener(&event);
        switch (event.type) {
            case SDL_QUIT:
                Application::Quit();
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) Application::Quit();
                // This event also follows size changes made through SDL calls, not only those by
                // the user.
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    Size pixels = drawableSize();
                    // An empty drawable is ignored, so Screen keeps its last usable size and
                    // ratios taken from it stay defined.
                    if (pixels.width > 0 && pixels.height > 0) {
                        Screen::width = pixels.width;
                        Screen::height = pixels.height;
                    }
                }
                break;
            case SDL_KEYDOWN:
                // Key repeats are skipped, so holding F11 switches once.
                if (event.key.keysym.sym == SDLK_F11 && !event.key.repeat) ToggleFullscreen();
                break;
            default:
                break;
        }
    }
}

void Window::SwapBuffers() {
    if (S().window) SDL_GL_SwapWindow(S().window);
}

void Window::Install() {
    // Only the input hook is filled: the registry polls events but neither opens nor closes the
    // window.
    SubsystemRegistry::Add({"window", nullptr, [] { PollEvents(); }, nullptr, nullptr, nullptr});
}

double Window::refreshRate() {
    SDL_DisplayMode mode;
    // SDL reports a rate of 0 when it does not know it, which leads to the fallback as well.
    if (S().window && SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(S().window), &mode) == 0 &&
        mode.refresh_rate > 0)
        return mode.refresh_rate;
    return 60;
}
