/*
 * Registers the same three reflected field names as LevelMode2, for its own record.
 */
#include "levels/LevelMode3.h"

#include "platform/reflect/TypeBuilder.h"

void LevelMode3::Reflect(TypeBuilder<LevelMode3>& type) {
    type.Field("PlayerPos", &LevelMode3::PlayerPos)
        .Field("time", &LevelMode3::time)
        .Field("Envoirment", &LevelMode3::Envoirment);
}
