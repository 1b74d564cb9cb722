#pragma once

// How much work the renderer does for looks.
struct QualitySettings {
    // Point lights used per pass (at most 4).
    static inline int pixelLightCount = 4;
    // Shadows reach this far from the camera, metres.
    static inline float shadowDistance = 50;
    // Side of the sun's shadow map, texels.
    static inline int shadowResolution = 1024;
    // Things whose bounding sphere is smaller than this radius on screen, in pixels, are not drawn by
    // perspective cameras; 0 draws everything.
    static inline float smallObjectPixels = 1.5f;
    // Materials marked with kVertexLightingKeyword light per vertex, leaving the texture and the shadow to
    // each pixel; off lights every surface per pixel.
    static inline bool vertexLighting = true;
};
