#pragma once

#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Text.h"

// The placement labels shown beside the level's racers. The level lines write into it; it does nothing itself.
class PoseManager : public Component {
    PITLANE_OBJECT(PoseManager, Component)
public:
    static inline Ref<PoseManager> Instance;

    // The player's five labels.
    Ref<Text> pposition;
    Ref<Text> PlayerText;
    Ref<Text> PlayerText1;
    Ref<Text> PlayerText2;
    Ref<Text> PlayerText3;
    // Rival k (1 to 3) owns the labels numbered k, k + 3, ... k + 39.
    Ref<Text> Car1Text;
    Ref<Text> Car2Text;
    Ref<Text> Car3Text;
    Ref<Text> Car4Text;
    Ref<Text> Car5Text;
    Ref<Text> Car6Text;
    Ref<Text> Car7Text;
    Ref<Text> Car8Text;
    Ref<Text> Car9Text;
    Ref<Text> Car10Text;
    Ref<Text> Car11Text;
    Ref<Text> Car12Text;
    Ref<Text> Car13Text;
    Ref<Text> Car14Text;
    Ref<Text> Car15Text;
    Ref<Text> Car16Text;
    Ref<Text> Car17Text;
    Ref<Text> Car18Text;
    Ref<Text> Car19Text;
    Ref<Text> Car20Text;
    Ref<Text> Car21Text;
    Ref<Text> Car22Text;
    Ref<Text> Car23Text;
    Ref<Text> Car24Text;
    Ref<Text> Car25Text;
    Ref<Text> Car26Text;
    Ref<Text> Car27Text;
    Ref<Text> Car28Text;
    Ref<Text> Car29Text;
    Ref<Text> Car30Text;
    Ref<Text> Car31Text;
    Ref<Text> Car32Text;
    Ref<Text> Car33Text;
    Ref<Text> Car34Text;
    Ref<Text> Car35Text;
    Ref<Text> Car36Text;
    Ref<Text> Car37Text;
    Ref<Text> Car38Text;
    Ref<Text> Car39Text;
    Ref<Text> Car40Text;
    Ref<Text> Car41Text;
    Ref<Text> Car42Text;

    void Awake() override;

    void ShowPlayer(const std::string& text);
    void ShowRival(int rival, const std::string& text);
    // Label n (1 to 42) of the rivals, or null.
    Text* CarText(int n) const;
};
