#pragma once

#include <string>

#include "platform/render/TextMesh.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

// The placement labels standing over the level's racers (each carried by a PoseLabel). The level lines write
// into it; it does nothing itself.
class PoseManager : public Component {
    PITLANE_OBJECT(PoseManager, Component)
public:
    static inline Ref<PoseManager> Instance;

    // The player's five labels.
    Ref<TextMesh> pposition;
    Ref<TextMesh> PlayerText;
    Ref<TextMesh> PlayerText1;
    Ref<TextMesh> PlayerText2;
    Ref<TextMesh> PlayerText3;
    // Rival k (1 to 3) owns the labels numbered k, k + 3, ... k + 39.
    Ref<TextMesh> Car1Text;
    Ref<TextMesh> Car2Text;
    Ref<TextMesh> Car3Text;
    Ref<TextMesh> Car4Text;
    Ref<TextMesh> Car5Text;
    Ref<TextMesh> Car6Text;
    Ref<TextMesh> Car7Text;
    Ref<TextMesh> Car8Text;
    Ref<TextMesh> Car9Text;
    Ref<TextMesh> Car10Text;
    Ref<TextMesh> Car11Text;
    Ref<TextMesh> Car12Text;
    Ref<TextMesh> Car13Text;
    Ref<TextMesh> Car14Text;
    Ref<TextMesh> Car15Text;
    Ref<TextMesh> Car16Text;
    Ref<TextMesh> Car17Text;
    Ref<TextMesh> Car18Text;
    Ref<TextMesh> Car19Text;
    Ref<TextMesh> Car20Text;
    Ref<TextMesh> Car21Text;
    Ref<TextMesh> Car22Text;
    Ref<TextMesh> Car23Text;
    Ref<TextMesh> Car24Text;
    Ref<TextMesh> Car25Text;
    Ref<TextMesh> Car26Text;
    Ref<TextMesh> Car27Text;
    Ref<TextMesh> Car28Text;
    Ref<TextMesh> Car29Text;
    Ref<TextMesh> Car30Text;
    Ref<TextMesh> Car31Text;
    Ref<TextMesh> Car32Text;
    Ref<TextMesh> Car33Text;
    Ref<TextMesh> Car34Text;
    Ref<TextMesh> Car35Text;
    Ref<TextMesh> Car36Text;
    Ref<TextMesh> Car37Text;
    Ref<TextMesh> Car38Text;
    Ref<TextMesh> Car39Text;
    Ref<TextMesh> Car40Text;
    Ref<TextMesh> Car41Text;
    Ref<TextMesh> Car42Text;

    void Awake() override;

    void ShowPlayer(const std::string& text);
    void ShowRival(int rival, const std::string& text);
    // Label n (1 to 42) of the rivals, or null.
    TextMesh* CarText(int n) const;
};
