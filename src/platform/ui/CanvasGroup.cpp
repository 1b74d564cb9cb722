/*
 * Works out the alpha and the lock state that a UI object ends up with, by walking from the object
 * up through its parents and folding in each enabled group it meets. Both walks stop after a group
 * that ignores its parents, so that group still counts and those above it do not.
 */
#include "platform/ui/CanvasGroup.h"

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(CanvasGroup)

void CanvasGroup::Reflect(TypeBuilder<CanvasGroup>& type) {
    type.Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

float CanvasGroup::AlphaAt(const GameObject& object) {
    float alpha = 1;
    for (const GameObject* node = &object; node; node = node->parentObject()) {
        const CanvasGroup* group = node->GetComponent<CanvasGroup>();
        if (!group || !group->enabled()) continue;
        // Groups of 0.5 and 0.4 on the path give 0.2.
        alpha *= group->alpha;
        if (group->ignoreParentGroups) break;
    }
    return alpha;
}

bool CanvasGroup::InteractableAt(const GameObject& object) {
    for (const GameObject* node = &object; node; node = node->parentObject()) {
        const CanvasGroup* group = node->GetComponent<CanvasGroup>();
        if (!group || !group->enabled()) continue;
        // Tested before the break, so a locked group counts even when it ignores its parents.
        if (!group->interactable) return false;
        if (group->ignoreParentGroups) break;
    }
    return true;
}
