/*
 * Deactivates its own object when the player's collider enters; AI cars and other colliders leave
 * it in place.
 */
#include "levels/changeFocus.h"

#include "levels/LevelRacer.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"

PITLANE_DEFINE_TYPE(changeFocus)

void changeFocus::Reflect(TypeBuilder<changeFocus>&) {}

void changeFocus::OnTriggerEnter(Collider* other) {
    if (LevelRacer::IsPlayer(LevelRacer::Of(other))) gameObject()->SetActive(false);
}
