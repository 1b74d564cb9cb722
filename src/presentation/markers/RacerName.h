#pragma once

#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

class Statistics;
class TextMesh;

enum class DisplayMode { OnlyRankAhead = 0, AlwaysDisplay = 1 };

// The floating name tag over an opponent: its position, name and distance, shown while the opponent is
// close ahead of the player (by default only the one directly ahead in the standings). The race controller
// sets its target and places it with Initialize.
class RacerName : public Behaviour {
    PITLANE_OBJECT(RacerName, Behaviour)
public:
    DisplayMode displayMode = DisplayMode::OnlyRankAhead;
    Ref<Transform> target;
    Ref<Statistics> target_stats;
    Ref<TextMesh> racerPosition;
    Ref<TextMesh> racerName;
    Ref<TextMesh> racerDistance;
    Vector3 positionOffset{0, 1.5f, 0.5f};  // world axes, not turned with the target
    float visibleDistance = 30;
    Ref<GameObject> player;

    // Puts the tag above the target, turned like it, and hangs it on the target.
    void Initialize();
    void Update() override;

    // Whether the tag shows for these standings and this distance to the player.
    bool IsDue(float distanceToPlayer, bool playerAhead, int playerRank, int targetRank) const;

private:
    void ShowChildren(bool show);
};
