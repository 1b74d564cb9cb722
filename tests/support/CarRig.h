#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Vector3.h"
#include "platform/physics/PhysicMaterial.h"
#include "presentation/audio/SoundManager.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"

class GameObject;

// A flat static ground whose top is at y = 0.
GameObject* MakeFlatGround(std::shared_ptr<PhysicMaterial> material, float size = 4000);

// A 1,200 kg car as the garage authors one: body collider, four wheel colliders each carrying Wheels, four
// visible wheels, a brake-light group and a nitro group with one flame particle system.
Car_Controller* MakeRigCar(const Vector3& position, float yaw = 0);

// A 200 kg motorbike with a leaning chassis, handlebars, two wheel colliders carrying Wheels and two visible
// wheels.
Motorbike_Controller* MakeRigBike(const Vector3& position);

// Hears every PlayClip instead of playing it.
class ClipRecorder : public SoundManager {
    PITLANE_OBJECT(ClipRecorder, SoundManager)
public:
    struct Call {
        std::string clip;
        Vector3 position;
        float volume = 0;
        float minDistance = 0;
    };
    std::vector<Call> calls;
    void PlayClip(std::shared_ptr<AudioClip> clip, Vector3 position, float volume, float minDistance) override;
};

std::shared_ptr<AudioClip> TestClip(const std::string& name);
