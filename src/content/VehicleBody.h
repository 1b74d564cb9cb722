#pragma once

#include <memory>
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

class GameObject;
class Mesh;
class MeshFilter;

enum class BodyStyle { Car = 0, SportsCar = 1, Truck = 2, Motorbike = 3 };

// A wheel under the shell, in the shell's unit box: the centre's z and y, and the radius along z and y (the
// box is scaled unevenly, so a round wheel is an ellipse here).
struct WheelArch {
    float z = 0, y = 0;
    float radiusZ = 0, radiusY = 0;
};

// Gives a car its shape: the shell and the cabin, each authored as a box in the prefab, get rounded meshes
// lofted along the car from a side profile (a bonnet that drops to the nose, a tail that drops to the bumper)
// and a plan (sides drawn in at both ends), with a rounded cross-section; the cabin leans its pillars in and
// narrows toward the roof. The meshes fill the same unit box, so each part keeps the size the prefab gives it.
// A motorbike's "shell" is its tank and its "cabin" the fairing, which sweeps down to a pointed nose.
// Past detailDistance from the main camera the parts take coarse meshes of the same shape (a quarter of the
// triangles, no arch lips), past lodDistance plain boxes, which cost no more than the original boxes. The
// shadow map always gets the coarse shapes.
class VehicleBody : public Behaviour {
    PITLANE_OBJECT(VehicleBody, Behaviour)
public:
    BodyStyle style = BodyStyle::Car;
    Ref<MeshFilter> shell;
    Ref<MeshFilter> cabin;
    float noseDrop = 0.4f;      // share of the shell's height the bonnet falls by at the nose
    float tailDrop = 0.2f;      // the same at the tail
    float detailDistance = 15;  // metres
    float lodDistance = 90;     // metres

    void Awake() override;
    void LateUpdate() override;

    // Meshes in the unit box (-0.5..0.5 on every axis), front toward +z. Over each arch the shell's lower
    // edge curves up clear of the tyre, and a flared lip outlines the arch on both flanks (just outside the
    // box's sides).
    // Coarse: a quarter of the triangles and no lips, for the middle distance and the shadow map.
    static std::shared_ptr<Mesh> ShellMesh(BodyStyle style, float noseDrop, float tailDrop,
                                           const std::vector<WheelArch>& arches = {}, bool coarse = false);
    // The arches for the wheels under a car's shell, one per axle.
    static std::vector<WheelArch> ArchesFor(const Transform& shell, const GameObject& car);
    static std::shared_ptr<Mesh> CabinMesh(BodyStyle style, bool coarse = false);

    enum class Look { Detailed, Coarse, Box };
    Look look() const { return look_; }
    bool detailed() const { return look_ == Look::Detailed; }

private:
    static std::shared_ptr<Mesh> ShellLoft(BodyStyle style, float noseDrop, float tailDrop,
                                           const std::vector<WheelArch>& arches, bool coarse);
    static void AddShadowStandIn(MeshFilter* part, const std::shared_ptr<Mesh>& coarse);
    std::shared_ptr<Mesh> shellMesh_, cabinMesh_, coarseShell_, coarseCabin_;
    Look look_ = Look::Detailed;
};
