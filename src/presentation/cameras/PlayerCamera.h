#pragma once

#include <vector>

#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

class Rigidbody;

enum class CameraMode { Chase = 0, Fixed = 1, FirstPerson = 2 };

// The camera that follows the player's vehicle: a chase view that swings round after the car and draws
// back with speed, the fixed spots marked on the vehicle, and a first-person spot the player can look
// around from. The player's input sets the look flags and the orbit; virtual so a test can listen.
class PlayerCamera : public Behaviour {
    PITLANE_OBJECT(PlayerCamera, Behaviour)
public:
    CameraMode cameraMode = CameraMode::Chase;
    Ref<Rigidbody> rigid;
    Ref<Transform> target;

    float distance = 5;
    float height = 1.5f;
    float lookAtHeight = 0.5f;
    float heightDamping = 5;
    float rotationDamping = 2.5f;
    float distanceZoomSpeed = 5;
    float distanceMultiplier = 0.05f;  // extra metres per m/s
    bool distanceBasedOnVelocity = true;

    float currentDistance = 0;
    float wantedRotationAngle = 0;
    float wantedHeight = 0;
    float currentRotationAngle = 45;
    float currentHeight = 0;
    Quaternion currentRotation;
    Vector3 wantedPosition;
    Vector3 velocityDir;  // the target's velocity in its own axes, z forward

    bool lookLeft = false;
    bool lookRight = false;
    bool lookBack = false;

    float xSpeed = 100;
    float ySpeed = 100;
    float yMinLimit = -20;
    float yMaxLimit = 30;
    float xMinLimit = -60;
    float xMaxLimit = 60;
    float x = 0;
    float y = 0;
    bool allowOrbit = true;
    bool autoSnapRotation = true;
    float orbitX = 0;
    float orbitY = 0;
    float autoSnapTimer = 0;

    std::vector<Ref<Transform>> fixedCamPosition;
    int index = -1;

    void Start() override;
    void Update() override;
    void LateUpdate() override;

    // The next spot: index up by one, then applied.
    void SwitchCameras();
    // Applies `index` after the caller has raised it by one.
    virtual void CycleCameraPositions();

private:
    void FindTarget();
    void ChaseCamera(float dt);
    void FixedCamera();
    void FirstPersonCamera(float dt);
    static float ClampAngle(float angle, float min, float max);
};
