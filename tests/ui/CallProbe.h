#pragma once

#include <string>
#include <vector>

#include "platform/scene/Behaviour.h"

// A game-side component whose reflected methods UI events call by name;
// it writes each call it gets into `calls`.
class CallProbe : public Behaviour {
    PITLANE_OBJECT(CallProbe, Behaviour)
public:
    std::vector<std::string> calls;

    void Hit() { calls.push_back("Hit"); }
    void Count(int value) { calls.push_back("Count " + std::to_string(value)); }
    void Ratio(float value) { calls.push_back("Ratio " + std::to_string(value)); }
    void Flag(bool value) { calls.push_back(value ? "Flag true" : "Flag false"); }
    void Say(const std::string& text) { calls.push_back("Say " + text); }
    Routine Later();
};
