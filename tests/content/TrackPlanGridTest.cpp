#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "content/TrackPlanGrid.h"

namespace {

std::vector<int> Near(const TrackPlanGrid& grid, float x, float z, float radius) {
    std::vector<int> seen;
    grid.ForEachNear(x, z, radius, [&](int k) { seen.push_back(k); });
    return seen;
}

// Cells are 16 m squares from the origin: a sample at -0.5 sits in the cell left of one at 0.5.
TEST(TrackPlanGridTest, VisitsTheSamplesOfTheTouchedCellsRowByRowInTheOrderAdded) {
    TrackPlanGrid grid;
    EXPECT_TRUE(Near(grid, 0, 0, 100).empty()) << "nothing added";
    const std::vector<Vector3> at = {{1, 0, 1}, {-0.5f, 0, 1}, {20, 0, 1},  {1, 0, 20},
                                     {2, 0, 2}, {-40, 0, -40}, {500, 0, 3}, {15.9f, 0, 15.9f}};
    for (size_t k = 0; k < at.size(); ++k) grid.Add(static_cast<int>(k), at[k]);
    struct Case {
        float x, z, radius;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {8, 8, 7, {0, 4, 7}},                    // one cell
        {8, 8, 9, {1, 0, 4, 7, 2, 3}},           // its eight neighbours too, the lower row first
        {-33, -33, 0, {5}},                      // below and left of everything else
        {500, 3, 0.1f, {6}},                     // far out along x
        {200, 200, 10, {}},                      // inside the box, no samples
        {-1000, 1000, 5, {}},                    // outside the box
        {8, 8, 1000, {5, 1, 0, 4, 7, 2, 6, 3}},  // all of it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z << " within " << c.radius);
        EXPECT_EQ(Near(grid, c.x, c.z, c.radius), c.expected);
    }
    // Added after a question: the next one sees it, after the samples already in its cell.
    grid.Add(8, Vector3(3, 0, 3));
    EXPECT_EQ(Near(grid, 8, 8, 7), (std::vector<int>{0, 4, 7, 8}));
    grid.Add(9, Vector3(-100, 0, 0));
    EXPECT_EQ(Near(grid, -100, 0, 1), (std::vector<int>{9}));
}

}  // namespace
