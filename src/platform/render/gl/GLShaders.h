/*
 * Declares shader texts and a vertex count as static constants, so they can be used without an
 * instance.
 */
#pragma once

// GLSL sources of the renderer's programs (GLSL 3.30 core).
struct GLShaders {
    static const char* const kSceneVertex;
    static const char* const kSceneCommon;
    static const char* const kLitFragment;
    static const char* const kUnlitFragment;
    static const char* const kSkyVertex;
    static const char* const kSkyFragment;
    // Must match the grid constants inside kSkyVertex: 768 cells of six vertices, 4608 in all.
    static const int kSkyVertexCount;
    static const char* const kSunVertex;
    static const char* const kSunFragment;
    static const char* const kDepthVertex;
    static const char* const kDepthFragment;
    static const char* const kUIVertex;
    static const char* const kUIFragment;
    static const char* const kPresentVertex;
    static const char* const kPresentFragment;
};
