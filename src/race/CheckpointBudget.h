#pragma once

// How much time a checkpoint race gives to reach each gate, from the ideal time of a car driving every bend
// at the grip limit and never meeting traffic; AI laps run 1.2 to 1.6 times as long.
class CheckpointBudget {
public:
    static constexpr float kSlack = 2;
    static constexpr float kLaunchAllowance = 5;  // seconds a standing start costs over a flying one

    // Whole seconds a gate adds for the stretch to the next gate.
    static float GateSeconds(float idealSeconds);
    // Whole seconds the race starts with, for the stretch from the back of the grid to the first gate.
    static float OpeningSeconds(float idealSeconds);
};
