/*
 * Turns a collider into the racer it belongs to, and a racer into the names and texts that the
 * level's displays use. Of comes first: the tag tests expect the object it returns, not the
 * collider's own part. The class keeps no state; the timer and the pose display are reached
 * through their shared instances.
 */
#include "levels/LevelRacer.h"

#include "levels/PoseManager.h"
#include "levels/TimeHandler.h"
#include "platform/physics/Collider.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"

namespace {

bool IsLevelTag(const GameObject* object) {
    return object->CompareTag("Player") || object->CompareTag("AICars") || object->CompareTag("1") ||
           object->CompareTag("2") || object->CompareTag("3");
}

}  // namespace

GameObject* LevelRacer::Of(Collider* other) {
    // Climbs from the touched part towards the root and stops at the first racer tag, so a wheel
    // or body collider yields its car. Untagged objects still give a non-null result, which the
    // tests then turn down.
    if (!other) return nullptr;
    for (Transform* at = other->transform(); at; at = at->parent())
        if (IsLevelTag(at->gameObject())) return at->gameObject();
    return other->gameObject();
}

bool LevelRacer::IsPlayer(const GameObject* racer) { return racer && racer->CompareTag("Player"); }

bool LevelRacer::IsAICar(const GameObject* racer) { return racer && racer->CompareTag("AICars"); }

int LevelRacer::RivalNumber(const GameObject* racer) {
    if (!racer) return 0;
    if (racer->CompareTag("1")) return 1;
    if (racer->CompareTag("2")) return 2;
    if (racer->CompareTag("3")) return 3;
    return 0;
}

std::string LevelRacer::RivalName(int rival, int row) {
    switch (rival) {
        case 1:
            return "lee";
        case 2:
            return "max";
        case 3:
            // The leading space belongs to row 3 alone, so code comparing this name must allow for
            // both spellings.
            return row == 3 ? " jak" : "jak";
        default:
            return "";
    }
}

std::string LevelRacer::PlayerVehicle(int controll) {
    switch (controll) {
        case 1:
            return "14p4";
        case 2:
            return "13p2";
        case 3:
            return "11p6";
        case 4:
            return "4p10";
        default:
            return "";
    }
}

std::string LevelRacer::ElapsedTime() {
    TimeHandler* timer = TimeHandler::Instance;
    return timer ? timer->time : std::string();
}

void LevelRacer::ShowPlacement(int rival, int placement) {
    PoseManager* pose = PoseManager::Instance;
    if (!pose) return;
    // The field size is fixed at four: placement 2 reads "2/ 4" however many cars are running.
    const std::string text = std::to_string(placement) + "/ 4";
    if (rival == 0)
        pose->ShowPlayer(text);
    else
        pose->ShowRival(rival, text);
}
