#pragma once

// How AddForce and AddTorque read their vector.
enum class ForceMode {
    Force = 0,           // newtons, scaled by the step and the mass
    Acceleration = 5,    // metres per second squared, whatever the mass
    Impulse = 1,         // newton seconds, at once
    VelocityChange = 2,  // metres per second, at once, whatever the mass
};
