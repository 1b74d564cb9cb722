#pragma once

#include <vector>

#include "content/TrackDefinition.h"
#include "content/TrackLayout.h"
#include "content/TrackPlanGrid.h"
#include "content/TrackSpeedPlan.h"
#include "content/TrackSpline.h"

// The road's geometry in a layout: the centre line it is cut along, the road, kerb, verge and wall meshes in
// chunks, the route, the grid, and boxes across or along the road for the trigger volumes.
class TrackRoad {
public:
    static constexpr float kStripeLength = 3;  // kerb stripes; cross-sections fall on every stripe boundary
    static constexpr float kSectionMaxStep = 3;
    static constexpr float kSectionMinStep = 0.75f;
    static constexpr float kSink = 0.25f;  // terrain below the road surface, so the road is always drawn on top
    static constexpr float kTriggerHeight = 5;
    // As many as the largest field a race may hold, so no racer is left without a slot.
    static constexpr int kGridSlots = 100;

    TrackRoad(const TrackDefinition& definition, const TrackSpline& spline, const TrackSpeedPlan& plan,
              TrackLayout& layout);

    // Cross-sections on every kerb stripe boundary, closer together in bends, and the flat ground's height.
    void CentreLine();
    void Chunks();
    void Route();
    // Needs the corners: the pole sits on the inside of the first.
    void Grid();

    // From the line back past the last slot of the grid the track declares: where the opening checkpoint
    // budget starts and the time trial's run-up is measured from.
    float GridLength() const;
    TrackLayout::Box CrossBox(float distance, float depth, float height) const;
    // Boxes along the road from `from` for `span` metres, each straight enough to stay on it.
    std::vector<TrackLayout::Box> BoxesAlong(float from, float span, float height) const;

    float Corridor(float width) const { return layout_.CorridorHalfWidth(width); }
    float MaxCorridor() const { return maxCorridor_; }
    const TrackPlanGrid& Plan() const { return plan_; }
    TrackDefinition::Ground VergeOfSample(int index) const { return sampleVerge_[index]; }
    // True when (x, z) is at least `clearance` outside every wall of the track, leaving out the stretch of
    // `skip` metres either side of `around`.
    bool ClearOfRoad(float x, float z, float clearance, float around = 0, float skip = -1) const;

private:
    TrackLayout::CentreSample Sample(float d) const;
    TrackDefinition::Ground VergeAt(float distance) const;
    void Walls(TrackLayout::Chunk& chunk, const std::vector<const TrackLayout::CentreSample*>& rows) const;

    const TrackDefinition& def_;
    const TrackSpline& spline_;
    const TrackSpeedPlan& speeds_;
    TrackLayout& layout_;
    float length_;

    std::vector<int> sampleStripe_;                     // per centre sample: the kerb stripe it starts or lies in
    std::vector<TrackDefinition::Ground> sampleVerge_;  // per centre sample
    TrackPlanGrid plan_;
    float maxCorridor_ = 0;
};
