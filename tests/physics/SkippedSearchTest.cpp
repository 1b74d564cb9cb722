#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/physics/CompoundBoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/Terrain.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/scene/Transform.h"
#include "support/EngineTest.h"
#include "support/PhysicsTestScene.h"

// A body high above a static mesh or the terrain, and a body whose boxes are apart from a barrier run's or
// another body's, skip Bullet's search for contacts between them. The search would have found nothing and
// changed nothing, so every pose must come out exactly as when each pair is searched every step, through
// falls, landings, slides, drives and crashes where the shapes come near each other and part again, and
// while a part of a body moves within it.

namespace {

constexpr float kStep = 0.02f;

class SkippedSearchTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterPhysicsTestTypes();
    }
    void TearDown() override {
        Physics::skipSearchesThatFindNothing = true;
        EngineTest::TearDown();
    }

    // 100 x 100 m from (-50, 0, -50): a ramp rising 2.4 m along x, and waves along z.
    static GameObject* MakeTerrain() {
        GameObject* object = GameObject::Create("Terrain");
        object->layer = kTrackLayer;
        object->transform()->SetPosition(Vector3(-50, 0, -50));
        Terrain* terrain = object->AddComponent<Terrain>();
        terrain->size = Vector3(100, 6, 100);
        const int n = 33;
        std::vector<float> heights(n * n);
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x) heights[z * n + x] = 0.4f * x / (n - 1) + 0.03f * std::sin(z * 0.9f) + 0.05f;
        terrain->SetHeights(n, heights);
        object->AddComponent<TerrainCollider>()->SetSharedMaterial(Grass());
        return object;
    }

    struct Run {
        std::vector<float> poses;  // every body's position and rotation after every step
        uint64_t groundSkips = 0, apartSkips = 0;
    };

    // Builds the scene, drives it for `steps` steps and records every body's pose after each.
    // `eachStep`, if any, runs before each step with the step's number.
    Run Record(const std::function<std::vector<GameObject*>()>& build, int steps, bool skip,
               const std::function<void(int)>& eachStep) {
        Physics::skipSearchesThatFindNothing = skip;
        std::vector<GameObject*> made = build();
        std::vector<Rigidbody*> bodies;
        for (GameObject* object : made)
            for (Rigidbody* body : object->GetComponentsInChildren<Rigidbody>(true)) bodies.push_back(body);
        Physics::ResetStepProfile();
        Run run;
        for (int k = 0; k < steps; ++k) {
            if (eachStep) eachStep(k);
            Step(1, kStep);
            for (Rigidbody* body : bodies) {
                const Vector3 p = body->transform()->position();
                const Quaternion q = body->transform()->rotation();
                run.poses.insert(run.poses.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
            }
        }
        run.groundSkips = Physics::StepProfile().groundSkips;
        run.apartSkips = Physics::StepProfile().apartSkips;
        for (GameObject* object : made) GameObject::DestroyImmediate(object);
        Step(1, kStep);
        return run;
    }
};

TEST_F(SkippedSearchTest, BodiesMoveExactlyAsWhenEveryPairIsSearched) {
    struct Case {
        std::string name;
        std::function<std::vector<GameObject*>()> build;
        int steps;
        enum class Skip { Ground, Apart, Neither } skip;  // the skip to see taken
        std::function<void(int)> eachStep = {};
    };
    auto droppedBox = [](const Vector3& from, const Vector3& spin) {
        GameObject* box = MakeBox("Box", from, Vector3(1, 0.5f, 2), 40);
        box->transform()->SetRotation(Quaternion::Euler(10, 30, 5));
        box->GetComponent<Rigidbody>()->SetAngularVelocity(spin);
        return box;
    };
    Transform* frame = nullptr;    // the leaning bike's
    GameObject* walls = nullptr;   // the barrier run that moves
    GameObject* rising = nullptr;  // the mesh that slides
    const std::vector<Case> cases = {
        {"a box falls onto a sloped mesh, lands and slides down it",
         [&] {
             return std::vector<GameObject*>{SlopedGrid(20, 20, 0.4f, 0.1f), droppedBox({20, 14, 20}, {})};
         },
         250, Case::Skip::Ground},
        {"a tumbling box falls onto the terrain and rolls",
         [&] {
             return std::vector<GameObject*>{MakeTerrain(), droppedBox({0, 4, 0}, {3, 0, 2})};
         },
         250, Case::Skip::Ground},
        {"a car drives and turns over a sloped mesh",
         [&] {
             GameObject* ground = SlopedGrid(30, 30, 0.05f, 0.02f);
             TestCar car = MakeCar(Vector3(10, 0.9f, 10));
             car.SetMotor(600);
             car.SetSteer(12);
             return std::vector<GameObject*>{ground, car.root};
         },
         300, Case::Skip::Ground},
        {"a car drives along a ridge in the mesh, close beside it",
         [&] {
             // 1 m across, 2 m along; the ridge rises 0.5 m at x = 10, the car's side runs 1.1 m from its foot.
             std::vector<Vector3> vertices;
             std::vector<int> triangles;
             const int columns = 20, rows = 30;
             for (int z = 0; z <= rows; ++z)
                 for (int x = 0; x <= columns; ++x) vertices.emplace_back(1.0f * x, x == 10 ? 0.5f : 0, 2.0f * z);
             for (int z = 0; z < rows; ++z)
                 for (int x = 0; x < columns; ++x) {
                     const int a = z * (columns + 1) + x;
                     triangles.insert(triangles.end(),
                                      {a, a + columns + 1, a + 1, a + 1, a + columns + 1, a + columns + 2});
                 }
             GameObject* ground = GameObject::Create("Ground");
             ground->AddComponent<MeshCollider>()->SetMesh(vertices, triangles);
             TestCar car = MakeCar(Vector3(7, 0.9f, 4));
             car.SetMotor(500);
             return std::vector<GameObject*>{ground, car.root};
         },
         300, Case::Skip::Ground},
        {"the sloped mesh beneath a falling box slides along, to rise beneath it",
         [&] {
             rising = SlopedGrid(20, 20, 0.4f, 0.1f);
             return std::vector<GameObject*>{rising, droppedBox({20, 14, 20}, {})};
         },
         200, Case::Skip::Ground,
         [&](int k) {
             if (k == 52) rising->transform()->SetPosition(Vector3(-10, 0, 0));  // 2 m higher beneath the box
         }},
        {"a car drives over the terrain",
         [&] {
             GameObject* ground = MakeTerrain();
             TestCar car = MakeCar(Vector3(-40, 1.3f, 0), 90);
             car.SetMotor(800);
             return std::vector<GameObject*>{ground, car.root};
         },
         300, Case::Skip::Ground},
        {"a car drives into a run of barriers along its way, scrapes and bounces off",
         [&] {
             GameObject* ground = SlopedGrid(40, 40, 0, 0);
             GameObject* walls = GameObject::Create("Walls");
             auto* run = walls->AddComponent<CompoundBoxCollider>();
             for (int k = 0; k < 20; ++k)
                 run->AddBox(Vector3(16 + 0.2f * k, 0.6f, 4.0f * k), Quaternion::Euler(0, 3, 0),
                             Vector3(0.5f, 1.2f, 4));
             TestCar car = MakeCar(Vector3(8, 0.5f, 4), 0);
             car.SetMotor(800);
             car.SetSteer(8);
             return std::vector<GameObject*>{ground, walls, car.root};
         },
         400, Case::Skip::Apart},
        {"a bike leans its frame from side to side as it rides over a sloped mesh and into a barrier run",
         [&] {
             GameObject* ground = SlopedGrid(30, 30, 0.05f, 0.02f);
             GameObject* walls = GameObject::Create("Walls");
             auto* run = walls->AddComponent<CompoundBoxCollider>();
             for (int k = 0; k < 10; ++k)
                 run->AddBox(Vector3(12.5f + 0.3f * k, 0.6f, 14 + 3.0f * k), Quaternion::identity,
                             Vector3(0.5f, 1.2f, 3));
             TestBike bike = MakeBike(Vector3(10, 0.5f, 6));
             bike.rear->motorTorque = 250;
             bike.front->steerAngle = 4;
             frame = bike.root->transform()->Find("Frame");
             return std::vector<GameObject*>{ground, walls, bike.root};
         },
         300, Case::Skip::Ground,
         [&](int k) { frame->SetLocalRotation(Quaternion::Euler(0, 0, 25 * std::sin(0.08f * k))); }},
        {"a barrier run closing in on a car's lane is moved nearer it before the car gets there",
         [&] {
             GameObject* ground = SlopedGrid(40, 40, 0, 0);
             walls = GameObject::Create("Walls");
             auto* run = walls->AddComponent<CompoundBoxCollider>();
             for (int k = 0; k < 12; ++k)
                 run->AddBox(Vector3(12 - 0.32f * k, 0.6f, 4.0f * k), Quaternion::identity, Vector3(0.5f, 1.2f, 4));
             TestCar car = MakeCar(Vector3(8, 0.5f, 4), 0);
             car.SetMotor(700);
             return std::vector<GameObject*>{ground, walls, car.root};
         },
         400, Case::Skip::Apart,
         [&](int k) {
             // The car now meets the run some 20 m sooner than where it stood.
             if (k == 60) walls->transform()->SetPosition(Vector3(-1.5f, 0, 0));
         }},
        {"two boxes slide at each other, glance off and part",
         [&] {
             GameObject* ground = SlopedGrid(30, 30, 0, 0);
             GameObject* first = MakeBox("First", {10, 0.3f, 10}, Vector3(1.8f, 0.5f, 4.2f), 1200);
             GameObject* second = MakeBox("Second", {11.2f, 0.3f, 24}, Vector3(1.8f, 0.5f, 4.2f), 1200);
             first->GetComponent<Rigidbody>()->SetVelocity(Vector3(0, 0, 12));
             second->GetComponent<Rigidbody>()->SetVelocity(Vector3(0, 0, -12));
             return std::vector<GameObject*>{ground, first, second};
         },
         // Bodies meeting head on have their pair's algorithm from the step their boxes come near: there is
         // nothing to skip, but the poses must match all the same.
         200, Case::Skip::Neither},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Run skipped = Record(c.build, c.steps, true, c.eachStep);
        const Run searched = Record(c.build, c.steps, false, c.eachStep);
        if (c.skip == Case::Skip::Ground) {
            EXPECT_GT(skipped.groundSkips, 0u) << "the skip was never taken";
        } else if (c.skip == Case::Skip::Apart) {
            EXPECT_GT(skipped.apartSkips, 0u) << "the skip was never taken";
        }
        EXPECT_EQ(searched.groundSkips + searched.apartSkips, 0u);
        ASSERT_EQ(skipped.poses.size(), searched.poses.size());
        size_t firstDifference = 0;
        while (firstDifference < skipped.poses.size() &&
               std::memcmp(&skipped.poses[firstDifference], &searched.poses[firstDifference], sizeof(float)) == 0)
            ++firstDifference;
        EXPECT_EQ(firstDifference, skipped.poses.size()) << "poses part at value " << firstDifference;
    }
}

}  // namespace
