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

// The race types and difficulties in the menus' order; the session keeps the index. The other race types
// are chosen through the stored "RaceType" preference.
inline constexpr std::array<RaceType, 4> kMenuRaceTypes = {RaceType::Circuit, RaceType::Checkpoints,
                                                           RaceType::LapKnockout, RaceType::Elimination};
inline constexpr std::array<AiDifficulty, 3> kMenuDifficulties = {AiDifficulty::Easy, AiDifficulty::Meduim,
                                                                  AiDifficulty::Hard};

inline std::optional<RaceType> MenuRaceType(int index) {
    if (index < 0 || index >= static_cast<int>(kMenuRaceTypes.size())) return std::nullopt;
    return kMenuRaceTypes[static_cast<size_t>(index)];
}

// -1 for a type the menu does not offer.
inline int MenuIndexOf(RaceType type) {
    for (size_t i = 0; i < kMenuRaceTypes.size(); ++i)
        if (kMenuRaceTypes[i] == type) return static_cast<int>(i);
    return -1;
}

inline std::optional<AiDifficulty> MenuDifficulty(int index) {
    if (index < 0 || index >= static_cast<int>(kMenuDifficulties.size())) return std::nullopt;
    return kMenuDifficulties[static_cast<size_t>(index)];
}
