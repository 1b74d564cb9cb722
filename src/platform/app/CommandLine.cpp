/*
 * Turns the program's arguments into a CommandLine and holds the help texts. Parse walks the
 * arguments once, and each option either takes no value or fetches one through a shared helper
 * that accepts both spellings. Numbers must match in full and lie in range. Problems do not stop
 * the walk: the first one is kept in `error`, so a caller has to look at that field before it
 * relies on the others, which may hold a refused value.
 */
#include "platform/app/CommandLine.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// True only when the whole text is one number: "5s" stops at the "s" and fails, as do an empty
// text, a leading space and a leading plus sign. std::from_chars ignores the locale, so the
// decimal mark is a point on every machine. It also reads "inf" and "nan", which callers taking
// floating-point values have to rule out themselves.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// Formats for messages with %g, which drops trailing zeros: 2.5 reads "2.5", where std::to_string
// would give "2.500000".
std::string Seconds(double seconds) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", seconds);
    return buffer;
}

}  // namespace

// The limits and defaults are written out by hand here, so a change to kMinFrameDt, kMaxFrameDt or
// the default of `frameDt` has to be made in this text and in Parse's message too.
std::string CommandLine::Usage() {
    return "usage: pitlane [options]\n"
           "\n"
           "  --scene NAME         start from this scene instead of the start-up scene\n"
           "  --headless           run without a window, as fast as the machine allows\n"
           "  --quit-after SECONDS stop after this many seconds of running (a pause counts)\n"
           "  --frame-dt SECONDS   length of one frame when headless, 0.0001 to 0.1 (default 0.016667)\n"
           "  --seed N             seed the random numbers, for repeatable runs\n"
           "  --data-dir DIR       keep save data in DIR (default $XDG_DATA_HOME/pitlane)\n"
           "  --set KEY=VALUE      override a setting of settings.json\n"
           "  --screenshot FILE    write the frame as a PNG (at the time given by --at)\n"
           "  --dump-ui FILE       write every visible UI text as JSON (at the time given by --at)\n"
           "  --at SECONDS         when to take the screenshot or the UI dump, in seconds of running (default 0)\n"
           "  --input-script FILE  replay recorded input events from a JSON file\n"
           "  --replay FILE        watch a saved race (from the results screen or pitlane race --replay)\n"
           "  --bench-frames N     render N frames, then print their median and 95th-percentile times\n"
           "  --help               show this text\n"
           "  --version            show the version\n";
}

std::string CommandLine::EnvironmentHelp() {
    return "Environment:\n"
           "  PITLANE_ASSETS       the game's data folder (default: beside the program, else the source tree)\n"
           "  PITLANE_AUDIO        device, loopback or none: where sound goes (default: chosen by the machine)\n"
           "  PITLANE_OFFSCREEN    sdl: draw offscreen frames through SDL instead of EGL\n"
           "  PITLANE_FONT_DIR     a folder searched first for the DejaVu fonts\n"
           "  XDG_DATA_HOME        save data in $XDG_DATA_HOME/pitlane (default ~/.local/share/pitlane)\n"
           "  XDG_CONFIG_HOME      the player's settings in $XDG_CONFIG_HOME/pitlane/settings.json (~/.config)\n"
           "  XDG_STATE_HOME       the log in $XDG_STATE_HOME/pitlane/pitlane.log (default ~/.local/state)\n"
           "  XDG_RUNTIME_DIR      runtime folder for SDL and the sound server (a temporary one when unset)\n"
           "  HOME                 where the defaults above live\n"
           "  PULSE_SERVER, ALSOFT_DRIVERS\n"
           "                       when set, speakers are tried even where no sound card is listed\n"
           "  SDL's own variables (SDL_VIDEODRIVER and others) apply as usual\n";
}

// Starts at argument 1, since argument 0 is the program's name. An option given twice keeps its
// last value, except --set, whose assignments pile up in the order given.
CommandLine CommandLine::Parse(int argc, const char* const* argv) {
    CommandLine line;
    bool atGiven = false;
    // Keeps the first message only, so a later complaint cannot hide the one that came before it.
    auto fail = [&](std::string message) {
        if (line.error.empty()) line.error = std::move(message);
    };
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // "--name=value" reads like "--name value".
        std::string inlineValue;
        bool hasInline = false;
        if (arg.rfind("--", 0) == 0) {
            // Splits at the first equals sign, so "--set=key=1" becomes the option "--set" with
            // the value "key=1". Arguments that do not begin with two dashes stay whole.
            if (size_t equals = arg.find('='); equals != std::string::npos) {
                inlineValue = arg.substr(equals + 1);
                arg = arg.substr(0, equals);
                hasInline = true;
            }
        }
        // Gives the option's value, either the inline part or the next argument. In the second
        // case it moves the loop's own index on, so that argument is not read again as an option.
        // After false the error is already set and `out` is untouched.
        auto value = [&](std::string& out) {
            if (hasInline) {
                out = inlineValue;
                return true;
            }
            if (i + 1 >= argc) {
                fail(arg + " needs a value");
                return false;
            }
            out = argv[++i];
            return true;
        };
        // A switch takes no value: "--headless=1" would read as on whatever the value said.
        auto flag = [&](bool& out) {
            if (hasInline)
                fail(arg + " takes no value, got '" + std::string(argv[i]) + "'");
            else
                out = true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h") {
            flag(line.help);
        } else if (arg == "--version") {
            flag(line.version);
        } else if (arg == "--headless") {
            flag(line.headless);
        } else if (arg == "--scene") {
            if (value(line.scene) && line.scene.empty()) fail("--scene needs a scene name");
        } else if (arg == "--quit-after") {
            // Negative numbers are refused because a `quitAfter` below 0 stands for "never".
            // Written as !(x >= 0), the test also catches NaN, for which every ordering comparison
            // is false; isfinite then catches infinity.
            if (value(text) &&
                (!ParseNumber(text, line.quitAfter) || !(line.quitAfter >= 0) || !std::isfinite(line.quitAfter)))
                fail("--quit-after needs seconds (a number of 0 or more), got '" + text + "'");
        } else if (arg == "--frame-dt") {
            // Needs no isfinite: NaN fails both comparisons and infinity fails the upper one. The
            // limits themselves are accepted.
            if (value(text) &&
                (!ParseNumber(text, line.frameDt) || !(line.frameDt >= kMinFrameDt && line.frameDt <= kMaxFrameDt)))
                fail("--frame-dt needs seconds from 0.0001 to 0.1, got '" + text + "'");
        } else if (arg == "--seed") {
            // Parsed into a local so that `line.seed` stays empty on bad input. The unsigned type
            // makes "-1" fail, and 4294967296 fails as out of range.
            uint32_t seed = 0;
            if (value(text)) {
                if (ParseNumber(text, seed))
                    line.seed = seed;
                else
                    fail("--seed needs a whole number from 0 to 4294967295, got '" + text + "'");
            }
        } else if (arg == "--data-dir") {
            if (value(line.dataDir) && line.dataDir.empty()) fail("--data-dir needs a folder");
        } else if (arg == "--screenshot") {
            if (value(line.screenshot) && line.screenshot.empty()) fail("--screenshot needs a file name");
        } else if (arg == "--dump-ui") {
            if (value(line.dumpUi) && line.dumpUi.empty()) fail("--dump-ui needs a file name");
        } else if (arg == "--at") {
            if (value(text) && (!ParseNumber(text, line.screenshotAt) || !(line.screenshotAt >= 0) ||
                                !std::isfinite(line.screenshotAt)))
                fail("--at needs seconds (a number of 0 or more), got '" + text + "'");
            atGiven = true;
        } else if (arg == "--replay") {
            if (value(line.replay) && line.replay.empty()) fail("--replay needs a file name");
        } else if (arg == "--input-script") {
            if (value(line.inputScript) && line.inputScript.empty()) fail("--input-script needs a file name");
        } else if (arg == "--bench-frames") {
            // Zero is refused because it is the field's default, meaning that no benchmark was
            // asked for.
            if (value(text) && (!ParseNumber(text, line.benchFrames) || line.benchFrames <= 0))
                fail("--bench-frames needs a whole number above 0, got '" + text + "'");
        } else if (arg == "--set") {
            if (value(text)) {
                // The search for the equals sign comes first, so an empty text is turned down
                // before front() is called on it. An empty value, as in "key=", passes; an empty
                // key does not.
                if (text.find('=') == std::string::npos || text.front() == '=')
                    fail("--set needs KEY=VALUE, got '" + text + "'");
                else
                    line.settings.push_back(text);
            }
        } else {
            fail("unknown option '" + std::string(argv[i]) + "'");
        }
    }
    // The run would end before the frame is due, and nothing would be written.
    if (atGiven && line.quitAfter >= 0 && line.screenshotAt > line.quitAfter)
        fail("--at " + Seconds(line.screenshotAt) + " is later than --quit-after " + Seconds(line.quitAfter) +
             ": the run ends before that frame");
    return line;
}
