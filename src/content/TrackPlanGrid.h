#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Vector3.h"

// Centre-line samples bucketed by their place seen from above, for "what road is near this point" questions.
// The landscape asks this for every point of its height grid, so the buckets are one flat table over the
// road's bounding box (packed at the first question after an Add) rather than a hash map.
class TrackPlanGrid {
public:
    void Add(int index, const Vector3& position) {
        samples_.push_back({CellOf(position.x), CellOf(position.z), index});
        packed_ = false;
    }

    // Visits every sample in the cells the square of `radius` around (x, z) touches: cells row by row along
    // x, and the samples of a cell in the order they were added.
    template <typename F>
    void ForEachNear(float x, float z, float radius, F&& visit) const {
        if (!packed_) Pack();
        if (samples_.empty()) return;
        const int x0 = std::max(CellOf(x - radius), minX_), x1 = std::min(CellOf(x + radius), minX_ + width_ - 1);
        const int z0 = std::max(CellOf(z - radius), minZ_), z1 = std::min(CellOf(z + radius), minZ_ + depth_ - 1);
        for (int iz = z0; iz <= z1; ++iz) {
            for (int ix = x0; ix <= x1; ++ix) {
                const size_t cell = static_cast<size_t>(iz - minZ_) * width_ + static_cast<size_t>(ix - minX_);
                for (int k = first_[cell]; k < first_[cell + 1]; ++k) visit(indices_[static_cast<size_t>(k)]);
            }
        }
    }

private:
    static constexpr float kCell = 16;

    struct Sample {
        int ix, iz, index;
    };

    static int CellOf(float coordinate) { return static_cast<int>(std::floor(coordinate / kCell)); }

    // Counting sort of the samples by cell, keeping their order within each cell.
    void Pack() const {
        packed_ = true;
        first_.clear();
        indices_.clear();
        if (samples_.empty()) return;
        int maxX = samples_.front().ix, maxZ = samples_.front().iz;
        minX_ = maxX;
        minZ_ = maxZ;
        for (const Sample& s : samples_) {
            minX_ = std::min(minX_, s.ix), maxX = std::max(maxX, s.ix);
            minZ_ = std::min(minZ_, s.iz), maxZ = std::max(maxZ, s.iz);
        }
        width_ = maxX - minX_ + 1;
        depth_ = maxZ - minZ_ + 1;
        auto cellOf = [this](const Sample& s) {
            return static_cast<size_t>(s.iz - minZ_) * width_ + static_cast<size_t>(s.ix - minX_);
        };
        first_.assign(static_cast<size_t>(width_) * depth_ + 1, 0);
        for (const Sample& s : samples_) ++first_[cellOf(s) + 1];
        for (size_t c = 1; c < first_.size(); ++c) first_[c] += first_[c - 1];
        std::vector<int> next(first_.begin(), first_.end() - 1);
        indices_.resize(samples_.size());
        for (const Sample& s : samples_) indices_[static_cast<size_t>(next[cellOf(s)]++)] = s.index;
    }

    std::vector<Sample> samples_;
    // The packed table: the samples of cell c are indices_[first_[c] .. first_[c + 1]).
    mutable bool packed_ = false;
    mutable int minX_ = 0, minZ_ = 0, width_ = 0, depth_ = 0;
    mutable std::vector<int> first_;
    mutable std::vector<int> indices_;
};
