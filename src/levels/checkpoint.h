#pragma once

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Text.h"

class UIManager;

// A line crossed several times in a level: the first four crossings (of anyone) get placements 1 to 4 and a
// row of the result table, the fifth only its labels. A racer whose crossings reach the count its placement
// asks for is done: the player wins from first place, fails from any other; a rival leaves the road.
class checkpoint : public Behaviour {
    PITLANE_OBJECT(checkpoint, Behaviour)
public:
    Ref<UIManager> uIManager;
    Ref<Text> position1name, laps1, vehiclename1, time1;
    Ref<Text> position2name, laps2, vehiclename2, time2;
    Ref<Text> position3name, laps3, vehiclename3, time3;
    Ref<Text> position4name, laps4, vehiclename4, time4;
    Ref<Text> lappl;
    int selectwinner = 0;
    int pos = 1;
    int plpos = 1, pos1 = 2, pos2 = 3, pos3 = 4;
    int check1 = 0, check2 = 0, check3 = 0, checkpl = 0;

    void Start() override;
    void OnTriggerEnter(Collider* other) override;

    // Row 1 to 4: name, vehicle (left as it is when empty) and time.
    void FillRow(int row, const std::string& name, const std::string& vehicle, const std::string& time);
};
