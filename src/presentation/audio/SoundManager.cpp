#include "presentation/audio/SoundManager.h"

#include "platform/reflect/TypeBuilder.h"

void DefaultSounds::Reflect(TypeBuilder<DefaultSounds>& type) {
    type.Field("checkpointSound", &DefaultSounds::checkpointSound)
        .Field("speedTrapSound", &DefaultSounds::speedTrapSound);
}

PITLANE_DEFINE_TYPE(SoundManager)

void SoundManager::Reflect(TypeBuilder<SoundManager>& type) {
    type.Field("defaultSounds", &SoundManager::defaultSounds);
}
