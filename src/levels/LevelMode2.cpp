/*
 * Registers this level record's start point, time limit and scene pieces as reflected fields.
 */
#include "levels/LevelMode2.h"

#include "platform/reflect/TypeBuilder.h"

void LevelMode2::Reflect(TypeBuilder<LevelMode2>& type) {
    type.Field("PlayerPos", &LevelMode2::PlayerPos)
        .Field("time", &LevelMode2::time)
        .Field("Envoirment", &LevelMode2::Envoirment);
}
