#pragma once

#include <string>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Text.h"

// The start/finish line of a level's lap race. The player's crossing counts a lap only when every position
// trigger under CalPos has been passed since; the crossings of the cycle after the last lap make the result
// rows, and the complete panel opens 2 s after the last lap.
class LapCheck : public Behaviour {
    PITLANE_OBJECT(LapCheck, Behaviour)
public:
    Ref<Text> LapText;
    Ref<GameObject> CalPos;
    Ref<GameObject> Cam;
    Ref<Transform> PlayersDataParent;
    Ref<GameObject> PlayersDataPrefab;  // children "Position", "Name", "TotalTime", "Best Lap", each a text
    int check = 0;
    int lap = 0;
    int pos = 0;
    bool FinalFlag = false;

    void Start() override;
    void OnTriggerEnter(Collider* other) override;
    void ActivateWiningPnal();

private:
    void AddResultRow(const std::string& name);
    // The AI car's name label: the first child of the first child of its "Canvas" child.
    static std::string NameLabelOf(GameObject* car);
};
