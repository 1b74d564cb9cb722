/*
 * Counts racers through one trigger line and shows the player's running place on the level UI. An
 * AI car's entry just raises pos; the player's raises it once more, writes the label and switches
 * the object off. OnEnable zeroes the count, so switching the object back on starts a new one.
 */
#include "levels/PostionCheck.h"

#include <string>

#include "levels/LevelRacer.h"
#include "levels/UIManager.h"
#include "platform/core/Log.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Text.h"
#include "shell/GameManager.h"

PITLANE_DEFINE_TYPE(PostionCheck)

void PostionCheck::Reflect(TypeBuilder<PostionCheck>& type) {
    type.Field("check", &PostionCheck::check).Field("pos", &PostionCheck::pos);
}

void PostionCheck::Awake() {
    if (!Instances) Instances = this;
}

void PostionCheck::OnEnable() { pos = 0; }

void PostionCheck::OnTriggerEnter(Collider* other) {
    GameObject* racer = LevelRacer::Of(other);
    if (LevelRacer::IsPlayer(racer)) {
        ++pos;
        Log::Info("pos" + std::to_string(pos));
        GameManager* session = GameManager::Instance;
        UIManager* ui = UIManager::Instance;
        // With AICount 3 and two AI cars already through, the player reads "3/ 5".
        if (ui && ui->PlayerPosition && session)
            ui->PlayerPosition->text = std::to_string(pos) + "/ " + std::to_string(session->AICount + 2);
        gameObject()->SetActive(false);
    } else if (LevelRacer::IsAICar(racer)) {
        ++pos;
        Log::Info("POS AI=" + std::to_string(pos));
    }
}
