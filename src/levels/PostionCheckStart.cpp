/*
 * A player or AI car entering this trigger sets the check flag on StartPositionCheck's Instance
 * and deactivates Check, if there is one. Other colliders change nothing, and without an Instance
 * the arming step is skipped.
 */
#include "levels/PostionCheckStart.h"

#include "levels/LevelRacer.h"
#include "levels/StartPositionCheck.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"

PITLANE_DEFINE_TYPE(PostionCheckStart)

void PostionCheckStart::Reflect(TypeBuilder<PostionCheckStart>& type) {
    type.Field("Check", &PostionCheckStart::Check);
}

void PostionCheckStart::OnTriggerEnter(Collider* other) {
    GameObject* racer = LevelRacer::Of(other);
    if (!(LevelRacer::IsPlayer(racer) || LevelRacer::IsAICar(racer))) return;
    if (StartPositionCheck* start = StartPositionCheck::Instance) start->check = true;
    if (Check) Check->SetActive(false);
}
