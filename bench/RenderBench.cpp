/*
 * Times whole frames of a staged eight-car race drawn offscreen at 1280 by 720. The benchmark
 * boots the engine, starts the renderer, builds the scene once and then repeats one frame function
 * for both warm-up and timing. That function places the chase camera from the leading car's
 * transform, submits a newly built HUD, advances the clock and runs the engine's frame. The cars
 * are never moved, so the view stays the same from frame to frame.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/GameTypes.h"
#include "platform/app/Engine.h"
#include "platform/app/Platform.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/ProceduralTextures.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/TextMesh.h"
#include "platform/render/UIRenderer.h"

namespace {

// Makes a new material on every call. Callers keep the pointer and hand it to many parts, so
// changing it later would change all of them.
std::shared_ptr<Material> Lit(const Color& color, float gloss = 0.3f, float metal = 0) {
    auto material = std::make_shared<Material>(Shader::Find("Standard"));
    material->color = color;
    material->SetFloat("_Glossiness", gloss);
    material->SetFloat("_Metallic", metal);
    return material;
}

// Creates one drawable object. With a parent, the position, angles and scale are relative to it;
// with null they are world values.
GameObject* Part(const char* name, const char* mesh, std::shared_ptr<Material> material, Transform* parent,
                 Vector3 position, Vector3 scale, Vector3 euler = Vector3::zero) {
    GameObject* object = GameObject::Create(name);
    if (parent) object->transform()->SetParent(parent, false);
    object->transform()->SetLocalPosition(position);
    object->transform()->SetLocalEulerAngles(euler);
    object->transform()->SetLocalScale(scale);
    object->AddComponent<MeshFilter>()->mesh = Mesh::Primitive(mesh);
    object->AddComponent<MeshRenderer>()->sharedMaterials = {std::move(material)};
    return object;
}

// What an eight-car race puts in front of the renderer: a looping road with kerbs and barriers, trees, eight
// cars of a dozen parts, tyre smoke, a name tag per car and a HUD, seen from a chase camera with the sun's
// shadows and fog.
Transform* BuildRace() {
    RenderSettings::fog = true;
    RenderSettings::fogDensity = 0.004f;
    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->SetEulerAngles({45, -30, 0});
    sun->AddComponent<Light>()->shadows = LightShadows::Soft;

    auto grass = Lit(Color::white, 0.05f);
    grass->mainTexture = ProceduralTextures::Grass(256, 1);
    grass->mainTextureScale = {60, 60};
    Part("Ground", "Plane", grass, nullptr, Vector3::zero, {60, 1, 60});
    auto asphalt = Lit(Color::white, 0.2f);
    asphalt->mainTexture = ProceduralTextures::Asphalt(512, 2);
    auto kerb = Lit(Color::white, 0.3f);
    kerb->mainTexture = ProceduralTextures::Kerb(128);
    auto barrier = Lit(Color::white);
    barrier->mainTexture = ProceduralTextures::BarrierStripes(128);
    const int segments = 48;
    const float radius = 120;
    for (int i = 0; i < segments; ++i) {
        // 48 segments are 7.5 degrees apart.
        float a = 360.0f * i / segments;
        Vector3 centre = Quaternion::Euler(0, a, 0) * Vector3(radius, 0, 0);
        // The arc of one segment plus half a metre: 2 * pi * 120 / 48 + 0.5 is about 16.2 m, so
        // neighbours overlap along the centre line.
        float length = 2 * Mathf::PI * radius / segments + 0.5f;
        // The plane mesh is 10 units across, hence length / 10, and 1.4 makes the road 14 m wide.
        // The lift of 1 cm keeps it from flickering against the ground plane.
        Part("Road", "Plane", asphalt, nullptr, centre + Vector3(0, 0.01f, 0), {1.4f, 1, length / 10}, {0, a, 0});
        // The road ends 7 m from its centre, so a kerb 1 m wide centred at 7.5 m begins right at
        // its edge. The barrier uses the same offset times 1.6, which is 12 m.
        for (float side : {-7.5f, 7.5f}) {
            Vector3 offset = Quaternion::Euler(0, a, 0) * Vector3(side, 0, 0);
            Part("Kerb", "Cube", kerb, nullptr, centre + offset + Vector3(0, 0.05f, 0), {1, 0.1f, length}, {0, a, 0});
            Part("Barrier", "Cube", barrier, nullptr, centre + offset * 1.6f + Vector3(0, 0.5f, 0), {0.4f, 1, length},
                 {0, a, 0});
        }
    }
    auto bark = Lit(Color(0.4f, 0.28f, 0.18f), 0.1f), leaves = Lit(Color(0.15f, 0.4f, 0.12f), 0.1f);
    for (int i = 0; i < 160; ++i) {
        // Steps of 137.5 degrees, close to the golden angle, scatter the trees round the ring
        // without lining them up.
        float a = i * 137.5f;
        // Odd trees stand inside the ring at 90 to 108 m and even ones outside at 150 to 168 m, in
        // seven steps of 3 m.
        float r = (i % 2 ? radius - 30 : radius + 30) + (i % 7) * 3.0f;
        Vector3 at = Quaternion::Euler(0, a, 0) * Vector3(r, 0, 0);
        Part("Trunk", "Cylinder", bark, nullptr, at + Vector3(0, 1.5f, 0), {0.4f, 1.5f, 0.4f});
        Part("Crown", "Sphere", leaves, nullptr, at + Vector3(0, 4, 0), {3, 3, 3});
    }
    Transform* leader = nullptr;
    // Indexed by car number, so it needs at least as many entries as there are cars.
    const Color paints[] = {Color::red,   Color::blue,  Color::yellow,  Color::green,
                            Color::white, Color::black, Color::magenta, Color::cyan};
    auto glass = std::make_shared<Material>(Shader::Find("Transparent/Diffuse"));
    glass->color = Color(0.2f, 0.25f, 0.3f, 0.6f);
    auto tyre = Lit(Color(0.05f, 0.05f, 0.05f), 0.2f);
    auto lamp = Lit(Color::black);
    lamp->SetColor("_EmissionColor", Color(1, 0.1f, 0.05f));
    for (int car = 0; car < 8; ++car) {
        // Each car is 4 degrees behind the one before, about 8.4 m at this radius, which leaves
        // car 0 in the lead.
        float a = -4.0f * car;
        GameObject* body = GameObject::Create("Car");
        body->transform()->SetPosition(Quaternion::Euler(0, a, 0) * Vector3(radius + (car % 2 ? 2.5f : -2.5f), 0, 0));
        // Turns the car along the ring towards growing angles: car 0 stands on +X and faces -Z,
        // with the others behind it.
        body->transform()->SetEulerAngles({0, a - 180, 0});
        Transform* t = body->transform();
        // A separate paint for each car, while glass, tyre and lamp materials are shared by all
        // eight.
        auto paint = Lit(paints[car], 0.85f, 0.3f);
        Part("Chassis", "Cube", paint, t, {0, 0.55f, 0}, {1.8f, 0.5f, 4.2f});
        Part("Cabin", "Cube", paint, t, {0, 1.05f, -0.3f}, {1.5f, 0.5f, 2.0f});
        Part("Windscreen", "Cube", glass, t, {0, 1.05f, 0.75f}, {1.4f, 0.45f, 0.1f}, {-30, 0, 0});
        Part("Spoiler", "Cube", paint, t, {0, 1.0f, -2.0f}, {1.7f, 0.08f, 0.4f});
        // The roll of 90 degrees lays the cylinder's axis across the car, so its round faces point
        // sideways.
        for (float x : {-0.9f, 0.9f})
            for (float z : {-1.35f, 1.35f})
                Part("Wheel", "Cylinder", tyre, t, {x, 0.35f, z}, {0.7f, 0.15f, 0.7f}, {0, 0, 90});
        // The chassis ends at z = -2.1, so a lamp 0.02 thick centred at -2.11 sits on its rear
        // face.
        for (float x : {-0.6f, 0.6f}) Part("Brake light", "Cube", lamp, t, {x, 0.65f, -2.11f}, {0.4f, 0.12f, 0.02f});
        GameObject* smoke = GameObject::Create("Smoke");
        smoke->transform()->SetParent(t, false);
        smoke->transform()->SetLocalPosition({0, 0.2f, -2.2f});
        ParticleSystem* particles = smoke->AddComponent<ParticleSystem>();
        particles->main.simulationSpace = ParticleSystemSimulationSpace::World;
        particles->main.startLifetime = 1.5f;
        particles->main.startSpeed = 1;
        particles->main.startColor = Color(0.8f, 0.8f, 0.8f, 0.4f);
        // At 25 particles a second living 1.5 s, each car settles at about 37 live particles, some
        // 300 in the whole scene.
        particles->emission.rateOverTime = 25;
        GameObject* tag = GameObject::Create("Name");
        tag->transform()->SetParent(t, false);
        tag->transform()->SetLocalPosition({0, 2.2f, 0});
        TextMesh* name = tag->AddComponent<TextMesh>();
        name->text = "Racer ";
        name->text += std::to_string(car + 1);
        name->fontSize = 64;
        name->characterSize = 0.06f;
        name->anchor = TextAnchor::MiddleCenter;
        if (car == 0) leader = t;
    }
    return leader;
}

// Builds the draw list from scratch on every call, so its cost is part of each timed frame.
void SubmitHud() {
    UIDrawList hud;
    for (int i = 0; i < 8; ++i) {
        UIQuad row;
        // Rows are 30 apart and 26 high, which leaves a gap of 4. The first spans 600 to 626 and
        // the last 390 to 416.
        row.min = {20, 600.0f - i * 30};
        row.max = {260, 626.0f - i * 30};
        row.color = Color(0, 0, 0, 0.5f);
        hud.Add(row);
        UIText text;
        // The row index also supplies a digit of the time, so the first row reads "1. Racer 1
        // 01:20.45" and every row has different text.
        text.text = std::to_string(i + 1) + ". Racer " + std::to_string(i + 1) + "   01:2" + std::to_string(i) + ".45";
        text.min = row.min + Vector2(6, 0);
        text.max = row.max;
        text.fontSize = 18;
        text.color = Color::white;
        text.alignY = 0;
        hud.Add(text);
    }
    UIQuad gauge;
    gauge.min = {1080, 20};
    gauge.max = {1260, 200};
    gauge.color = Color(1, 0.6f, 0, 0.9f);
    gauge.fillMethod = 3;
    gauge.fillAmount = 0.7f;
    hud.Add(gauge);
    UIRenderer::Submit(hud);
}

void BM_EightCarRaceFrame(benchmark::State& state) {
    // Registers the types once per process, since the library may call this function several times
    // while it settles on an iteration count.
    static bool registered = [] {
        RegisterPlatform();
        RegisterGameTypes();
        return true;
    }();
    (void)registered;
    std::string dir = (std::filesystem::temp_directory_path() / "pitlane-bench-XXXXXX").string();
    // Writes the real folder name into dir, which must happen before the name is copied into the
    // options.
    if (!mkdtemp(dir.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    Log::EnableStderr(false);
    EngineOptions options;
    options.dataDir = dir;
    options.logFile = "-";  // no log file
    options.seed = 1;
    // The renderer is started only after a successful boot.
    if (!Engine::Boot(options) || !RenderSystem::StartOffscreen(1280, 720)) {
        state.SkipWithError("no engine or no offscreen GL");
        Engine::Shutdown();
        return;
    }
    Transform* leader = BuildRace();
    Camera* camera = GameObject::Create("Chase")->AddComponent<Camera>();
    camera->gameObject()->tag = "MainCamera";
    camera->farClipPlane = 600;
    auto frame = [&] {
        // Points are given in the leader's own space: the camera sits 2.5 m up and 6.5 m behind
        // and looks at a spot 1 m up and 2 m ahead.
        camera->transform()->SetPosition(leader->TransformPoint({0, 2.5f, -6.5f}));
        camera->transform()->LookAt(leader->TransformPoint({0, 1, 2}));
        SubmitHud();
        Time::realtimeSinceStartup += 1.0f / 60;
        Engine::Frame(1.0f / 60);
        RenderSystem::backend().Finish();
    };
    // Five untimed frames keep first-use work out of the measurement.
    for (int i = 0; i < 5; ++i) frame();
    for (auto _ : state) frame();
    // Both counters describe the last frame alone, not an average over the run.
    state.counters["draws"] = RenderSystem::lastFrame().draws;
    state.counters["shadowCasters"] = RenderSystem::lastFrame().shadowCasters;
    // The engine is shut down before its data folder is deleted.
    Engine::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

}  // namespace

BENCHMARK(BM_EightCarRaceFrame)->Unit(benchmark::kMillisecond)->MinTime(3);

BENCHMARK_MAIN();
