/*
 * Runs the engine's frame loop with a backend that draws nothing, and checks what must work
 * regardless: culling, hooks called before a draw, particles, materials and scene loading. Step
 * advances frames and takes the cameras through their passes, so results are read after it from
 * frame counters, from components or from the small behaviours defined first. Those behaviours
 * record or disturb a pass from inside it, which shows the order of cameras and whether poses are
 * fresh. The last tests load scene data, both good and broken, and look at the objects or the
 * error text.
 */
#include <gtest/gtest.h>

#include "platform/core/Random.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/Light.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/TextMesh.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/World.h"
#include "render/RenderFixtures.h"

using render_test::MakeCamera;
using render_test::MakeMeshObject;
using render_test::Unlit;

namespace {

// Records which camera was drawing each time its object was about to be drawn.
class WillRenderProbe final : public Behaviour {
    PITLANE_OBJECT(WillRenderProbe, Behaviour)
public:
    void OnWillRenderObject() override {
        // No camera is current outside a pass, so a call at the wrong time is recorded as "?" and
        // fails the comparison instead of crashing.
        seenBy.push_back(Camera::current() ? Camera::current()->gameObject()->name : "?");
    }
    std::vector<std::string> seenBy;
};

// Pairs with PITLANE_OBJECT inside the class. UnlistedProbe below has neither, and the hook test
// depends on that difference.
PITLANE_DEFINE_TYPE(WillRenderProbe)
void WillRenderProbe::Reflect(TypeBuilder<WillRenderProbe>&) {}

// Moves another object to a set place when its own object is about to be drawn.
class WillRenderMover final : public Behaviour {
    PITLANE_OBJECT(WillRenderMover, Behaviour)
public:
    void OnWillRenderObject() override {
        // The hook test adds this behaviour without a target, and it must then do nothing.
        if (target) target->SetPosition(to);
    }
    Transform* target = nullptr;
    Vector3 to;
};

PITLANE_DEFINE_TYPE(WillRenderMover)
void WillRenderMover::Reflect(TypeBuilder<WillRenderMover>&) {}

// Busy every frame, but with nothing to do before a draw.
class UpdateOnly final : public Behaviour {
    PITLANE_OBJECT(UpdateOnly, Behaviour)
public:
    void Update() override {}
};

PITLANE_DEFINE_TYPE(UpdateOnly)
void UpdateOnly::Reflect(TypeBuilder<UpdateOnly>&) {}

// No table of its own: the cameras cannot tell what it overrides, so they call its hook.
class UnlistedProbe final : public Behaviour {
public:
    // Just a count, as the test needs to know that the call arrives, not which camera made it.
    void OnWillRenderObject() override { ++calls; }
    int calls = 0;
};

}  // namespace

class NullBackendTest : public EngineTest {};

TEST_F(NullBackendTest, FramesRunWithCamerasAndParticlesButDrawNothing) {
    ASSERT_FALSE(RenderSystem::drawsPixels());
    Camera* camera = MakeCamera({0, 1, -5});
    MakeMeshObject("box", Mesh::Primitive("Cube"), Unlit(Color::red), Vector3::zero);
    GameObject* smoke = GameObject::Create("smoke");
    ParticleSystem* particles = smoke->AddComponent<ParticleSystem>();
    particles->emission.rateOverTime = 30;
    particles->main.startLifetime = 1;
    Step(30);
    EXPECT_EQ(RenderSystem::lastFrame().cameras, 1);
    // One draw for the box and one for the smoke: a particle system counts once, however many
    // particles it holds.
    EXPECT_EQ(RenderSystem::lastFrame().draws, 2);
    std::vector<Color32> pixels;
    int width = 0, height = 0;
    // With no picture to read, the call reports failure and leaves the caller's vector empty.
    EXPECT_FALSE(RenderSystem::ReadFrame(pixels, width, height));
    EXPECT_TRUE(pixels.empty());
    // Camera maths works on the window size from the settings.
    EXPECT_NEAR(camera->WorldToScreenPoint({0, 1, 0}).x, 640, 1e-2f);
    EXPECT_GT(particles->particleCount(), 10);
    EXPECT_EQ(RenderSystem::description(), "null");
}

TEST_F(NullBackendTest, WillRenderRunsOncePerCameraThatSeesTheObject) {
    Camera* front = MakeCamera({0, 0, -10}, Vector3::zero, "front");
    Camera* away = MakeCamera({0, 0, -10}, {0, 180, 0}, "away");
    Camera* side = MakeCamera({-10, 0, 0}, {0, 90, 0}, "side");
    // Lower depths draw first, so the order is away, side, front, unlike the order of creation.
    // The probe's list below relies on it.
    front->depth = 2;
    side->depth = 1;
    away->depth = 0;
    GameObject* box = MakeMeshObject("box", Mesh::Primitive("Cube"), Unlit(Color::red), Vector3::zero);
    // A second renderer on the same object still means one call per camera.
    GameObject* child = MakeMeshObject("part", Mesh::Primitive("Sphere"), Unlit(Color::red), Vector3::zero);
    child->transform()->SetParent(box->transform());
    auto* probe = box->AddComponent<WillRenderProbe>();
    GameObject* hidden = MakeMeshObject("behind", Mesh::Primitive("Cube"), Unlit(Color::red), {0, 0, -30});
    // The object stands where the away camera is looking, so its layer is what keeps it hidden: a
    // mask of 1 has bit 0 set and not bit 9. The other two cameras do not face it.
    hidden->layer = 9;
    front->cullingMask = away->cullingMask = side->cullingMask = 1;
    auto* hiddenProbe = hidden->AddComponent<WillRenderProbe>();
    Step(1);
    EXPECT_EQ(probe->seenBy, (std::vector<std::string>{"side", "front"}));
    EXPECT_TRUE(hiddenProbe->seenBy.empty());
    EXPECT_TRUE(box->GetComponent<MeshRenderer>()->isVisible());
    EXPECT_FALSE(hidden->GetComponent<MeshRenderer>()->isVisible());
    // The current camera is cleared once the passes are over.
    EXPECT_EQ(Camera::current(), nullptr);

    probe->seenBy.clear();
    // The part is a child object and its renderer stays on, yet the probe hears nothing: the hook
    // follows the renderers of the behaviour's own object, not those of its children.
    box->GetComponent<MeshRenderer>()->SetEnabled(false);
    Step(1);
    EXPECT_TRUE(probe->seenBy.empty());
}

TEST_F(NullBackendTest, OnlyBehavioursThatMayHaveAWillRenderHookAreCalledBeforeADraw) {
    MakeCamera({0, 0, -10});
    GameObject* box = MakeMeshObject("box", Mesh::Primitive("Cube"), Unlit(Color::red), Vector3::zero);
    struct Case {
        Behaviour* behaviour;
        bool hook;
    };
    // UnlistedProbe reports true because the answer leans toward calling: a needless call costs
    // little, a missed one loses behaviour. UpdateOnly and the renderer are known to have no hook
    // and are left out.
    const Case cases[] = {
        {box->AddComponent<WillRenderProbe>(), true}, {box->AddComponent<WillRenderMover>(), true},
        {box->AddComponent<UpdateOnly>(), false},     {box->AddComponent<UnlistedProbe>(), true},
        {box->GetComponent<MeshRenderer>(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.behaviour->hasWillRenderHook(), c.hook) << c.behaviour->GetType().name;
    // Two frames with one camera make two calls for each probe.
    Step(2);
    EXPECT_EQ(box->GetComponent<WillRenderProbe>()->seenBy.size(), 2u);
    EXPECT_EQ(box->GetComponent<UnlistedProbe>()->calls, 2);
}

// Cameras of one frame share what renderers worked out of their poses, but never past a move.
TEST_F(NullBackendTest, LaterCamerasSeeWhatAWillRenderHookMovedAndEveryFrameSeesTheNewPlaces) {
    Camera* first = MakeCamera({0, 0, -10}, Vector3::zero, "first");
    Camera* second = MakeCamera({0, 0, -10}, Vector3::zero, "second");
    // The first camera has to draw before the second, as the move happens during its pass. Both
    // share one position and view, so nothing but the move can make their results differ.
    first->depth = 0;
    second->depth = 1;
    GameObject* mover = MakeMeshObject("mover", Mesh::Primitive("Cube"), Unlit(Color::red), Vector3::zero);
    GameObject* moved = MakeMeshObject("moved", Mesh::Primitive("Cube"), Unlit(Color::red), {2, 0, 0});
    auto* hook = mover->AddComponent<WillRenderMover>();
    hook->target = moved->transform();
    hook->to = {0, 0, -100};  // behind both cameras
    auto* probe = moved->AddComponent<WillRenderProbe>();
    Step(1);
    EXPECT_EQ(probe->seenBy, (std::vector<std::string>{"first"})) << "moved away during the first camera's pass";

    probe->seenBy.clear();
    // Otherwise the hook would send the object away again in the next frame. The new place is set
    // between frames, so this checks that poses kept from the last frame are dropped.
    hook->SetEnabled(false);
    moved->transform()->SetPosition({-2, 0, 0});
    Step(1);
    EXPECT_EQ(probe->seenBy, (std::vector<std::string>{"first", "second"})) << "back in view the next frame";

    // A camera drawn on its own, outside the frame, sees the latest place too.
    probe->seenBy.clear();
    moved->transform()->SetPosition({0, 0, -100});
    // No Step lies between the move and this call. A pose kept from the last frame would still put
    // the object at x = -2, in view, and the probe would be called.
    RenderSystem::RenderCamera(*first);
    EXPECT_TRUE(probe->seenBy.empty());
    moved->transform()->SetPosition({0, 0, 0});
    RenderSystem::RenderCamera(*first);
    EXPECT_EQ(probe->seenBy, (std::vector<std::string>{"first"}));
}

TEST_F(NullBackendTest, ParticlesEmitMoveAndDieOnTheirOwnRandomSequence) {
    GameObject* object = GameObject::Create("sparks");
    object->transform()->SetPosition({0, 2, 0});
    ParticleSystem* sparks = object->AddComponent<ParticleSystem>();
    sparks->main.startLifetime = 0.5f;
    sparks->main.startSpeed = 4;
    sparks->main.gravityModifier = 1;
    sparks->main.simulationSpace = ParticleSystemSimulationSpace::World;
    // Leaves Emit as the sole source of particles, so the counts below are exact.
    sparks->emission.enabled = false;
    EXPECT_TRUE(sparks->isPlaying());  // play on awake

    // Seeding twice with the same number gives the value that must come next. If Emit took even
    // one number from the game's generator, the second draw would differ.
    Random::InitState(7);
    uint32_t before = Random::NextUInt();
    Random::InitState(7);
    sparks->Emit(20);
    EXPECT_EQ(Random::NextUInt(), before);  // the game's sequence is untouched
    EXPECT_EQ(sparks->particleCount(), 20);
    for (const auto& p : sparks->particles()) {
        EXPECT_NEAR(p.velocity.magnitude(), 4, 1e-3f);
        EXPECT_GT(p.velocity.z, 0);  // the cone opens along the object's forward axis
    }
    // A copy, because Simulate changes the system's own particles and the old velocities and
    // positions are needed for comparison.
    std::vector<ParticleSystem::Particle> before20 = sparks->particles();
    sparks->Simulate(0.25f);
    ASSERT_EQ(sparks->particleCount(), 20);
    for (size_t i = 0; i < before20.size(); ++i) {
        const auto& after = sparks->particles()[i];
        EXPECT_NEAR(after.velocity.y, before20[i].velocity.y - 9.81f * 0.25f, 1e-3f);
        // Velocity is updated first and the new velocity then moves the particle, in a single
        // step. One that starts with no vertical speed reaches -9.81 * 0.25 = -2.4525 and drops
        // 2.4525 * 0.25, about 0.61. Moving before accelerating, or splitting the step, would give
        // other places.
        EXPECT_NEAR((after.position - (before20[i].position + after.velocity * 0.25f)).magnitude(), 0, 1e-4f);
        EXPECT_NEAR(after.age, 0.25f, 1e-6f);
    }
    // Enough frames to use up the quarter second of life that is left.
    Step(40);
    EXPECT_EQ(sparks->particleCount(), 0);
    EXPECT_TRUE(sparks->isPlaying());  // still playing: it loops, it just has nothing to emit

    sparks->emission.enabled = true;
    sparks->emission.rateOverTime = 60;
    Step(60, 1.0f / 60);
    // In a steady state the count is rate times lifetime, 60 * 0.5 = 30. The margin of 2 covers
    // births and deaths at the frame edges.
    EXPECT_NEAR(sparks->particleCount(), 30, 2);  // half a second of lifetime at 60 per second
    // Emission ends at once, while particles already in the air live out their time. The stopped
    // state is checked after the last of them is gone.
    sparks->Stop();
    EXPECT_FALSE(sparks->isEmitting());
    Step(40);
    EXPECT_EQ(sparks->particleCount(), 0);
    EXPECT_TRUE(sparks->isStopped());
    sparks->Emit(3);  // one-offs work while stopped
    EXPECT_EQ(sparks->particleCount(), 3);
    // Three particles are alive, so a request for ten adds just one before the limit of four is
    // reached.
    sparks->main.maxParticles = 4;
    sparks->Emit(10);
    EXPECT_EQ(sparks->particleCount(), 4);
}

// Without drawing a system's Update does not run, so nothing would ever age its particles: asking for them
// then gives none, and they come again once frames are drawn.
TEST_F(NullBackendTest, NothingDrawnEmitsNoParticles) {
    ParticleSystem* dust = GameObject::Create("dust")->AddComponent<ParticleSystem>();
    World::Get().SetDrawing(false);
    dust->Emit(5);
    EXPECT_EQ(dust->particleCount(), 0);
    World::Get().SetDrawing(true);
    // Exactly five, not ten: the request made while nothing was drawn was dropped, not saved up.
    dust->Emit(5);
    EXPECT_EQ(dust->particleCount(), 5);
}

TEST_F(NullBackendTest, PlayAndStopReachChildSystemsAndOneShotsEnd) {
    GameObject* root = GameObject::Create("nitro");
    ParticleSystem* parent = root->AddComponent<ParticleSystem>();
    GameObject* flame = GameObject::Create("flame");
    flame->transform()->SetParent(root->transform());
    ParticleSystem* child = flame->AddComponent<ParticleSystem>();
    // Called on the parent alone; the child's state shows that the call travels down the
    // hierarchy.
    parent->Stop();
    EXPECT_FALSE(child->isEmitting());
    parent->Play();
    EXPECT_TRUE(child->isEmitting());
    // A system that does not loop emits for 0.5 seconds and its last particle is gone by about
    // 0.7, after which it stops playing by itself. The end of a child does not travel up, so the
    // looping parent goes on.
    child->main.loop = false;
    child->main.duration = 0.5f;
    child->main.startLifetime = 0.2f;
    Step(60);
    EXPECT_FALSE(child->isPlaying());
    EXPECT_TRUE(parent->isPlaying());
}

TEST_F(NullBackendTest, RendererMaterialIsAnOwnCopyAndSharedMaterialIsShared) {
    auto shared = Unlit(Color::red);
    shared->name = "Paint";
    GameObject* a = MakeMeshObject("a", Mesh::Primitive("Cube"), shared, Vector3::zero);
    GameObject* b = MakeMeshObject("b", Mesh::Primitive("Cube"), shared, Vector3::zero);
    MeshRenderer* ra = a->GetComponent<MeshRenderer>();
    // The first call clones the shared material and gives the clone to this renderer, so the blue
    // set below stays off object b.
    auto own = ra->material();
    EXPECT_NE(own, shared);
    EXPECT_EQ(own->name, "Paint (Instance)");
    EXPECT_EQ(ra->material(), own);  // made once
    own->color = Color::blue;
    EXPECT_EQ(shared->color, Color::red);
    EXPECT_EQ(b->GetComponent<MeshRenderer>()->sharedMaterial(), shared);
    // The ghost-car recolouring: every own material gets another shader and a lower alpha.
    for (auto& material : b->GetComponent<MeshRenderer>()->materials()) {
        // The loop variable points at the renderer's own copies, so changing them is enough and
        // nothing has to be assigned back.
        material->SetShader(Shader::Find("Transparent/Diffuse"));
        material->color.a = 0.3f;
    }
    // Once a renderer has its own copy, sharedMaterial returns that copy and no longer the
    // material it was made with.
    EXPECT_TRUE(b->GetComponent<MeshRenderer>()->sharedMaterial()->isTransparent());
    EXPECT_FALSE(shared->isTransparent());
}

TEST_F(NullBackendTest, MaterialPropertiesAndShaders) {
    for (const char* name :
         {"Standard", "Unlit/Color", "Unlit/Texture", "Transparent/Diffuse", "Particles/Alpha Blended",
          "Sprites/Default", "Skybox/Procedural", "Skidmarks", "Legacy Shaders/Diffuse", "FX/MirrorReflection"})
        EXPECT_NE(Shader::Find(name), nullptr) << name;
    EXPECT_EQ(Shader::Find("Nope/Missing"), nullptr);
    // Two names for one shader object, so comparing pointers is enough to tell shaders apart.
    EXPECT_EQ(Shader::Find("Legacy Shaders/Diffuse"), Shader::Find("Standard"));

    Material paint(Shader::Find("Standard"));
    EXPECT_EQ(paint.renderQueue(), RenderQueue::Geometry);
    paint.SetFloat("_Metallic", 0.7f);
    paint.SetColor("_EmissionColor", Color::red);
    // The colour property and the color field are one value, whichever way it is written.
    paint.SetColor("_Color", Color::green);
    EXPECT_EQ(paint.GetFloat("_Metallic"), 0.7f);
    EXPECT_EQ(paint.GetFloat("_Unset"), 0.0f);
    EXPECT_EQ(paint.GetColor("_EmissionColor"), Color::red);
    EXPECT_EQ(paint.color, Color::green);
    // The shader decides this, not what was set: _Glossiness was never given a value here and
    // still counts, while _ReflectionTex belongs to another shader.
    EXPECT_TRUE(paint.HasProperty("_Glossiness"));
    EXPECT_FALSE(paint.HasProperty("_ReflectionTex"));
    EXPECT_TRUE(Material(Shader::Find("FX/MirrorReflection")).HasProperty("_ReflectionTex"));
    paint.SetFloat("_Mode", 3);  // Standard's transparent mode
    EXPECT_TRUE(paint.isTransparent());
    EXPECT_EQ(paint.blendMode(), BlendMode::Alpha);
    // A queue set by hand wins over the one that follows from the shader and its mode.
    paint.SetRenderQueue(2100);
    EXPECT_EQ(paint.renderQueue(), 2100);
    auto texture = std::make_shared<RenderTexture>(64, 64);
    // A texture can be stored and read back under a name that this material's shader does not
    // list.
    paint.SetTexture("_ReflectionTex", texture);
    EXPECT_EQ(paint.GetTexture("_ReflectionTex"), texture);
    // Unlike Shader::Find, which gives null for an unknown name, the material falls back to
    // Standard and logs a warning, so it can still be used.
    Material unknown("No Such Shader");
    EXPECT_EQ(unknown.shader, Shader::Find("Standard"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "No Such Shader"));
}

TEST_F(NullBackendTest, TheRenderTestSceneLoadsWithEveryRenderComponent) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("RenderTest")) << ::testing::PrintToString(log.Texts(LogLevel::Error));
    Step(5);
    // Counts errors from loading as well as from the five frames, since a component may load well
    // and complain when it first updates.
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << ::testing::PrintToString(log.Texts(LogLevel::Error));
    ASSERT_NE(Camera::main(), nullptr);
    ASSERT_NE(Light::sun(), nullptr);
    EXPECT_EQ(Light::sun()->shadows, LightShadows::Soft);
    EXPECT_TRUE(RenderSettings::fog);
    EXPECT_EQ(RenderSettings::skybox->shader, Shader::Find("Skybox/Procedural"));
    GameObject* road = GameObject::Find("Road");
    ASSERT_NE(road, nullptr);
    auto material = road->GetComponent<MeshRenderer>()->sharedMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->mainTexture->name, "Asphalt");
    EXPECT_EQ(material->mainTextureScale, Vector2(1, 8));
    // The scene names its mesh, and the name must resolve to the shared primitive and not to a
    // copy.
    EXPECT_EQ(road->GetComponent<MeshFilter>()->mesh, Mesh::Primitive("Plane"));
    TextMesh* sign = GameObject::Find("Sign")->GetComponent<TextMesh>();
    EXPECT_EQ(sign->text, "PITLANE");
    // The text is laid out without a GPU, so its size is known here too.
    EXPECT_GT(sign->bounds().size().x, 3.0f);
    EXPECT_GT(GameObject::Find("Smoke")->GetComponent<ParticleSystem>()->particleCount(), 0);
    EXPECT_GT(RenderSystem::lastFrame().draws, 8);
}

TEST_F(NullBackendTest, BadRenderValuesInSceneFilesNameTheirPlace) {
    struct Case {
        const char* name;
        const char* component;
        const char* expected;
    };
    // Each entry is one component with a single bad value, paired with the words the error must
    // contain.
    const Case cases[] = {
        {"unknown mesh", R"({"type": "MeshFilter", "mesh": "Teapot"})", "unknown mesh 'Teapot'"},
        {"unknown shader", R"({"type": "MeshRenderer", "sharedMaterials": [{"shader": "Fancy"}]})",
         "no shader named 'Fancy'"},
        {"unknown generator", R"({"type": "MeshRenderer", "sharedMaterials": [{"mainTexture": "Marble"}]})",
         "unknown texture generator 'Marble'"},
        {"unnamed render texture", R"({"type": "Camera", "targetTexture": {"width": 64}})", "needs a \"name\""},
        {"missing material file", R"({"type": "MeshRenderer", "sharedMaterials": ["nowhere"]})",
         "cannot load material 'nowhere'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The smallest scene around the component: one object with one component. That is why the
        // reported place is the same in each case, /objects/0/components/0.
        std::string text = std::string(R"({"objects": [{"name": "Thing", "components": [)") + c.component + "]}]}";
        std::vector<GameObject*> roots;
        std::string error;
        // Bad values must fail the build, not be replaced by a default. The message then has to
        // give the reason, the file and the place inside it, which the three searches below check
        // separately.
        EXPECT_FALSE(SceneFile::BuildFromText("bad.scene.json", text, roots, error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_NE(error.find("bad.scene.json"), std::string::npos) << error;
        EXPECT_NE(error.find("/objects/0/components/0"), std::string::npos) << error;
    }
}
