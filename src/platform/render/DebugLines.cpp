/*
 * Gathers coloured lines during a frame and draws them as thin strips turned to the camera.
 * BeginFrame lets the sources add lines, DrawView rebuilds one shared mesh for each screen camera,
 * and EndFrame moves the lines to drawn_ and starts an empty list. Add does not check the views,
 * so code that adds lines asks IsOn first. All state is static and used without a lock.
 */
#include "platform/render/DebugLines.h"

#include <algorithm>
#include <memory>

#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderBackend.h"
#include "platform/render/RenderSystem.h"
#include "platform/system/Settings.h"

namespace {

// A line is drawn as a flat strip facing the camera, this many metres wide per metre away: about two
// pixels at the usual field of view, near or far.
constexpr float kWidthPerMetre = 0.0025f;
// Takes over nearer than 4 metres (0.01 / 0.0025); at 20 metres a line is 0.05 wide.
constexpr float kNarrowest = 0.01f;
// The pull towards the eye is this plus kPullPerMetre for each metre of distance: 0.06 at 10
// metres.
constexpr float kPull = 0.02f;
constexpr float kPullPerMetre = 0.004f;

struct Drawing {
    std::unique_ptr<Mesh> mesh;
    std::shared_ptr<Material> material;
};

Drawing& Draw() {
    static Drawing drawing;
    return drawing;
}

}  // namespace

// Registered sources survive a reset; only lines, views and the drawing objects go.
void DebugLines::Reset() {
    lines_.clear();
    drawn_.clear();
    // Meshes and materials belong to the boot that drew them.
    Draw() = Drawing{};
    SetViews(Settings::GetString("debugDraw"));
    if (!views_.empty()) {
        std::string list;
        for (const std::string& view : views_) list += (list.empty() ? "" : ", ") + view;
        Log::Info("debug views on: " + list);
    }
}

// Spaces around names, empty names and repeats are dropped: "physics, ai,,ai" gives physics and
// ai. Names are matched by exact case.
void DebugLines::SetViews(std::string_view list) {
    views_.clear();
    while (!list.empty()) {
        const size_t comma = list.find(',');
        std::string_view name = list.substr(0, comma);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        if (!name.empty() && std::find(views_.begin(), views_.end(), name) == views_.end()) views_.emplace_back(name);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    // DrawView looks at the lines and not at the views, so leftover lines would still be drawn.
    if (views_.empty()) {
        lines_.clear();
        drawn_.clear();
    }
}

bool DebugLines::anyOn() { return !views_.empty() && RenderSystem::enabled && RenderSystem::drawsPixels(); }

bool DebugLines::IsOn(std::string_view view) {
    if (!anyOn()) return false;
    for (const std::string& name : views_)
        if (name == view || name == "all") return true;
    return false;
}

void DebugLines::Add(const Vector3& from, const Vector3& to, const Color& color) {
    lines_.push_back(Line{from, to, Color32(color)});
}

void DebugLines::AddCross(const Vector3& at, float size, const Color& color) {
    const float half = size * 0.5f;
    Add(at - Vector3(half, 0, 0), at + Vector3(half, 0, 0), color);
    Add(at - Vector3(0, half, 0), at + Vector3(0, half, 0), color);
    Add(at - Vector3(0, 0, half), at + Vector3(0, 0, half), color);
}

void DebugLines::AddBox(const Vector3& center, const Quaternion& rotation, const Vector3& size, const Color& color) {
    Vector3 corners[8];
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i choose the side on x, y and z: corner 5 is +x, -y, +z. Below, each
        // edge is added from the end whose bit is clear, so it comes once: 8 * 3 / 2 = 12.
        const Vector3 local((i & 1 ? 0.5f : -0.5f) * size.x, (i & 2 ? 0.5f : -0.5f) * size.y,
                            (i & 4 ? 0.5f : -0.5f) * size.z);
        corners[i] = center + rotation * local;
    }
    // Each edge joins two corners that differ in one axis.
    for (int i = 0; i < 8; ++i)
        for (int axis = 1; axis < 8; axis <<= 1)
            if (!(i & axis)) Add(corners[i], corners[i | axis], color);
}

void DebugLines::AddBounds(const Bounds& bounds, const Color& color) {
    // Extents are half sizes, while AddBox takes the full size.
    AddBox(bounds.center, Quaternion::identity, bounds.extents * 2.0f, color);
}

void DebugLines::AddSource(Source source) {
    // A source registered twice would add its lines twice.
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
}

void DebugLines::RemoveSource(Source source) { std::erase(sources_, source); }

void DebugLines::BeginFrame() {
    if (!anyOn()) return;
    // A source must not add or remove sources, since this loop walks the list itself.
    for (Source source : sources_) source();
}

void DebugLines::DrawView(RenderBackend& backend, const Camera& camera) {
    // Mirrors, minimaps and other pictures in the picture stay clean.
    if (lines_.empty() || camera.targetTexture) return;
    Drawing& drawing = Draw();
    if (!drawing.mesh) {
        drawing.mesh = std::make_unique<Mesh>("Debug lines");
        drawing.mesh->MarkDynamic();
        drawing.material = std::make_shared<Material>(Shader::Find("Sprites/Default"));
        drawing.material->name = "Debug lines";
    }
    // From the view matrix, so that a set one counts rather than the transform.
    const Vector3 eye = camera.cameraToWorldMatrix().GetPosition();
    Mesh& mesh = *drawing.mesh;
    mesh.vertices.clear();
    mesh.colors32.clear();
    std::vector<int> triangles;
    mesh.vertices.reserve(lines_.size() * 4);
    mesh.colors32.reserve(lines_.size() * 4);
    triangles.reserve(lines_.size() * 6);
    for (const Line& line : lines_) {
        const Vector3 along = line.to - line.from;
        const Vector3 middle = (line.from + line.to) * 0.5f;
        // Perpendicular to both the line and the sight line, which turns the strip's flat side to
        // the eye.
        Vector3 side = Vector3::Cross(along, eye - middle);
        // A line pointing straight at the eye leaves no such direction, so up stands in. If the
        // line is vertical as well, or has no length, the next step takes a fixed side, as a zero
        // vector has no direction to normalise.
        if (side.sqrMagnitude() < 1e-12f) side = Vector3::Cross(along, Vector3::up);
        if (side.sqrMagnitude() < 1e-12f) side = Vector3::right;
        const float width = std::max(kNarrowest, (eye - middle).magnitude() * kWidthPerMetre);
        side = side.normalized() * (width * 0.5f);
        // Pulled a little towards the eye, so lines on a surface (a road's edges) are not lost in it.
        auto pulled = [&](const Vector3& point) {
            const Vector3 towards = eye - point;
            const float distance = towards.magnitude();
            if (distance <= 0) return point;
            // At most half the way, so that a point within about 4 centimetres is not pulled past
            // the eye. Moving along the sight line leaves the point's place on a perspective
            // screen unchanged.
            return point + towards * (std::min(kPull + distance * kPullPerMetre, distance * 0.5f) / distance);
        };
        const Vector3 from = pulled(line.from), to = pulled(line.to);
        // Taken before the four corners go in, as the indices count from it: the second line uses
        // 4, 5, 6 and 4, 6, 7.
        const int first = static_cast<int>(mesh.vertices.size());
        mesh.vertices.insert(mesh.vertices.end(), {from - side, from + side, to + side, to - side});
        mesh.colors32.insert(mesh.colors32.end(), 4, line.color);
        triangles.insert(triangles.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    }
    mesh.SetTriangles(std::move(triangles), 0);
    mesh.RecalculateBounds();
    mesh.MarkModified();

    DrawCommand command;
    command.mesh = &mesh;
    command.material = drawing.material.get();
    // The corners are already in world space.
    command.models.push_back(Matrix4x4::identity);
    command.receiveShadows = false;
    backend.Draw(command);
}

void DebugLines::EndFrame() {
    // The swap keeps this frame's lines readable through drawnLines; the older ones land in lines_
    // and are cleared next.
    drawn_.swap(lines_);
    lines_.clear();
}
