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
#include "race/Statistics.h"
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

// The recorder finds each racer's line at the racer's place in the field when it can; when the field shifts
// (a racer out of it for a while) each racer must still land on its own line, and none gets a second one.
TEST_F(RaceCommandSetUpTest, TheRecorderKeepsEachRacerOnItsOwnLineAsTheFieldShifts) {
    RegisterType<RaceRecorder>();
    RaceCommand::Options options;
    options.track = 1;
    options.opponents = 3;
    RaceRecorder* recorder = nullptr;
    ASSERT_EQ(RaceCommand::SetUp(options, recorder), 0);
    bool handedOver = false;
    for (int frame = 0; frame < 10; ++frame) RaceCommand::PlayFrame(handedOver);
    const std::vector<Statistics*> field = Object::FindObjectsOfType<Statistics>();
    ASSERT_EQ(field.size(), 4u);
    ASSERT_EQ(recorder->racers.size(), 4u);
    auto lineOf = [&](const Statistics* stats) -> const RaceRecorder::Racer* {
        for (const RaceRecorder::Racer& racer : recorder->racers)
            if (racer.stats.get() == stats) return &racer;
        return nullptr;
    };
    struct Case {
        const char* name;
        size_t away;  // the racer out of the field for a frame
    };
    const Case cases[] = {{"the first", 0}, {"one in the middle", 1}, {"the last", 3}};
    int respawns = 40;
    for (size_t k = 0; k < field.size(); ++k) field[k]->respawns = respawns - 10 + static_cast<int>(k);
    RaceCommand::PlayFrame(handedOver);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field[c.away]->gameObject()->SetActive(false);
        for (size_t k = 0; k < field.size(); ++k) field[k]->respawns = respawns + static_cast<int>(k);
        RaceCommand::PlayFrame(handedOver);
        EXPECT_EQ(recorder->racers.size(), 4u);
        for (size_t k = 0; k < field.size(); ++k) {
            const RaceRecorder::Racer* line = lineOf(field[k]);
            ASSERT_NE(line, nullptr) << k;
            EXPECT_EQ(line->respawns,
                      k == c.away ? respawns - 10 + static_cast<int>(k) : respawns + static_cast<int>(k))
                << k << ": the one away keeps what it had";
            EXPECT_EQ(line->name, field[k]->racerDetails.racerName) << k;
        }
        field[c.away]->gameObject()->SetActive(true);
        RaceCommand::PlayFrame(handedOver);
        for (size_t k = 0; k < field.size(); ++k)
            EXPECT_EQ(lineOf(field[k])->respawns, respawns + static_cast<int>(k)) << k << " back in the field";
        respawns += 10;
    }
}

}  // namespace
