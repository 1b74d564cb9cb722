#include "presentation/markers/RacerName.h"

#include "platform/reflect/TypeBuilder.h"
#include "race/Statistics.h"

PITLANE_DEFINE_TYPE(RacerName)

void RacerName::Reflect(TypeBuilder<RacerName>& type) {
    type.Field("target", &RacerName::target)
        .Field("target_stats", &RacerName::target_stats)
        .Field("positionOffset", &RacerName::positionOffset)
        .Field("player", &RacerName::player)
        .Method("Initialize", &RacerName::Initialize);
}

void RacerName::Initialize() {
    if (!target) return;
    transform()->SetPosition(target->localPosition() + positionOffset);
    Vector3 euler = transform()->eulerAngles();
    transform()->SetEulerAngles({euler.x, target->eulerAngles().y, euler.z});
    transform()->SetParent(target, true);
    target_stats = target->GetComponent<Statistics>();
    player = GameObject::FindWithTag("Player");
}
