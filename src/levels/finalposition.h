#pragma once

#include <string>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Text.h"

class UIManager;

// A level's finish line: placements in crossing order fill a four-row table, and the player's first crossing
// decides the level, won when no rival crossed before.
class finalposition : public Behaviour {
    PITLANE_OBJECT(finalposition, Behaviour)
public:
    Ref<UIManager> uIManager;
    Ref<Text> position1name, vehiclename1, time1;
    Ref<Text> position2name, vehiclename2, time2;
    Ref<Text> position3name, vehiclename3, time3;
    Ref<Text> position4name, vehiclename4, time4;
    int selectwinner = 0;  // set once any rival has crossed
    int pos = 1;
    int plpos = 1, pos1 = 2, pos2 = 3, pos3 = 4;

    void Start() override;
    void OnTriggerEnter(Collider* other) override;

    void FillRow(int row, const std::string& name, const std::string& vehicle, const std::string& time);
};
