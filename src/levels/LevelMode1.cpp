/*
 * Registers the level record's fields for reflection, under names spelled exactly as the members
 * are, AI start points included.
 */
#include "levels/LevelMode1.h"

#include "platform/reflect/TypeBuilder.h"

void LevelMode1::Reflect(TypeBuilder<LevelMode1>& type) {
    type.Field("PlayerPos", &LevelMode1::PlayerPos)
        .Field("AICarPos", &LevelMode1::AICarPos)
        .Field("AICars", &LevelMode1::AICars)
        .Field("time", &LevelMode1::time)
        .Field("Envoirment", &LevelMode1::Envoirment);
}
