#pragma once

#include <memory>
#include <string>

#include "platform/core/Color.h"
#include "platform/scene/Behaviour.h"

class Texture2D;

// The picture of a track on its menu card: the road's outline seen from above, drawn from the track file
// into the image on this object, with the start line marked.
class TrackOutline : public Behaviour {
    PITLANE_OBJECT(TrackOutline, Behaviour)
public:
    std::string trackFile;  // under the assets folder, as a track prefab names it
    int pixels = 256;       // the picture is square
    float lineWidth = 9;    // in pixels
    Color lineColor{0.95f, 0.95f, 0.98f, 1};
    Color startColor{1, 0.78f, 0.1f, 1};

    void Awake() override;

    // The outline of `file`, or none (with the reason logged) when the file cannot be read.
    static std::shared_ptr<Texture2D> Draw(const std::string& file, int pixels, float lineWidth, const Color& line,
                                           const Color& start);
};
