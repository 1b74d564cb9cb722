/*
 * Describes the fields of the surface table and its two record types to the reflection layer; no
 * surface is looked up here. The records differ only in the key a surface is known by.
 */
#include "vehicles/SurfaceManager.h"

#include "platform/reflect/TypeBuilder.h"

void SurfaceManager::PhysicMaterialSurface::Reflect(TypeBuilder<PhysicMaterialSurface>& type) {
    // The key is physicMaterial, a shared pointer to the asset.
    type.Field("surfaceName", &PhysicMaterialSurface::surfaceName)
        .Field("surfaceType", &PhysicMaterialSurface::surfaceType)
        .Field("physicMaterial", &PhysicMaterialSurface::physicMaterial)
        .Field("skidParticle", &PhysicMaterialSurface::skidParticle)
        .Field("skidSound", &PhysicMaterialSurface::skidSound)
        .Field("allowSkidmark", &PhysicMaterialSurface::allowSkidmark)
        .Field("isPenaltySurface", &PhysicMaterialSurface::isPenaltySurface);
}

void SurfaceManager::TerrainSurface::Reflect(TypeBuilder<TerrainSurface>& type) {
    // The key is texture, held as a name and not as an asset.
    type.Field("surfaceName", &TerrainSurface::surfaceName)
        .Field("surfaceType", &TerrainSurface::surfaceType)
        .Field("texture", &TerrainSurface::texture)
        .Field("skidParticle", &TerrainSurface::skidParticle)
        .Field("skidSound", &TerrainSurface::skidSound)
        .Field("allowSkidmark", &TerrainSurface::allowSkidmark)
        .Field("isPenaltySurface", &TerrainSurface::isPenaltySurface);
}

PITLANE_DEFINE_TYPE(SurfaceManager)

void SurfaceManager::Reflect(TypeBuilder<SurfaceManager>& type) {
    // The lists are separate, so ground that occurs both as terrain and as a collider needs an
    // entry in each.
    type.Field("terrainSurfaceTypes", &SurfaceManager::terrainSurfaceTypes)
        .Field("physicMaterialSurface", &SurfaceManager::physicMaterialSurface);
}
