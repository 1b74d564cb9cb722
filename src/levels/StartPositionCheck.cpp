/*
 * Reactivates the direct children of WayPoint when a racer enters while check is set. Clearing
 * check afterwards lets the rest of the field through without effect, until PostionCheckStart sets
 * it again through Instance.
 */
#include "levels/StartPositionCheck.h"

#include "levels/LevelRacer.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

PITLANE_DEFINE_TYPE(StartPositionCheck)

void StartPositionCheck::Reflect(TypeBuilder<StartPositionCheck>& type) {
    type.Field("WayPoint", &StartPositionCheck::WayPoint).Field("check", &StartPositionCheck::check);
}

void StartPositionCheck::Awake() {
    if (!Instance) Instance = this;
}

void StartPositionCheck::OnTriggerEnter(Collider* other) {
    GameObject* racer = LevelRacer::Of(other);
    if (!check || !(LevelRacer::IsPlayer(racer) || LevelRacer::IsAICar(racer))) return;
    if (WayPoint) {
        Transform* markers = WayPoint->transform();
        for (size_t k = 0; k < markers->childCount(); ++k) markers->GetChild(k)->gameObject()->SetActive(true);
    }
    // Cleared even when WayPoint is null, so the trigger is spent either way.
    check = false;
}
