#pragma once

#include "platform/scene/Behaviour.h"

// Fades, locks or lets clicks through a whole branch of the UI at once.
class CanvasGroup : public Behaviour {
    PITLANE_OBJECT(CanvasGroup, Behaviour)
public:
    float alpha = 1;             // multiplies the alpha of every graphic below
    bool interactable = true;    // off: selectables below do not react
    bool blocksRaycasts = true;  // off: pointers pass through the branch
    bool ignoreParentGroups = false;

    // The product of the groups from `object` up, as they apply to it.
    static float AlphaAt(const GameObject& object);
    static bool InteractableAt(const GameObject& object);
};
