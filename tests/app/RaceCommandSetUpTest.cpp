#include <gtest/gtest.h>

#include "app/RaceCommand.h"
#include "app/RaceRecorder.h"
#include "content/TrackObject.h"
#include "platform/app/Engine.h"
#include "platform/physics/MeshCollider.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/UISystem.h"
#include "race/RaceManager.h"
#include "support/EngineTest.h"
#include "vehicles/Skidmark.h"

namespace {

// The race command's own set-up on the shipped scene, in this process: what it switches off for a race nobody
// watches is switched back on afterwards for the tests that follow.
class RaceCommandSetUpTest : public EngineTest {
protected:
    void TearDown() override {
        EngineTest::TearDown();
        RenderSystem::enabled = true;
        UISystem::drawing = true;
    }
};

TEST_F(RaceCommandSetUpTest, TheRacedTrackHasItsSolidPartsAndNothingToDraw) {
    RegisterType<RaceRecorder>();
    RaceCommand::Options options;
    options.track = 2;
    options.opponents = 3;
    RaceRecorder* recorder = nullptr;
    ASSERT_EQ(RaceCommand::SetUp(options, recorder), 0);
    ASSERT_NE(recorder, nullptr);
    bool handedOver = false;
    for (int frame = 0; frame < 10; ++frame) RaceCommand::PlayFrame(handedOver);
    RaceManager* race = RaceManager::instance;
    ASSERT_NE(race, nullptr);
    EXPECT_EQ(race->gameObject()->name, "Track2");

    TrackObject* track = race->GetComponentInChildren<TrackObject>();
    ASSERT_NE(track, nullptr);
    EXPECT_TRUE(track->built);
    EXPECT_FALSE(track->buildVisuals);
    int solid = 0, drawn = 0;
    for (MeshCollider* collider : Object::FindObjectsOfType<MeshCollider>())
        if (collider->transform()->IsChildOf(track->transform())) ++solid;
    // The skidmarks stay, as the wheels lay them; without a material they draw nothing.
    for (MeshRenderer* renderer : Object::FindObjectsOfType<MeshRenderer>())
        if (renderer->transform()->IsChildOf(track->transform()) && !renderer->GetComponent<Skidmark>()) {
            ++drawn;
            ADD_FAILURE() << "drawn: " << renderer->gameObject()->name;
        }
    EXPECT_GT(solid, 10) << "road, kerbs and verges";
    EXPECT_EQ(drawn, 0);
    EXPECT_FALSE(race->spawnpoints.empty());
    EXPECT_TRUE(race->playerCar);
}

// The racers' particles (nitro flames, tyre dust) are only ever looked at: a race nobody watches leaves them
// be, and they move on from where they were once something is drawn.
TEST_F(RaceCommandSetUpTest, NothingDrawnLeavesTheRacersParticlesAlone) {
    RegisterType<RaceRecorder>();
    RaceCommand::Options options;
    options.track = 0;
    options.opponents = 3;
    RaceRecorder* recorder = nullptr;
    ASSERT_EQ(RaceCommand::SetUp(options, recorder), 0);
    bool handedOver = false;
    for (int frame = 0; frame < 10; ++frame) RaceCommand::PlayFrame(handedOver);
    ASSERT_NE(RaceManager::instance, nullptr);
    std::vector<ParticleSystem*> playing;
    for (ParticleSystem* particles : Object::FindObjectsOfType<ParticleSystem>())
        if (particles->isPlaying()) playing.push_back(particles);
    ASSERT_FALSE(playing.empty());
    for (ParticleSystem* particles : playing) EXPECT_EQ(particles->time(), 0.0f) << particles->gameObject()->name;

    Engine::SetDrawing(true);
    RaceCommand::PlayFrame(handedOver);
    for (ParticleSystem* particles : playing) EXPECT_GT(particles->time(), 0.0f) << particles->gameObject()->name;
}

}  // namespace
