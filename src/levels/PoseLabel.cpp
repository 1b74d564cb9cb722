/*
 * Once a frame finds the racer, shows or hides the text to match, then places and turns the label.
 * Running late keeps it from trailing a frame behind the car.
 */
#include "levels/PoseLabel.h"

#include "platform/reflect/TypeBuilder.h"
#include "platform/render/Camera.h"
#include "platform/render/TextMesh.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "shell/GamePlayHandler.h"

PITLANE_DEFINE_TYPE(PoseLabel)

void PoseLabel::Reflect(TypeBuilder<PoseLabel>& type) {
    type.Field("racer", &PoseLabel::racer)
        .Field("height", &PoseLabel::height)
        // After the cars and the camera have moved.
        .ExecutionOrder(200);
}

Transform* PoseLabel::Racer() const {
    // A racer set on the label wins; otherwise the player's car is looked up at each call, so a
    // change of car is followed.
    if (racer) return racer;
    GamePlayHandler* gameplay = GamePlayHandler::Instance;
    GameObject* car = gameplay ? gameplay->SelectedPlayer() : nullptr;
    return car ? car->transform() : nullptr;
}

void PoseLabel::LateUpdate() {
    Transform* over = Racer();
    const bool shown = over && over->gameObject()->activeInHierarchy();
    // Disables the text component, not the object, so LateUpdate keeps running and can show the
    // label again.
    if (auto* label = GetComponent<TextMesh>(); label && label->enabled() != shown) label->SetEnabled(shown);
    if (!shown) return;
    transform()->SetPosition(over->position() + Vector3(0, height, 0));
    // Text reads from its back: turned like the camera, it faces it.
    if (Camera* camera = Camera::main()) transform()->SetRotation(camera->transform()->rotation());
}
