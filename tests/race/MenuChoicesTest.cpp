/*
 * Checks the translation of menu indices into race types and difficulties, and from race types
 * back to indices, with a table from -1 to 4 and the three race types that have no menu entry.
 */
#include <gtest/gtest.h>

#include "race/RaceEnums.h"

namespace {

// The session stores menu indices; these are the only place they turn into race types and difficulties.
TEST(MenuChoices, IndicesNameRaceTypesAndDifficultiesInTheMenusOrder) {
    struct Case {
        int index;
        std::optional<RaceType> type;
        std::optional<AiDifficulty> difficulty;
    };
    const Case cases[] = {
        {0, RaceType::Circuit, AiDifficulty::Easy},
        {1, RaceType::Checkpoints, AiDifficulty::Meduim},
        {2, RaceType::LapKnockout, AiDifficulty::Hard},
        {3, RaceType::Elimination, std::nullopt},
        {4, std::nullopt, std::nullopt},
        {-1, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(MenuRaceType(c.index), c.type);
        EXPECT_EQ(MenuDifficulty(c.index), c.difficulty);
        // Indices 4 and -1 name no race type, so there is nothing to turn back. Index 3 does name
        // one, although the difficulties stop at 2.
        if (c.type) {
            EXPECT_EQ(MenuIndexOf(*c.type), c.index);
        }
    }
    for (RaceType offMenu : {RaceType::TimeTrial, RaceType::SpeedTrap, RaceType::Drift}) {
        EXPECT_EQ(MenuIndexOf(offMenu), -1) << RaceTypeName(offMenu);
    }
}

}  // namespace
