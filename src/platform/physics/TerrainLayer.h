#pragma once

#include <string>

#include "platform/reflect/TypeInfo.h"

// One painted surface of a terrain ("grass", "dirt", "sand"), whose weight
// is kept per cell of the terrain's alpha maps.
struct TerrainLayer {
    PITLANE_RECORD(TerrainLayer)
    std::string name;
    std::string texture;  // the texture drawn for it, by name
};
