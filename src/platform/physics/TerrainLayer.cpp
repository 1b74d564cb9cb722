/*
 * Registers a layer's two strings by name for the reflection system.
 */
#include "platform/physics/TerrainLayer.h"

#include "platform/reflect/TypeBuilder.h"

void TerrainLayer::Reflect(TypeBuilder<TerrainLayer>& type) {
    type.Field("name", &TerrainLayer::name).Field("texture", &TerrainLayer::texture);
}
