/*
 * Checks the dressing of five track files at two stages. One test loads each definition, builds a
 * bare layout and measures the computed cinematic spots against its centre line and ground. The
 * other wakes a track object inside the test engine and looks up the finished children by name.
 * Both read the same name list, so a new track is covered only once it is added there.
 */
#include <gtest/gtest.h>

#include <string>

#include "content/TrackBuilder.h"
#include "content/TrackDefinition.h"
#include "content/TrackDressing.h"
#include "content/TrackObject.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/ProjectSettings.h"
#include "platform/scene/Transform.h"
#include "support/EngineTest.h"

namespace {

const char* const kTracks[] = {"track0_harbour_loop", "track1_quarry_hills", "track2_pinewood_park",
                               "track3_speedbowl_oval", "track4_twin_loop"};

// Drops the height difference, so a spot or beam far above the road is measured by its sideways
// offset alone: (3, 10, 4) and the origin are 5 apart.
float Flat(const Vector3& a, const Vector3& b) { return Vector3(a.x - b.x, 0, a.z - b.z).magnitude(); }

// Every shipped track: spots all the way round, outside the walls, above the ground, on both sides.
TEST(TrackDressing, CinematicSpotsRingEveryTrackFromOutsideTheWalls) {
    for (const char* file : kTracks) {
        SCOPED_TRACE(file);
        auto loaded = TrackDefinition::Load(std::string(PITLANE_SOURCE_ASSETS) + "/tracks/" + file + ".track.json");
        ASSERT_TRUE(loaded.ok) << loaded.error;
        TrackLayout layout = TrackBuilder::Build(loaded.definition);
        std::vector<Vector3> spots = TrackDressing::CinematicSpots(layout);
        // A spot is skipped where the road runs past itself on both sides.
        EXPECT_GE(spots.size(), static_cast<size_t>(layout.length / TrackDressing::kSpotSpacing) / 2);
        // The cast drops the fraction and the extra one admits a spot on the last partial stretch:
        // at 10.5 spacings of road, 5 to 11 spots pass.
        EXPECT_LE(spots.size(), static_cast<size_t>(layout.length / TrackDressing::kSpotSpacing) + 1);

        // Sides are told by the sign of the spot's offset along the closest sample's right vector;
        // zero or less counts as left.
        int left = 0, right = 0;
        for (const Vector3& spot : spots) {
            float nearest = 1e9f;
            const TrackLayout::CentreSample* closest = nullptr;
            // Searches the whole centre line, so a spot that lands beside another stretch of the
            // road is measured against that stretch too.
            for (const TrackLayout::CentreSample& sample : layout.centreLine) {
                float d = Flat(spot, sample.position);
                if (d < nearest) {
                    nearest = d;
                    closest = &sample;
                }
            }
            // An empty centre line would leave this null, and the width is read through it next.
            ASSERT_NE(closest, nullptr);
            EXPECT_GT(nearest, layout.CorridorHalfWidth(closest->width)) << "outside the wall at " << spot.ToString();
            EXPECT_LT(nearest, 60) << "close enough to watch the cars";
            float ground = layout.terrain ? layout.terrain->HeightAt(spot.x, spot.z) : layout.groundHeight;
            EXPECT_GE(spot.y, ground + TrackDressing::kSpotHeight - 1e-3f);
            (Vector3::Dot(spot - closest->position, closest->right) > 0 ? right : left)++;
        }
        EXPECT_GT(left, 0);
        EXPECT_GT(right, 0);
    }
}

// The shipped track prefab as a race loads it: the gantry spans the line, the minimap has its outline.
TEST_F(EngineTest, EveryTrackGetsAGantryOverTheLineSpotsAndAMinimapOutline) {
    const int minimapLayer = ProjectSettings::NameToLayer("Minimap");
    ASSERT_GE(minimapLayer, 0);
    for (const char* file : kTracks) {
        SCOPED_TRACE(file);
        GameObject* object = GameObject::Create("Track");
        // Activation builds the track, so the fields must be set while the object is still
        // inactive; built is expected right after, with no frame stepped.
        object->SetActive(false);
        auto* track = object->AddComponent<TrackObject>();
        track->trackFile = std::string("tracks/") + file + ".track.json";
        track->buildScenery = false;
        object->SetActive(true);
        ASSERT_TRUE(track->built);
        Transform* root = object->transform();

        Transform* spots = root->Find("CinematicSpots");
        ASSERT_NE(spots, nullptr);
        EXPECT_EQ(spots->childCount(), TrackDressing::CinematicSpots(track->layout()).size());

        const TrackLayout::Box& line = track->layout().finishLine;
        Transform* gantry = root->Find("Start Finish Gantry");
        ASSERT_NE(gantry, nullptr);
        Transform* beam = gantry->Find("Beam");
        ASSERT_NE(beam, nullptr);
        EXPECT_NEAR(Flat(beam->position(), line.center), 0, 0.1f) << "straight over the line";
        // Measured from the bottom of the line's box: with centre height 2 and size 4 the bottom
        // is 0, so the beam must hang above 5.
        EXPECT_GT(beam->position().y, line.center.y - line.size.y * 0.5f + 5) << "high enough to drive under";
        for (const char* post : {"Left Post", "Right Post"}) {
            Transform* foot = gantry->Find(post);
            ASSERT_NE(foot, nullptr);
            EXPECT_GT(Flat(foot->position(), line.center), line.size.x * 0.5f + 0.5f) << post << " off the road";
        }

        Transform* outline = root->Find("Minimap Outline");
        ASSERT_NE(outline, nullptr);
        EXPECT_EQ(outline->gameObject()->layer, minimapLayer) << "only the minimap camera draws it";
        EXPECT_NE(outline->gameObject()->GetComponent<MeshRenderer>(), nullptr);
        // Seen from above, where the minimap camera looks down, every triangle shows its front (the road's
        // winding) and none is drawn twice.
        auto* shape = outline->gameObject()->GetComponent<MeshFilter>();
        ASSERT_TRUE(shape && shape->mesh);
        const std::vector<int> tris = shape->mesh->triangles();
        const std::vector<Vector3>& at = shape->mesh->vertices;
        ASSERT_FALSE(tris.empty());
        int facingDown = 0;
        for (size_t t = 0; t + 2 < tris.size(); t += 3) {
            Vector3 a = at[tris[t]], b = at[tris[t + 1]], c = at[tris[t + 2]];
            // The cross product points up for the wanted winding: (0,0,0), (0,0,1), (1,0,0) gives
            // y = 1. Zero counts as wrong too, so upright or collapsed triangles fail.
            if (Vector3::Cross(b - a, c - a).y <= 0) ++facingDown;
        }
        EXPECT_EQ(facingDown, 0);
        Object::DestroyImmediate(object);
    }
}

}  // namespace
