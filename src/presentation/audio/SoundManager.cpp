#include "presentation/audio/SoundManager.h"

#include "platform/audio/AudioSource.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

void DefaultSounds::Reflect(TypeBuilder<DefaultSounds>& type) {
    type.Field("checkpointSound", &DefaultSounds::checkpointSound)
        .Field("speedTrapSound", &DefaultSounds::speedTrapSound);
}

PITLANE_DEFINE_TYPE(SoundManager)

void SoundManager::Reflect(TypeBuilder<SoundManager>& type) {
    type.Field("defaultSounds", &SoundManager::defaultSounds);
}

void SoundManager::PlayDefaultSound(std::shared_ptr<AudioClip> clip) {
    if (!clip) return;
    auto* source = GetComponent<AudioSource>();
    if (!source) {
        source = gameObject()->AddComponent<AudioSource>();
        source->playOnAwake = false;
        source->spatialBlend = 0;
        source->outputAudioMixerGroup = "Sfx";
    }
    source->PlayOneShot(clip, 1);
}

void SoundManager::PlayClip(std::shared_ptr<AudioClip> clip, Vector3 position, float volume, float minDistance) {
    if (!clip) return;
    GameObject* holder = GameObject::Create("One shot audio");
    holder->transform()->SetPosition(position);
    auto* source = holder->AddComponent<AudioSource>();
    source->playOnAwake = false;
    source->clip = clip;
    source->volume = volume;
    source->minDistance = minDistance;
    source->spatialBlend = 1;
    source->Play();
    Object::Destroy(holder, clip->length());
}
