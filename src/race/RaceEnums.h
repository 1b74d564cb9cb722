#pragma once

#include <array>
#include <optional>
#include <string_view>

// The race core's enumerations; stored and exchanged as their integer values.
enum class RaceType {
    Circuit = 0,
    LapKnockout = 1,
    TimeTrial = 2,
    SpeedTrap = 3,
    Checkpoints = 4,
    Elimination = 5,
    Drift = 6
};
enum class RaceState { StartingGrid = 0, Racing = 1, Paused = 2, Complete = 3, KnockedOut = 4, Replay = 5 };
enum class PlayerSpawnPosition { Randomized = 0, Selected = 1 };
enum class TimerType { CountUp = 0, CountDown = 1 };
enum class AISpawnType { Randomized = 0, Order = 1 };
enum class AiDifficulty { Custom = 0, Easy = 1, Meduim = 2, Hard = 3 };

inline constexpr std::array<std::string_view, 7> kRaceTypeNames = {
    "Circuit", "LapKnockout", "TimeTrial", "SpeedTrap", "Checkpoints", "Elimination", "Drift"};

inline std::string_view RaceTypeName(RaceType type) { return kRaceTypeNames[static_cast<size_t>(type)]; }

// Exact, case-sensitive match of a name above.
inline std::optional<RaceType> RaceTypeFromName(std::string_view name) {
    for (size_t i = 0; i < kRaceTypeNames.size(); ++i)
        if (kRaceTypeNames[i] == name) return static_cast<RaceType>(i);
    return std::nullopt;
}
