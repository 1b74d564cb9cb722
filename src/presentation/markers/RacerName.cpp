/*
 * Drives an opponent's floating name tag. Initialize poses the tag, parents it to its target and
 * looks up the target's statistics and the player; until that has found a player, Update does
 * nothing. Each frame Update measures distance and direction, asks IsDue whether the tag is
 * wanted, refreshes the texts and switches the tag's children on or off.
 */
#include "presentation/markers/RacerName.h"

#include <string>

#include "platform/reflect/TypeBuilder.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/TextMesh.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"

PITLANE_DEFINE_TYPE(RacerName)

void RacerName::Reflect(TypeBuilder<RacerName>& type) {
    // Marks Update as drawing work, in line with the RenderSystem::enabled check at its top.
    type.DrawingOnly(Behaviour::kUpdate);
    type.Field("displayMode", &RacerName::displayMode)
        .Field("target", &RacerName::target)
        .Field("target_stats", &RacerName::target_stats)
        .Field("racerPosition", &RacerName::racerPosition)
        .Field("racerName", &RacerName::racerName)
        .Field("racerDistance", &RacerName::racerDistance)
        .Field("positionOffset", &RacerName::positionOffset)
        .Field("visibleDistance", &RacerName::visibleDistance)
        .Field("player", &RacerName::player)
        .Method("Initialize", &RacerName::Initialize);
}

// The target must be set before this call, which otherwise returns without doing anything.
void RacerName::Initialize() {
    if (!target) return;
    transform()->SetPosition(target->localPosition() + positionOffset);
    Vector3 euler = transform()->eulerAngles();
    // Only the heading is taken from the target; the tag keeps its own tilt about the other two
    // axes.
    transform()->SetEulerAngles({euler.x, target->eulerAngles().y, euler.z});
    // Parenting comes after the pose is set; from then on the tag follows the target through the
    // hierarchy, and Update never moves it.
    transform()->SetParent(target, true);
    target_stats = target->GetComponent<Statistics>();
    player = GameObject::FindWithTag("Player");
}

// In OnlyRankAhead mode a player ranked 3 sees the tag of rank 2 but not that of rank 1. Distance
// and direction are checked first, so they limit AlwaysDisplay as well. A distance exactly equal
// to visibleDistance still counts as near.
bool RacerName::IsDue(float distanceToPlayer, bool playerAhead, int playerRank, int targetRank) const {
    if (distanceToPlayer > visibleDistance || playerAhead) return false;
    return displayMode == DisplayMode::AlwaysDisplay || playerRank == targetRank + 1;
}

void RacerName::Update() {
    // Nobody reads name tags in a simulated race.
    if (!RenderSystem::enabled || !player || !target) return;
    Transform* playerTransform = player->transform();
    float distance = (transform()->position() - playerTransform->position()).magnitude();
    // In the player's own frame, z points forward, so a target at z = -5 is behind and the player
    // is ahead of it.
    bool playerAhead = playerTransform->InverseTransformPoint(target->position()).z < 0;
    auto* playerStats = player->GetComponent<Statistics>();
    int playerRank = playerStats ? playerStats->rank : 0;
    int targetRank = target_stats ? target_stats->rank : 0;
    bool due = IsDue(distance, playerAhead, playerRank, targetRank);

    if (due) {
        if (racerPosition) racerPosition->text = std::to_string(targetRank);
        if (racerName && target_stats) racerName->text = target_stats->racerDetails.racerName;
        // The cast drops the fraction: 12.9 reads "12M".
        if (racerDistance) racerDistance->text = std::to_string(static_cast<int>(distance)) + "M";
    }
    RaceManager* race = RaceManager::instance;
    // The tag stays hidden outside the Racing state, however close the opponent is.
    ShowChildren(due && race && race->_raceState == RaceState::Racing);
}

// Switches the children and leaves the tag's own object alone, so this component is not turned off
// along with what it shows. Children already in the wanted state are skipped.
void RacerName::ShowChildren(bool show) {
    Transform* self = transform();
    for (size_t i = 0; i < self->childCount(); ++i) {
        GameObject* child = self->GetChild(i)->gameObject();
        if (child->activeSelf() != show) child->SetActive(show);
    }
}
