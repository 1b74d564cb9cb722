#pragma once

#include <memory>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

class Mesh;
class MeshFilter;

enum class BodyStyle { Car = 0, SportsCar = 1, Truck = 2, Motorbike = 3 };

// Gives a car its shape: the shell and the cabin, each authored as a box in the prefab, get rounded meshes
// lofted along the car from a side profile (a bonnet that drops to the nose, a tail that drops to the bumper)
// and a plan (sides drawn in at both ends), with a rounded cross-section; the cabin leans its pillars in and
// narrows toward the roof. The meshes fill the same unit box, so each part keeps the size the prefab gives it.
// A motorbike's "shell" is its tank and its "cabin" the fairing, which sweeps down to a pointed nose.
// Far from the main camera the parts go back to plain boxes, which cost no more than the original boxes.
class VehicleBody : public Behaviour {
    PITLANE_OBJECT(VehicleBody, Behaviour)
public:
    BodyStyle style = BodyStyle::Car;
    Ref<MeshFilter> shell;
    Ref<MeshFilter> cabin;
    float noseDrop = 0.4f;   // share of the shell's height the bonnet falls by at the nose
    float tailDrop = 0.2f;   // the same at the tail
    float lodDistance = 90;  // metres

    void Awake() override;
    void LateUpdate() override;

    // Meshes in the unit box (-0.5..0.5 on every axis), front toward +z.
    static std::shared_ptr<Mesh> ShellMesh(BodyStyle style, float noseDrop, float tailDrop);
    static std::shared_ptr<Mesh> CabinMesh(BodyStyle style);

    bool detailed() const { return detailed_; }

private:
    std::shared_ptr<Mesh> shellMesh_, cabinMesh_;
    bool detailed_ = true;
};
