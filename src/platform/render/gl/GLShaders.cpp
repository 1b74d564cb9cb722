/*
 * Keeps the GLSL text of the scene, sky, sun, depth, UI and present programs as raw strings
 * without a version line, so that line and the defines have to be put in front before a string is
 * compiled. The defines choose which parts of a text exist, and both stages of a program need the
 * same ones, because inputs and outputs are matched by name. Scene stages also need kSceneCommon
 * ahead of them. Scene, sky and UI shaders write linear colour and leave sRGB encoding to the
 * target; the present pass then copies the finished frame pixel for pixel.
 */
#include "platform/render/gl/GLShaders.h"

const char* const GLShaders::kSceneVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
uniform mat4 uViewProjection;
uniform mat4 uShadowMatrix;
uniform vec4 uTexST;
uniform int uUseVertexColor;
uniform vec3 uSunDir;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
out vec4 vClip;
out vec3 vShadow;
#ifdef VERTEX_LIGHTING
// Large smooth surfaces (the road, the verges, the ground) light the same per corner as per pixel: only the
// texture and the shadow stay in the pixel stage. Non-metallic and one-sided, as the selection guarantees.
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uEmission;
uniform float uSmoothness;
uniform vec2 uHighlight;
uniform int uPointCount;
uniform vec4 uPointPos[4];
uniform vec3 uPointColor[4];
out vec3 vSunLight;     // the sun's diffuse, before the texture and the shadow
out vec3 vSunSpecular;  // the sun's highlight, before the shadow
out vec3 vAmbientLight; // ambient and point lights' diffuse, before the texture
out vec3 vAdded;        // sky reflection, point highlights and emission
out float vFog;
void VertexLighting(vec3 world, vec3 n) {
    vec3 l = -uSunDir;
    vec3 v = normalize(uCameraPos - world);
    float smoothness = clamp(uSmoothness, 0.0, 1.0);
    const vec3 f0 = vec3(0.04);
    float peak = uHighlight.x;
    float lobe = uHighlight.y;
    float ndl = max(dot(n, l), 0.0);
    vec3 h = normalize(l + v);
    vec3 fresnel = f0 + (1.0 - f0) * Schlick(max(dot(v, h), 0.0));
    vSunLight = uSunColor * ndl;
    vSunSpecular = fresnel * (peak * exp2(lobe * (max(dot(n, h), 0.0) - 1.0))) * vSunLight;
    vAmbientLight = uAmbient * (0.8 + 0.2 * n.y);
    float ndv = max(dot(n, v), 0.0);
    vec3 grazing = f0 + (max(vec3(smoothness), f0) - f0) * Schlick(ndv);
    vAdded = Sky(reflect(-v, n)) * grazing * (smoothness * smoothness) + uEmission;
    for (int i = 0; i < uPointCount; ++i) {
        vec3 toLight = uPointPos[i].xyz - world;
        float d = length(toLight);
        float fade = clamp(1.0 - (d * d) / (uPointPos[i].w * uPointPos[i].w), 0.0, 1.0);
        vec3 pl = toLight / max(d, 1e-4);
        vec3 ph = normalize(pl + v);
        vec3 light = uPointColor[i] * (max(dot(n, pl), 0.0) * fade * fade);
        vAmbientLight += light;
        vAdded += f0 * (peak * exp2(lobe * (max(dot(n, ph), 0.0) - 1.0))) * light;
    }
    vFog = FogVisibility(world);
}
#endif
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    // The cofactor matrix is the inverse transpose times the determinant: same directions, far cheaper per
    // vertex, and the fragment stage normalises anyway. The sign keeps mirrored objects' normals outward.
    mat3 m = mat3(model);
    mat3 cofactor = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    vNormal = cofactor * aNormal * sign(dot(m[0], cross(m[1], m[2])));
    vUV = aUV * uTexST.xy + uTexST.zw;
    // Vertex colours arrive linear; materials that ignore them get white.
    vColor = uUseVertexColor == 1 ? aColor : vec4(1.0);
    gl_Position = uViewProjection * world;
    vClip = gl_Position;
    // The sun's view is orthographic (w = 1), so the map's coordinates need no divide per pixel. The bias
    // against acne grows on faces turned edgewise to the sun; the lit side of a face is whichever faces it.
    vShadow = (uShadowMatrix * world).xyz;
    float slope = clamp(1.0 - abs(dot(normalize(vNormal), uSunDir)), 0.0, 1.0);
    vShadow.z -= 0.0006 + 0.0025 * slope;
#ifdef VERTEX_LIGHTING
    VertexLighting(vWorld, normalize(vNormal));
#endif
}
)";

// A software rasteriser works out both sides of every branch, uniform or not, for every pixel: the pixel
// programs avoid branches where they can, and what a pass does not need (fog on a clear day, the shadow map,
// point lights) is left out when they are built. Both stages of the scene's programs start with this: the
// per-vertex lighting and the per-pixel one share its fog, highlight and sky.
const char* const GLShaders::kSceneCommon = R"(
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec4 uFog;  // visibility = clamp(x + y d, 0, 1) * exp2(-(z d + w d^2)) at distance d
float FogVisibility(vec3 world) {
    float d = distance(world, uCameraPos);
    return clamp(uFog.x + uFog.y * d, 0.0, 1.0) * exp2(-d * (uFog.z + uFog.w * d));
}
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uSkyGround;
// (1 - x)^5 by products: pow costs a log and an exp per pixel on software rasterisers.
float Schlick(float x) {
    float k = 1.0 - x;
    float k2 = k * k;
    return k2 * k2 * k;
}
vec3 Sky(vec3 d) {
    // Reflections off the road and the cars point up: one root for either half.
    return mix(uSkyHorizon, d.y >= 0.0 ? uSkyTop : uSkyGround, sqrt(min(abs(d.y), 1.0)));
}
)";

// Shadow scales the sun's share only; ambient, point lights and sky reflection stay. A point light
// fades to nothing at distance w: with w = 10, a surface 5 away gets 0.75 squared, about 0.56. The
// highlight equals its peak where n and h agree, and with a lobe of 100 falls to half at a dot
// product of 0.99. Ambient runs from 1.0 facing up to 0.6 facing down. Fog is mixed in last so
// that emission and reflections fade too. The per-vertex variant loops over uPointCount whatever
// POINT_LIGHTS says, so the count must be set there even when it is zero.
const char* const GLShaders::kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec4 vClip;
in vec3 vShadow;
out vec4 fragColor;
uniform vec4 uColor;
uniform sampler2D uMainTex;
uniform vec3 uEmission;
uniform float uMetallic;
uniform float uSmoothness;
uniform vec2 uHighlight;  // the sun highlight's peak and exponent scale, which depend on the material only
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform float uShadowStrength;
uniform sampler2DShadow uShadowMap;
uniform int uPointCount;
uniform vec4 uPointPos[4];
uniform vec3 uPointColor[4];
#ifdef MIRROR
uniform sampler2D uReflectionTex;
uniform float uReflectionStrength;
#endif

float Shadow() {
#ifdef SHADOWS
    // One filtered tap: the sampler compares the four nearest texels and blends the answers. Outside the map
    // its border answers "lit", so no test is needed for that here.
    return mix(1.0, texture(uShadowMap, vShadow), uShadowStrength);
#else
    return 1.0;
#endif
}

#ifdef VERTEX_LIGHTING
in vec3 vSunLight;
in vec3 vSunSpecular;
in vec3 vAmbientLight;
in vec3 vAdded;
in float vFog;
void main() {
#ifdef TEXTURED
    vec4 albedo = uColor * texture(uMainTex, vUV);
#else
    vec4 albedo = uColor;
#endif
    float shadow = Shadow();
    vec3 color = albedo.rgb * (vSunLight * shadow + vAmbientLight) + vSunSpecular * shadow + vAdded;
#ifdef FOG
    color = mix(uFogColor, color, vFog);
#endif
    fragColor = vec4(color, albedo.a);
}
#else
void main() {
    // Lit materials take no vertex colours: leaving them out spares every pixel four interpolated values.
#ifdef TEXTURED
    vec4 albedo = uColor * texture(uMainTex, vUV);
#else
    vec4 albedo = uColor;
#endif
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 l = -uSunDir;
    // No branch round the tap for faces turned from the sun: most pixels face it, and a software
    // rasteriser pays for the test on all of them.
    float sun = max(dot(n, l), 0.0) * Shadow();
#ifdef MATTE
    // Neither metallic nor smooth: no highlight and no sky reflection to work out.
    vec3 diffuse = albedo.rgb;
    vec3 color = diffuse * (uSunColor * sun + uAmbient * (0.8 + 0.2 * n.y));
#ifdef POINT_LIGHTS
    for (int i = 0; i < uPointCount; ++i) {
        vec3 toLight = uPointPos[i].xyz - vWorld;
        float d2 = dot(toLight, toLight);
        float fade = clamp(1.0 - d2 / (uPointPos[i].w * uPointPos[i].w), 0.0, 1.0);
        float pndl = max(dot(n, toLight), 0.0) * inversesqrt(max(d2, 1e-8));
        color += diffuse * uPointColor[i] * (pndl * fade * fade);
    }
#endif
#else
    vec3 v = normalize(uCameraPos - vWorld);
    float smoothness = clamp(uSmoothness, 0.0, 1.0);
    vec3 diffuse = albedo.rgb * (1.0 - uMetallic);
    vec3 f0 = mix(vec3(0.04), albedo.rgb, uMetallic);
    // Blinn-Phong as x^p = exp2(p log2 x) ~ exp2(p (x - 1) / ln 2) near the peak, where a highlight shows:
    // one exponential per pixel instead of a logarithm and an exponential.
    float peak = uHighlight.x;
    float lobe = uHighlight.y;
    vec3 h = normalize(l + v);
    vec3 fresnel = f0 + (1.0 - f0) * Schlick(max(dot(v, h), 0.0));
    vec3 specular = fresnel * (peak * exp2(lobe * (max(dot(n, h), 0.0) - 1.0)));
    vec3 color = (diffuse + specular) * uSunColor * sun;
#ifdef POINT_LIGHTS
    for (int i = 0; i < uPointCount; ++i) {
        vec3 toLight = uPointPos[i].xyz - vWorld;
        float d = length(toLight);
        float fade = clamp(1.0 - (d * d) / (uPointPos[i].w * uPointPos[i].w), 0.0, 1.0);
        vec3 pl = toLight / max(d, 1e-4);
        vec3 ph = normalize(pl + v);
        float pndl = max(dot(n, pl), 0.0);
        vec3 pointSpecular = f0 * (peak * exp2(lobe * (max(dot(n, ph), 0.0) - 1.0)));
        color += (diffuse + pointSpecular) * uPointColor[i] * (pndl * fade * fade);
    }
#endif

    color += diffuse * uAmbient * (0.8 + 0.2 * n.y);
    // A glossy surface mirrors the sky, more so at grazing angles.
    float ndv = max(dot(n, v), 0.0);
    vec3 grazing = f0 + (max(vec3(smoothness), f0) - f0) * Schlick(ndv);
    color += Sky(reflect(-v, n)) * grazing * (smoothness * smoothness);
#endif
#ifdef MIRROR
    vec2 screen = vClip.xy / vClip.w * 0.5 + 0.5;
    color = mix(color, texture(uReflectionTex, screen).rgb, clamp(uReflectionStrength, 0.0, 1.0));
#endif
    color += uEmission;
#ifdef FOG
    color = mix(uFogColor, color, FogVisibility(vWorld));
#endif
    fragColor = vec4(color, albedo.a);
}
#endif
)";

// Multiplies material colour, vertex colour and texture, with no light or shadow. With
// uAlphaTexture at 1 the texture supplies coverage only and its red, green and blue are ignored.
// uFogToBlack matters for draws that are added to what lies behind them: mixing in the fog colour
// would brighten the picture with distance, while black lets them vanish. At a visibility of 0.25,
// a value of 0.8 then becomes 0.2. Fog leaves alpha alone, so ordinary blended draws keep their
// coverage.
const char* const GLShaders::kUnlitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
in vec4 vClip;
in vec3 vShadow;
out vec4 fragColor;
uniform vec4 uColor;
uniform sampler2D uMainTex;
uniform int uAlphaTexture;
uniform int uFogToBlack;
void main() {
    vec4 c = uColor * vColor;
    vec4 t = texture(uMainTex, vUV);
    c *= uAlphaTexture == 1 ? vec4(1.0, 1.0, 1.0, t.a) : t;
#ifdef FOG
    vec3 fog = uFogToBlack == 1 ? vec3(0.0) : uFogColor;
    c.rgb = mix(fog, c.rgb, FogVisibility(vWorld));
#endif
    fragColor = c;
}
)";

// The sky is a grid over the screen whose corners work out the colour for their view rays: a software
// rasteriser then only blends vertex colours per pixel. The sky changes slowly across the screen except
// towards the horizon, so the rows are many and the columns few.
const char* const GLShaders::kSkyVertex = R"(
const int kColumns = 16;
const int kRows = 48;
uniform mat4 uInverseViewProjection;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uSkyGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform float uExposure;
uniform int uFogMode;
uniform vec3 uFogColor;
uniform float uSkipBelow;
out vec3 vColor;
vec3 Ray(ivec2 g) {
    vec2 p = vec2(g) / vec2(kColumns, kRows) * 2.0 - 1.0;
    vec4 nearPoint = uInverseViewProjection * vec4(p, -1.0, 1.0);
    vec4 farPoint = uInverseViewProjection * vec4(p, 1.0, 1.0);
    return normalize(farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w);
}
void main() {
    const ivec2 corners[6] = ivec2[6](ivec2(0, 0), ivec2(1, 0), ivec2(1, 1), ivec2(0, 0), ivec2(1, 1), ivec2(0, 1));
    int cell = gl_VertexID / 6;
    ivec2 origin = ivec2(cell % kColumns, cell / kColumns);
    ivec2 g = origin + corners[gl_VertexID % 6];
    // A cell looking wholly far enough down shows the plain ground colour the view was cleared to: it is left
    // out, so the pixels under it (mostly covered by the track anyway) are not even depth-tested.
    float highest = max(max(Ray(origin).y, Ray(origin + ivec2(1, 0)).y), max(Ray(origin + ivec2(0, 1)).y,
                                                                            Ray(origin + ivec2(1, 1)).y));
    if (highest < uSkipBelow) {
        vColor = vec3(0.0);
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        return;
    }
    vec2 p = vec2(g) / vec2(kColumns, kRows) * 2.0 - 1.0;
    vec3 d = Ray(g);
    float y = d.y;
    float t = y >= 0.0 ? sqrt(clamp(y, 0.0, 1.0)) : pow(clamp(-y * 6.0, 0.0, 1.0), 0.6);
    vec3 c = mix(uSkyHorizon, y >= 0.0 ? uSkyTop : uSkyGround, t);
    // The wide glow around the sun; the disc and its tight halo are the sun pass's.
    float s = max(dot(d, -uSunDir), 0.0);
    c += uSunColor * (pow(s, 12.0) * 0.12) * step(0.0, y);
    c *= uExposure;
    if (uFogMode != 0) c = mix(c, uFogColor, pow(1.0 - abs(y), 10.0));
    vColor = c;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Exposure and fog are already in the corner colours, so nothing is left here but to write the
// blend of them. Cells that kSkyVertex leaves out have all their corners at (2, 2, 2) with w = 1,
// outside the clip volume, and produce no pixels. The other cells sit at z = w, which is depth
// 1.0, so the depth test must accept equal values for the sky to show against a depth buffer
// cleared to 1.
const char* const GLShaders::kSkyFragment = R"(
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// kColumns x kRows cells of two triangles, as in kSkyVertex.
const int GLShaders::kSkyVertexCount = 16 * 48 * 6;

// The sun's disc and halo, added over the sky on a square around the sun only.
const char* const GLShaders::kSunVertex = R"(
uniform mat4 uViewProjection;
uniform vec3 uCameraPos;
uniform vec3 uSunDir;
uniform float uSunSize;
out vec3 vRay;
void main() {
    vec2 c = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;
    vec3 f = -uSunDir;
    vec3 side = normalize(cross(abs(f.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0), f));
    vec3 up = cross(f, side);
    // Out to where the halo has faded below one step of the frame's colours.
    float reach = max(max(uSunSize, 0.001) * 0.6, 0.22);
    vRay = f + (side * c.x + up * c.y) * reach;
    gl_Position = (uViewProjection * vec4(uCameraPos + vRay, 1.0)).xyww;
}
)";

// Compares cosines, so the disc's outer edge has the smaller value and comes first in smoothstep.
// A uSunSize of 0.1 gives a radius of 0.05 radians: full brightness inside that, none beyond
// 0.0575. The floor of 0.001 keeps a size of zero from making both edges equal, for which
// smoothstep is undefined. Adding radius to d.y lets the disc sink below the horizon before it is
// cut off. Fog only dims the result, since the sky underneath already carries the fog colour and
// adding it twice would brighten the horizon.
const char* const GLShaders::kSunFragment = R"(
in vec3 vRay;
out vec4 fragColor;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform float uSunSize;
uniform float uExposure;
uniform int uFogMode;
void main() {
    vec3 d = normalize(vRay);
    float s = max(dot(d, -uSunDir), 0.0);
    float radius = max(uSunSize, 0.001) * 0.5;
    float disc = smoothstep(cos(radius * 1.15), cos(radius), s);
    vec3 c = uSunColor * (disc * 6.0 + pow(s, 300.0) * 0.8) * step(0.0, d.y + radius) * uExposure;
    if (uFogMode != 0) c *= 1.0 - pow(1.0 - abs(d.y), 10.0);
    fragColor = vec4(c, 1.0);
}
)";

// Uses the same attribute locations as kSceneVertex, 0 for position and 4 to 7 for the model
// matrix, so a vertex array laid out for the scene works here too. Changing a location in one
// means changing it in both. The brackets make this two matrix-by-vector products instead of a
// full matrix product per vertex. No bias is added to the depth here, because kSceneVertex already
// applies it when it works out the lookup position.
const char* const GLShaders::kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
uniform mat4 uViewProjection;
void main() { gl_Position = uViewProjection * (mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0)); }
)";

// Depth comes from the rasteriser, so the empty body is enough. It writes no colour, and any
// colour attachment left enabled for writing would get undefined values. No texture is read and
// nothing is discarded, so a surface with a cut-out texture fills in its whole triangles.
const char* const GLShaders::kDepthFragment = R"(
void main() {}
)";

// Positions are in pixels with y upwards from the bottom left: on an 800 by 600 screen (0, 0)
// becomes (-1, -1) and (400, 300) becomes (0, 0). Both parts of uScreen must be above zero.
// Colours arrive sRGB-encoded and are decoded per vertex, so gradients and blending work on linear
// values; 0.5 becomes about 0.21, and alpha is kept as it is. OUTLINED and UNDERLAID both declare
// aOutline at location 3, so a program can have one or the other, not both.
const char* const GLShaders::kUIVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColor;
vec4 Linear(vec4 c) { return vec4(mix(c.rgb / 12.92, pow((c.rgb + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c.rgb)), c.a); }
#ifdef OUTLINED
layout(location = 3) in vec4 aOutline;
layout(location = 4) in vec4 aShadow;
out vec4 vOutline;
out vec4 vShadow;
#endif
#ifdef UNDERLAID
layout(location = 3) in vec4 aOutline;
out vec4 vUnder;
#endif
void main() {
    vUV = aUV;
    vColor = Linear(aColor);
#ifdef OUTLINED
    vOutline = Linear(aOutline);
    vShadow = Linear(aShadow);
#endif
#ifdef UNDERLAID
    vUnder = Linear(aOutline);
#endif
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// PLAIN overrides the other defines; after it OUTLINED, GLYPHS and FULL_SIZE are tried in that
// order. Output has straight alpha, so colours summed by coverage are divided by the total again,
// or the blend stage would apply alpha twice. The 1e-5 avoids dividing by zero where nothing
// covers the pixel. Ink at 0.5 over a full rim gives alpha 1 and an even mix of both colours. An
// image at alpha 0.5 over a panel at 0.5 gives 0.75, two thirds image and one third panel.
const char* const GLShaders::kUIFragment = R"(
in vec2 vUV;
in vec4 vColor;
out vec4 fragColor;
#ifdef PLAIN
void main() { fragColor = vColor; }
#else
uniform sampler2D uMainTex;
#ifdef OUTLINED
in vec4 vOutline;
in vec4 vShadow;
#endif
#ifdef UNDERLAID
in vec4 vUnder;
#endif
void main() {
#ifdef OUTLINED
    // Ink over rim over shadow, from one texel: red holds the ink, green the rim, blue the shadow.
    vec3 cover = texture(uMainTex, vUV).rgb * vec3(vColor.a, vOutline.a, vShadow.a);
    vec3 c = vShadow.rgb * cover.b;
    float a = cover.b;
    c = vOutline.rgb * cover.g + c * (1.0 - cover.g);
    a = cover.g + a * (1.0 - cover.g);
    c = vColor.rgb * cover.r + c * (1.0 - cover.r);
    a = cover.r + a * (1.0 - cover.r);
    fragColor = vec4(c / max(a, 1e-5), a);
#elif defined(GLYPHS)
    fragColor = vec4(vColor.rgb, vColor.a * texture(uMainTex, vUV).a);
#elif defined(FULL_SIZE)
    // One level read bilinearly instead of two: half the texel reads, and no level worked out per pixel.
    fragColor = vColor * textureLod(uMainTex, vUV, 0.0);
#else
    fragColor = vColor * texture(uMainTex, vUV);
#endif
#ifdef UNDERLAID
    // The plain panel under the image, in the same pass: the image over the panel's colour.
    float under = vUnder.a * (1.0 - fragColor.a);
    float a = fragColor.a + under;
    fragColor = vec4((fragColor.rgb * fragColor.a + vUnder.rgb * under) / max(a, 1e-5), a);
#endif
}
#endif
)";

// Draws one oversized triangle from gl_VertexID alone: vertices 0, 1 and 2 land at (-1, -1), (3,
// -1) and (-1, 3), which covers the whole viewport with no diagonal seam. It must be drawn with
// exactly three vertices. No attributes are read, yet the core profile still needs a vertex array
// bound.
const char* const GLShaders::kPresentVertex = R"(
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Reads the texel at the pixel's own window position, so there is no scaling or filtering. The
// frame must be at least as large as the area drawn, as texelFetch outside the texture is
// undefined. Without ENCODE the value goes out as read and must already be encoded. ENCODE is for
// reads that come back linear, turning about 0.214 back into 0.5; using it on encoded values would
// wash the picture out. The step picks the straight segment for channels below 0.0031308 and the
// power curve above. Alpha is set to 1.
const char* const GLShaders::kPresentFragment = R"(
out vec4 fragColor;
uniform sampler2D uFrame;
void main() {
    // The frame holds sRGB bytes; the window's buffer takes the same bytes.
    vec3 c = texelFetch(uFrame, ivec2(gl_FragCoord.xy), 0).rgb;
#ifdef ENCODE
    c = mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
#endif
    fragColor = vec4(c, 1.0);
}
)";
