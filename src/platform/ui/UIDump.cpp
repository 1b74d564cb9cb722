/*
 * Writes the visible texts of the current frame as JSON. Schedule arms a single shared request;
 * AfterFrame checks it each time it is called and, once the time is reached, disarms it and has
 * Write put the result of Describe into the file. Describe walks the batches that CanvasRenderer
 * collects and keeps the Text graphics that are neither empty nor fully transparent.
 */
#include "platform/ui/UIDump.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasRenderer.h"
#include "platform/ui/Text.h"

namespace {

struct Scheduled {
    std::string path;
    double at = 0;
    bool active = false;
};

Scheduled& S() {
    static Scheduled scheduled;
    return scheduled;
}

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for negative values below 0x20;
    // they pass through unchanged.
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string Number(double value) {
    char text[32];
    // Halves round away from zero before printing, so 2.0625 becomes 2.063.
    std::snprintf(text, sizeof text, "%.3f", std::round(value * 1000.0) / 1000.0);
    std::string out = text;
    // Trailing zeros say nothing: 12.500 reads 12.5, 3.000 reads 3.0.
    while (out.size() > 2 && out.back() == '0' && out[out.size() - 2] != '.') out.pop_back();
    return out;
}

// Climbs to the topmost parent, putting each name in front: Label in Panel in Root gives
// Root/Panel/Label.
std::string PathOf(const GameObject& object) {
    std::string path = object.name;
    for (GameObject* parent = object.parentObject(); parent; parent = parent->parentObject())
        path = parent->name + "/" + path;
    return path;
}

}  // namespace

// There is one slot, so a new request replaces one still waiting.
void UIDump::Schedule(std::string path, double atSeconds) { S() = Scheduled{std::move(path), atSeconds, true}; }

void UIDump::Cancel() { S().active = false; }

bool UIDump::pending() { return S().active; }

void UIDump::AfterFrame() {
    Scheduled& s = S();
    // The small tolerance lets a clock that adds up to a hair under the set time still count: for
    // 2 s, 1.9999995 is enough.
    if (!s.active || Time::unscaledTime < s.at - 1e-6) return;
    // Disarmed before writing, so a failed write is not tried again every frame.
    s.active = false;
    Write(s.path);
}

std::string UIDump::Describe() {
    const float screenHeight = Canvas::screenSize().y;
    std::string out = "{\"scene\": " + Quoted(SceneManager::GetActiveScene().name()) +
                      ", \"time\": " + Number(Time::unscaledTime) + ", \"texts\": [";
    bool first = true;
    for (const CanvasRenderer::Batch& batch : CanvasRenderer::Collect())
        for (const CanvasRenderer::Entry& entry : batch.graphics) {
            const auto* text = dynamic_cast<const Text*>(entry.graphic);
            if (!text || text->text.empty()) continue;
            const Color colour = text->DrawColor(entry.args.alpha);
            if (colour.a <= 0) continue;  // faded out entirely: nothing to see
            const Rect& rect = entry.args.rect;
            out += first ? "\n  " : ",\n  ";
            first = false;
            // The rectangle's y runs up from the bottom, the dump's down from the top. On a screen
            // 720 high, y 100 and height 40 give a top edge at 580.
            out += "{\"path\": " + Quoted(PathOf(*text->gameObject())) + ", \"text\": " + Quoted(text->text) +
                   ", \"color\": [" + Number(colour.r) + ", " + Number(colour.g) + ", " + Number(colour.b) + ", " +
                   Number(colour.a) + "], \"rect\": [" + Number(rect.x) + ", " +
                   Number(screenHeight - rect.y - rect.height) + ", " + Number(rect.width) + ", " +
                   Number(rect.height) + "]}";
        }
    // With no texts the array closes on the same line as an empty list.
    return out + (first ? "]}\n" : "\n]}\n");
}

bool UIDump::Write(const std::string& path) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) file << Describe();
    // Tested again after the output, so one branch handles both a file that did not open and an
    // error reported while writing.
    if (!file) {
        Log::Error("dump-ui: cannot write " + path);
        return false;
    }
    Log::Info("dump-ui: wrote " + path + " at " + std::to_string(Time::unscaledTime) + " s");
    return true;
}
