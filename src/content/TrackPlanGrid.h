#pragma once

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/core/Vector3.h"

// Centre-line samples bucketed by their place seen from above, for "what road is near this point" questions.
class TrackPlanGrid {
public:
    void Add(int index, const Vector3& position) {
        cells_[Key(static_cast<int>(std::floor(position.x / kCell)), static_cast<int>(std::floor(position.z / kCell)))]
            .push_back(index);
    }

    // Visits every sample in the cells the square of `radius` around (x, z) touches.
    template <typename F>
    void ForEachNear(float x, float z, float radius, F&& visit) const {
        int x0 = static_cast<int>(std::floor((x - radius) / kCell)),
            x1 = static_cast<int>(std::floor((x + radius) / kCell));
        int z0 = static_cast<int>(std::floor((z - radius) / kCell)),
            z1 = static_cast<int>(std::floor((z + radius) / kCell));
        for (int iz = z0; iz <= z1; ++iz) {
            for (int ix = x0; ix <= x1; ++ix) {
                auto found = cells_.find(Key(ix, iz));
                if (found == cells_.end()) continue;
                for (int index : found->second) visit(index);
            }
        }
    }

private:
    static constexpr float kCell = 16;

    static int64_t Key(int ix, int iz) { return (static_cast<int64_t>(ix) << 32) ^ static_cast<uint32_t>(iz); }

    std::unordered_map<int64_t, std::vector<int>> cells_;
};
