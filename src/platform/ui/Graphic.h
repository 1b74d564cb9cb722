#pragma once

#include "platform/core/Color.h"
#include "platform/core/Rect.h"
#include "platform/scene/Behaviour.h"
#include "platform/ui/UIDrawList.h"

class Canvas;
class RectTransform;

// Something a canvas draws in its object's rectangle: the base of texts
// and images. Pointers hit it when raycastTarget is on.
class Graphic : public Behaviour {
    PITLANE_OBJECT(Graphic, Behaviour)
public:
    Color color = Color::white;
    bool raycastTarget = true;

    // Where and how this graphic is drawn this frame.
    struct DrawArgs {
        Rect rect;                // window pixels
        float pixelsPerUnit = 1;  // canvas scale, for font sizes
        float alpha = 1;          // from the canvas groups above
        Vector2 clipMin{-1e9f, -1e9f};
        Vector2 clipMax{1e9f, 1e9f};
    };
    // Adds this graphic's quads and texts to the canvas's list.
    virtual void Populate(const DrawArgs& args, UIDrawList& list) const = 0;

    // The colour it is drawn with: color times the transition tint, with
    // the groups' alpha.
    Color DrawColor(float groupAlpha) const;

    // A second colour over `color`, faded to over real time; selectables
    // use it for their transitions so that game code keeps `color` its own.
    Color tint() const;
    void CrossFadeTint(const Color& target, float duration);

    RectTransform* rectTransform() const;
    Canvas* canvas() const;
    Rect screenRect() const;

private:
    Color fadeFrom_ = Color::white;
    Color fadeTo_ = Color::white;
    float fadeStart_ = 0;
    float fadeDuration_ = 0;
};
