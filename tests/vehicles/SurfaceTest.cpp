/*
 * Puts a rigged four-wheel car on ground of a chosen material and checks what its wheels make of
 * it: particle copies, skid sound, penalty flag and skid marks. The fixture registers a road and
 * an off-road surface, and CarOn builds the ground and car and steps physics until the wheels have
 * read the material beneath them. The rolling tests then compare the mark counter before and after
 * a stretch of driving. The surfaces have to exist before the car does, so the one test that wants
 * none removes the manager first. Terrain lookup is tested on a lone wheel, without car or
 * stepping.
 */
#include "platform/audio/AudioSource.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/Terrain.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Transform.h"
#include "support/CarRig.h"
#include "support/EngineTest.h"
#include "vehicles/Skidmark.h"
#include "vehicles/SurfaceManager.h"
#include "vehicles/Wheels.h"

namespace {

// Seconds per step, so 50 steps make one second; the step counts in this fixture are chosen on
// that basis.
constexpr float kStep = 0.02f;

class SurfaceTest : public EngineTest {
protected:
    // Both surfaces share the one dust template, which is why a wheel is later expected to hold a
    // single clone rather than two. The verge starts as a copy of the road and overrides only what
    // differs, so it keeps allowSkidmark.
    void SetUp() override {
        EngineTest::SetUp();
        GameObject* dust = GameObject::Create("Dust");
        dust->AddComponent<ParticleSystem>();
        dust->SetActive(false);  // a template, never in the scene itself

        manager = GameObject::Create("Surfaces")->AddComponent<SurfaceManager>();
        SurfaceManager::PhysicMaterialSurface road;
        road.surfaceName = "Road";
        road.physicMaterial = PhysicMaterial::Create("asphalt", 1, 1);
        road.skidParticle = dust;
        road.skidSound = TestClip("screech");
        road.allowSkidmark = true;
        SurfaceManager::PhysicMaterialSurface verge = road;
        verge.surfaceName = "Verge";
        verge.surfaceType = SurfaceManager::SurfaceType::OffRoad;
        verge.physicMaterial = PhysicMaterial::Create("grass", 0.7f, 0.7f);
        verge.skidSound = TestClip("rumble");
        verge.isPenaltySurface = true;
        manager->physicMaterialSurface = {road, verge};
        skid = GameObject::Create("Skidmarks")->AddComponent<Skidmark>();
    }

    // A car whose wheels have skid sources, standing on a ground of `material`.
    Car_Controller* CarOn(std::shared_ptr<PhysicMaterial> material, bool useInstance) {
        // Replaces the previous ground pointer without destroying that object; a test that calls
        // this repeatedly has to clear the old ground and car itself.
        ground = MakeFlatGround(std::move(material))->GetComponent<BoxCollider>();
        if (useInstance) ground->material();  // the collider's own copy, " (Instance)"
        Car_Controller* car = MakeRigCar(Vector3(0, 0.2f, 0));
        // The sources go on before the stepping below, so they are already there when the wheels
        // run in it.
        for (const auto& wheel :
             {car->FL_WheelCollider, car->FR_WheelCollider, car->RL_WheelCollider, car->RR_WheelCollider})
            wheel->gameObject()->AddComponent<AudioSource>();
        // One second for the car to drop from its 0.2 start height and for the wheels to pick up
        // the ground's material.
        Step(50, kStep);
        return car;
    }

    // Rolls the car at a steady speed for a second and returns how many marks were laid meanwhile.
    int MarksLaidRollingAt(Car_Controller* car, float metresPerSecond) {
        // Half a second at the target speed is left uncounted, so marks from landing or from an
        // earlier, faster run don't enter the result. Velocity is set again before every step
        // because friction would otherwise slow the car.
        for (int i = 0; i < 25; ++i) {
            car->rigid->SetVelocity(car->transform()->forward() * metresPerSecond);
            Step(1, kStep);
        }
        const int before = skid->markIndex;
        for (int i = 0; i < 50; ++i) {
            car->rigid->SetVelocity(car->transform()->forward() * metresPerSecond);
            Step(1, kStep);
        }
        return skid->markIndex - before;
    }

    // Non-owning pointers into the scene. They are not reset when a test destroys the object, so
    // manager and ground must not be used after that.
    SurfaceManager* manager = nullptr;
    Skidmark* skid = nullptr;
    BoxCollider* ground = nullptr;
};

TEST_F(SurfaceTest, EachWheelGetsOneSilentCopyOfEachParticleTemplate) {
    Car_Controller* car = CarOn(PhysicMaterial::Create("asphalt", 1, 1), false);
    for (const auto& wheel : car->wheelsComponent) {
        EXPECT_EQ(wheel->wheelParticleChildren, (std::vector<std::string>{"Dust(Clone)"}));
        Transform* copy = wheel->transform()->Find("Dust(Clone)");
        ASSERT_TRUE(copy);
        EXPECT_FALSE(copy->GetComponent<ParticleSystem>()->emission.enabled);
        EXPECT_EQ(wheel->particleToEmit.get(), copy->GetComponent<ParticleSystem>());
        EXPECT_EQ(wheel->skidAudioSource->spatialBlend, 1);
        EXPECT_TRUE(wheel->skidAudioSource->loop);
    }
}

// The ground materials are made with friction 0.8, unlike the 1 and 0.7 registered in SetUp, so
// only the name can link them to a surface.
TEST_F(SurfaceTest, MaterialsMatchByNameWithOrWithoutTheInstanceSuffix) {
    struct Case {
        const char* material;
        bool instance;
        std::string clip;
        bool penalty;
    };
    const Case cases[] = {
        {"grass", false, "rumble", true},
        {"grass", true, "rumble", true},
        {"asphalt", true, "screech", false},
    };
    for (const Case& c : cases) {
        Car_Controller* car = CarOn(PhysicMaterial::Create(c.material, 0.8f, 0.8f), c.instance);
        Wheels* wheel = car->wheelsComponent[3];
        ASSERT_TRUE(wheel->currentPhysicMaterial) << c.material;
        EXPECT_EQ(wheel->currentPhysicMaterial->name, std::string(c.material) + (c.instance ? " (Instance)" : ""));
        ASSERT_TRUE(wheel->skidAudioSource->clip);
        EXPECT_EQ(wheel->skidAudioSource->clip->name(), c.clip) << c.material;
        EXPECT_EQ(wheel->wheelOnPenaltySurface, c.penalty);
        EXPECT_EQ(car->onPenaltySurface, c.penalty);
        // The next case builds its car and ground in the same place, so both have to go first.
        Object::DestroyImmediate(car->gameObject());
        Object::DestroyImmediate(ground->gameObject());
    }
}

// The wheel does record the new material, but since no surface lists "ice", the penalty flag and
// clip stay those of the verge.
TEST_F(SurfaceTest, AnUnlistedGroundKeepsTheLastSurface) {
    Car_Controller* car = CarOn(PhysicMaterial::Create("grass", 0.8f, 0.8f), false);
    Wheels* wheel = car->wheelsComponent[0];
    ASSERT_TRUE(wheel->wheelOnPenaltySurface);
    ground->SetSharedMaterial(PhysicMaterial::Create("ice", 0.8f, 0.8f));
    Step(5, kStep);
    EXPECT_EQ(wheel->currentPhysicMaterial->name, "ice");
    EXPECT_TRUE(wheel->wheelOnPenaltySurface);
    EXPECT_EQ(wheel->skidAudioSource->clip->name(), "rumble");
}

// The fast run comes first so that the slow one also proves a trail ends: lastSkid is back at -1
// once the car rolls at 4 m/s.
TEST_F(SurfaceTest, OffRoadThrowsDirtAboveFiveMetresPerSecondWithoutSlip) {
    Car_Controller* car = CarOn(PhysicMaterial::Create("grass", 1, 1), false);
    EXPECT_GT(MarksLaidRollingAt(car, 8), 4) << "rolling at 8 m/s on the verge lays a trail";
    EXPECT_GE(car->wheelsComponent[0]->skidAudioSource->volume, 0.5f);
    EXPECT_EQ(MarksLaidRollingAt(car, 4), 0) << "at 4 m/s without slip nothing is laid";
    EXPECT_EQ(car->wheelsComponent[0]->lastSkid, -1);
}

TEST_F(SurfaceTest, OnRoadOnlySlipLaysMarks) {
    Car_Controller* car = CarOn(PhysicMaterial::Create("asphalt", 1, 1), false);
    // The same 8 m/s that leaves a trail on the verge leaves none here, so the marks counted below
    // come from the locked wheels.
    EXPECT_EQ(MarksLaidRollingAt(car, 8), 0);
    // Locked wheels at speed: the controller reports slip and the road takes marks.
    for (const auto& wheel : car->wheelcolliderList) wheel->brakeTorque = 1e6f;
    // Speed is given once and not held, so the car slides and slows over the 0.6 seconds that
    // follow.
    car->rigid->SetVelocity(car->transform()->forward() * 15);
    const int before = skid->markIndex;
    Step(30, kStep);
    EXPECT_GT(skid->markIndex - before, 2);
}

// The manager goes before the car is built, so the wheels never find one. Even after a second on
// the ground they record no material, and a speed that marks the verge lays nothing.
TEST_F(SurfaceTest, WithoutASurfaceManagerWheelsStayInert) {
    Object::DestroyImmediate(manager->gameObject());
    Car_Controller* car = CarOn(PhysicMaterial::Create("grass", 1, 1), false);
    Wheels* wheel = car->wheelsComponent[0];
    EXPECT_FALSE(wheel->surfaceManager);
    EXPECT_TRUE(wheel->wheelParticleChildren.empty());
    EXPECT_FALSE(wheel->currentPhysicMaterial);
    EXPECT_EQ(MarksLaidRollingAt(car, 8), 0);
}

TEST_F(SurfaceTest, TerrainLayerLookupPicksTheHeaviestAndTheFirstOnTies) {
    GameObject* land = GameObject::Create("Terrain");
    auto* terrain = land->AddComponent<Terrain>();
    terrain->size = Vector3(100, 10, 100);
    terrain->terrainLayers = {{"grass", "GrassTex"}, {"sand", "SandTex"}, {"dirt", "DirtTex"}};
    terrain->ResizeAlphamaps(2, 2);
    // Three weights per cell, with x advancing before z. On a 100 by 100 terrain with 2 by 2
    // cells, x 60 and z 10 fall in the second cell, 0.2 / 0.8 / 0, so layer 1 wins.
    terrain->SetAlphamaps(0, 0, 2, 2, {0.5f, 0.5f, 0, 0.2f, 0.8f, 0, 0.4f, 0.2f, 0.4f, 0, 0.1f, 0.9f});
    Wheels* wheel = GameObject::Create("Wheel")->AddComponent<Wheels>();
    struct Case {
        Vector3 position;
        int layer;
    };
    const Case cases[] = {
        {{10, 0, 10}, 0},                      // equal weights: the first layer
        {{60, 0, 10}, 1}, {{10, 0, 60}, 0},    // 0.4 / 0.2 / 0.4
        {{90, 0, 90}, 2}, {{500, 0, 500}, 2},  // off the map: the edge cell
    };
    for (const Case& c : cases) EXPECT_EQ(wheel->GetTerrainTexture(c.position), c.layer) << c.position.x;
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(wheel->GetTextureMix(Vector3(60, 0, 10)), (std::vector<float>{0.2f, 0.8f, 0}));

    Object::DestroyImmediate(land);
    // Without a terrain the lookup gives 0, the same as for the first layer; only the empty mix
    // tells the two apart.
    EXPECT_EQ(wheel->GetTerrainTexture(Vector3(10, 0, 10)), 0);
    EXPECT_TRUE(wheel->GetTextureMix(Vector3(10, 0, 10)).empty());
}

}  // namespace
