/*
 * Registers the level's race numbers as reflected fields; LevelStarter copies them into the
 * session.
 */
#include "levels/LevelSettings.h"

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(LevelSettings)

void LevelSettings::Reflect(TypeBuilder<LevelSettings>& type) {
    type.Field("track", &LevelSettings::track)
        .Field("laps", &LevelSettings::laps)
        .Field("aiCars", &LevelSettings::aiCars);
}
