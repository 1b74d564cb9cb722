#pragma once

#include <vector>

#include "content/TrackLayout.h"

class Transform;

// What a race shows on top of a track's own layout: the gantry over the start/finish line, the trackside
// spots the cinematic camera jumps between ("CinematicSpots") and the outline the minimap camera draws
// (on the "Minimap" layer, which only that camera sees), and on one track a wet patch that mirrors the cars.
class TrackDressing {
public:
    static constexpr float kSpotSpacing = 110;  // metres of centre line between two trackside spots
    static constexpr float kSpotHeight = 4.5f;  // above the road
    static constexpr float kSpotSetback = 7;    // beyond the outer face of the wall
    static constexpr float kGantryHeight = 6.5f;
    static constexpr float kOutlineMargin = 3;  // drawn wider than the asphalt, so it reads at minimap scale
    // The track with a mirroring wet patch on the road, and where it lies.
    static constexpr const char* kWetTrack = "harbour_loop";
    static constexpr float kWetPatchDistance = 22;
    static constexpr float kWetPatchLength = 22;

    static void Dress(Transform* root, const TrackLayout& layout, bool visuals);

    // Trackside spots in driving order, alternating sides, outside the walls and above the ground.
    static std::vector<Vector3> CinematicSpots(const TrackLayout& layout);
};
