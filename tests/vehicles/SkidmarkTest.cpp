/*
 * Checks how Skidmark turns a trail of points into quads of one shared mesh. Each AddSkidMark call
 * takes the index of the trail's previous section, or -1 to start a trail, and returns the index
 * to pass next time, so the tests chain these results. Sections live in a fixed ring whose slot n
 * owns four vertices and six triangle indices. New marks only change the arrays and set a flag; a
 * later frame copies them into the mesh.
 */
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"
#include "support/EngineTest.h"
#include "vehicles/Skidmark.h"

namespace {

class SkidmarkTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        marks = GameObject::Create("Skidmarks")->AddComponent<Skidmark>();
        // Runs a frame so that the mesh and its arrays exist before a test reads them.
        Step();
    }
    Skidmark* marks = nullptr;
    const Vector3 up = Vector3::up;
};

TEST_F(SkidmarkTest, StartBuildsOneUncastDynamicMesh) {
    ASSERT_TRUE(marks->marksMesh);
    EXPECT_TRUE(marks->marksMesh->isDynamic());
    EXPECT_EQ(marks->mf->mesh, marks->marksMesh);
    EXPECT_EQ(marks->mr->shadowCastingMode, ShadowCastingMode::Off);
    EXPECT_FALSE(marks->mr->receiveShadows);
    // The sizes follow from 1024 sections: 1024 * 4 = 4096 vertices and 1024 * 6 = 6144 triangle
    // indices.
    EXPECT_EQ(marks->skidmarks.size(), 1024u);
    EXPECT_EQ(marks->vertices.size(), 4096u);
    EXPECT_EQ(marks->triangles.size(), 6144u);
}

TEST_F(SkidmarkTest, ATrailStartsWithoutAQuadAndItsFirstQuadHasNoLength) {
    const int first = marks->AddSkidMark(Vector3(0, 0, 0), up, 0.5f, -1);
    EXPECT_EQ(first, 0);
    // Intensity is stored as a byte: 0.5 * 255 = 127.5, cut down to 127.
    EXPECT_EQ(marks->skidmarks[0].Intensity, 127);
    EXPECT_EQ(marks->skidmarks[0].Pos, Vector3(0, 0.02f, 0));
    EXPECT_EQ(marks->skidmarks[0].LastIndex, -1);
    // Three indices that are all 0 name the same vertex, so the triangle has no area.
    EXPECT_EQ(marks->triangles[0] + marks->triangles[1] + marks->triangles[2], 0) << "a lone section draws nothing";

    const int second = marks->AddSkidMark(Vector3(0, 0, 2), up, 2.0f, first);  // intensity capped at 1
    EXPECT_EQ(second, 1);
    EXPECT_EQ(marks->skidmarks[1].Intensity, 255);
    // Driving along +z on flat ground: the edges lie across the trail, 0.35 m apart.
    EXPECT_EQ(marks->skidmarks[1].Posl, Vector3(-0.175f, 0.02f, 2));
    EXPECT_EQ(marks->skidmarks[1].Posr, Vector3(0.175f, 0.02f, 2));
    // The trail's first section took the second one's edge: the first quad is a line.
    EXPECT_EQ(marks->skidmarks[0].Posl, marks->skidmarks[1].Posl);
    // Section 1 owns vertices 4 to 7: 4 and 5 are the previous section's left and right edge, 6
    // and 7 its own. They coincide here because section 0 had no direction until section 1
    // arrived.
    EXPECT_EQ(marks->vertices[4], marks->vertices[6]);
    EXPECT_EQ(marks->vertices[5], marks->vertices[7]);
    EXPECT_EQ((std::vector<int>(marks->triangles.begin() + 6, marks->triangles.begin() + 12)),
              (std::vector<int>{4, 6, 5, 6, 7, 5}));
    EXPECT_EQ(marks->colors[4].a, 127);  // the previous section's intensity
    EXPECT_EQ(marks->colors[6].a, 255);

    const int third = marks->AddSkidMark(Vector3(0, 0, 4), up, 0.5f, second);
    // Section 2 starts at vertex 8, exactly on section 1's edge, so neighbouring quads join
    // without a gap. This quad has a real length, from z = 2 to z = 4.
    EXPECT_EQ(marks->vertices[8], marks->skidmarks[1].Posl);
    EXPECT_EQ(marks->vertices[10], marks->skidmarks[third].Posl);
    EXPECT_NEAR((marks->vertices[10] - marks->vertices[8]).magnitude(), 2, 1e-5f);
    EXPECT_EQ(marks->colors[8].a, 255);
    EXPECT_EQ(marks->colors[10].a, 127);
    EXPECT_EQ(marks->uvs[11], Vector2(1, 1));
}

// A point that is too close returns the index it was given, so the caller's trail carries on from
// the same section. At 0.9 m the distance is sqrt(0.81 + 0.0004), still under 1; at 1.01 m it is
// over, and slot 1 is taken.
TEST_F(SkidmarkTest, MarksCloserThanAMetreAddNothing) {
    const int first = marks->AddSkidMark(Vector3(0, 0, 0), up, 0.5f, -1);
    struct Case {
        Vector3 pos;
        int expected;
    };
    // The previous section sits 0.02 above the ground, which counts in the distance.
    const Case cases[] = {{Vector3(0, 0, 0.5f), first}, {Vector3(0.9f, 0, 0), first}, {Vector3(0, 0, 1.01f), 1}};
    for (const Case& c : cases) EXPECT_EQ(marks->AddSkidMark(c.pos, up, 0.5f, first), c.expected);
    EXPECT_EQ(marks->markIndex, 2);
    // Far enough away to count, so the intensity alone rejects it. The -1 returned ends the trail:
    // passed back in, it starts a new one.
    EXPECT_EQ(marks->AddSkidMark(Vector3(5, 0, 5), up, -0.1f, first), -1);
    EXPECT_EQ(marks->markIndex, 2) << "a negative intensity adds nothing";
}

TEST_F(SkidmarkTest, TheRingWrapsAndOverwritesTheOldestMark) {
    int last = -1;
    // Steps of 2 m clear the one metre minimum, so every call fills a slot and the last one leaves
    // the next index back at 0.
    for (int i = 0; i < Skidmark::MAX_MARKS; ++i) last = marks->AddSkidMark(Vector3(0, 0, 2.0f * i), up, 0.5f, last);
    EXPECT_EQ(last, 1023);
    EXPECT_EQ(marks->markIndex, 0);
    const int wrapped = marks->AddSkidMark(Vector3(0, 0, 2.0f * 1024), up, 0.5f, last);
    EXPECT_EQ(wrapped, 0);
    EXPECT_EQ(marks->markIndex, 1);
    EXPECT_EQ(marks->skidmarks[0].LastIndex, 1023);
    // Section 0 now draws the quad from the newest section to the one before it.
    EXPECT_EQ(marks->vertices[0], marks->skidmarks[1023].Posl);
    EXPECT_NEAR(marks->vertices[2].z, 2048, 1e-2f);
    // Slot 0 began the trail with all its indices 0; reused with a previous section, it gets a
    // real quad, following the 4, 6, 5 pattern as 0, 2, 1.
    EXPECT_EQ(marks->triangles[1], 2);
}

TEST_F(SkidmarkTest, UploadsOncePerFrameAndClearingKeepsTheRing) {
    int last = -1;
    for (int i = 0; i < 3; ++i) last = marks->AddSkidMark(Vector3(0, 0, 2.0f * i), up, 0.5f, last);
    EXPECT_TRUE(marks->updated);
    const uint64_t before = marks->marksMesh->version();
    Step();
    EXPECT_FALSE(marks->updated);
    EXPECT_EQ(marks->marksMesh->vertices.size(), 4096u);
    EXPECT_EQ(marks->marksMesh->bounds.extents, Vector3(5000, 5000, 5000));
    EXPECT_TRUE(marks->haveSetBounds);
    const uint64_t afterUpload = marks->marksMesh->version();
    EXPECT_GT(afterUpload, before);
    Step();
    EXPECT_EQ(marks->marksMesh->version(), afterUpload) << "nothing new, no upload";

    // Clearing empties the mesh and zeroes the vertex array without shrinking it, while the
    // sections and the next index stay. A trail can therefore go on from section 2 and receive
    // slot 3.
    marks->ClearSkidmarks();
    EXPECT_TRUE(marks->marksMesh->vertices.empty());
    EXPECT_EQ(marks->vertices[4], Vector3::zero);
    EXPECT_EQ(marks->vertices.size(), 4096u);
    EXPECT_EQ(marks->markIndex, 3);
    EXPECT_EQ(marks->skidmarks[2].LastIndex, 1);
    EXPECT_EQ(marks->AddSkidMark(Vector3(0, 0, 10), up, 0.5f, 2), 3);
}

TEST_F(SkidmarkTest, WhileNothingRendersTheMarksWaitForTheNextDrawnFrame) {
    // The flag is static, so leaving it off would stop the uploads in later tests too.
    struct DrawAgain {
        ~DrawAgain() { RenderSystem::enabled = true; }
    } drawAgain;  // even when a check below fails
    RenderSystem::enabled = false;
    int last = -1;
    for (int i = 0; i < 3; ++i) last = marks->AddSkidMark(Vector3(0, 0, 2.0f * i), up, 0.5f, last);
    const uint64_t before = marks->marksMesh->version();
    Step(3);
    EXPECT_EQ(marks->marksMesh->version(), before) << "no mesh work in a race nobody watches";
    // The flag has to survive the undrawn frames, since it is what triggers the upload once
    // rendering is back.
    EXPECT_TRUE(marks->updated);
    RenderSystem::enabled = true;
    Step();
    EXPECT_GT(marks->marksMesh->version(), before);
    EXPECT_FALSE(marks->updated);
    EXPECT_EQ(marks->marksMesh->vertices[2], marks->vertices[2]) << "the marks made meanwhile are all there";
}

}  // namespace
