#pragma once

#include "content/TrackDefinition.h"
#include "content/TrackLayout.h"

// Turns a track's definition into its layout: road, kerb, verge and wall meshes in chunks, the route, the grid,
// the trigger volumes, terrain and scenery. Pure and deterministic: the same definition always gives the same
// layout. TrackValidator checks the result.
class TrackBuilder {
public:
    static TrackLayout Build(const TrackDefinition& definition);
};
