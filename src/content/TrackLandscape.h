#pragma once

#include "content/TrackDefinition.h"
#include "content/TrackLayout.h"
#include "content/TrackRoad.h"
#include "content/TrackSpline.h"

// The land around the road in a layout: the terrain, flattened under the road and blended into hills beyond
// it with its texture weights, and the scenery (trees and rocks clear of the walls, distance boards before the
// brake zones).
class TrackLandscape {
public:
    TrackLandscape(const TrackDefinition& definition, const TrackSpline& spline, const TrackRoad& road,
                   TrackLayout& layout);

    void BuildTerrain();
    // Needs the terrain and the brake zones.
    void PlaceScenery();

private:
    // Height of the road surface's plane at sample k, continued to the point (x, z).
    float PlaneHeight(int k, float x, float z, float* lateral = nullptr, float* along = nullptr) const;
    float NaturalHeight(float x, float z, float ox, float oz) const;
    float GroundAt(float x, float z) const;

    const TrackDefinition& def_;
    const TrackSpline& spline_;
    const TrackRoad& road_;
    TrackLayout& layout_;
    float length_;
};
