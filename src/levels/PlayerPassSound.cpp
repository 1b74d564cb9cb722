/*
 * Resolves the entering collider to its racer and reacts to the player alone; an object without an
 * AudioSource still writes the log line.
 */
#include "levels/PlayerPassSound.h"

#include "levels/LevelRacer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"

PITLANE_DEFINE_TYPE(PlayerPassSound)

void PlayerPassSound::Reflect(TypeBuilder<PlayerPassSound>&) {}

void PlayerPassSound::OnTriggerEnter(Collider* other) {
    if (!LevelRacer::IsPlayer(LevelRacer::Of(other))) return;
    Log::Info("PlayerPassSound: the player passed " + gameObject()->name);
    if (AudioSource* sound = GetComponent<AudioSource>()) sound->Play();
}
