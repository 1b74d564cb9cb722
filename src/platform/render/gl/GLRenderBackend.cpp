/*
 * Draws frames with OpenGL 3.3: an optional shadow map, camera views into the frame or a render
 * texture, the UI, then a copy or swap to the window. A frame runs BeginFrame, RenderShadowMap,
 * BeginView with its Draw and DrawSkybox calls, EndView, DrawUI, EndFrame and Present. GPU copies
 * of meshes and textures hang on the assets themselves and are made or refreshed on use, matched
 * by version and by a generation number that tells which context owns them. Setters remember the
 * GL state last set, so code that goes round them must correct those records.
 */
#include "platform/render/gl/GLRenderBackend.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/render/ColorSpace.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Texture2D.h"
#include "platform/render/gl/GLShaders.h"

namespace {

// Number of the live backend, 0 when there is none. Each GPU resource stores the number it was
// made under; a mismatch means its ids belong to a context that is gone, so they are neither used
// nor deleted.
uint64_t& Generation() {
    static uint64_t generation = 0;
    return generation;
}
// Not reset along with Generation, so numbers do not repeat: the first backend gets 1, its
// destructor sets Generation to 0, the next gets 2, and a texture still marked 1 is made again.
uint64_t& LastGeneration() {
    static uint64_t last = 0;
    return last;
}

// Owned by the texture it mirrors and able to outlive the backend, hence the generation check
// before deleting. Width and height start at 0 so that the first upload allocates storage; filter
// holds the packed sampler key last applied, and -1 forces a new one.
struct GLTexture final : GpuResource {
    uint64_t generation = 0;
    GLuint id = 0;
    int width = 0, height = 0;
    int filter = -1, wrap = -1;
    ~GLTexture() override {
        if (generation == Generation() && id) glDeleteTextures(1, &id);
    }
};

// Framebuffer of a RenderTexture; depth stays 0 when the texture asks for none. A size change
// replaces the whole object, and the destructor then frees the old ids.
struct GLTarget final : GpuResource {
    uint64_t generation = 0;
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0, filter = -1, wrap = -1;
    ~GLTarget() override {
        if (generation != Generation()) return;
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (color) glDeleteTextures(1, &color);
        if (depth) glDeleteRenderbuffers(1, &depth);
    }
};

// One interleaved vertex as EnsureMesh uploads it, 12 + 12 + 8 + 8 = 40 bytes. The attribute
// pointers there take their offsets from this struct, but a changed field type needs its component
// count and GL type changed there too.
struct Vertex {
    float position[3];
    float normal[3];
    float uv[2];
    uint16_t color[4];  // linear, so neither stage converts per vertex or per pixel
};

// sRGB bytes to linear 16-bit values, which keep the dark shades that 8 linear bits would band.
const std::array<uint16_t, 256>& LinearShorts() {
    // Filled once, on the first call. Byte 0 maps to 0 and byte 255 to 65535, which GL reads as
    // 0.0 and 1.0 when the data is normalised.
    static const std::array<uint16_t, 256> table = [] {
        std::array<uint16_t, 256> made{};
        for (int i = 0; i < 256; ++i)
            made[static_cast<size_t>(i)] =
                static_cast<uint16_t>(std::lround(ColorSpace::ToLinear(static_cast<float>(i) / 255.0f) * 65535.0f));
        return made;
    }();
    return table;
}

// A location is -1 when the program has no such uniform, which is normal because one Program
// struct serves many shaders. The matrix goes up untransposed, so m.m must be column-major.
void Upload(const Matrix4x4& m, GLint location) {
    if (location >= 0) glUniformMatrix4fv(location, 1, GL_FALSE, m.m);
}

void Upload3(const Color& c, GLint location) {
    if (location >= 0) glUniform3f(location, c.r, c.g, c.b);
}

// Sets the parameters of the texture bound to the active unit, so callers bind first.
// Magnification has no mipmap modes. The mipmapped minifying modes need a full mip chain, without
// which GL treats the texture as incomplete, so a texture with a single level must pass false.
void Sampler(GLenum target, FilterMode filter, TextureWrapMode wrap, bool mipmaps) {
    GLint mag = filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    GLint min = mag;
    if (mipmaps)
        min = filter == FilterMode::Point      ? GL_NEAREST_MIPMAP_NEAREST
              : filter == FilterMode::Bilinear ? GL_LINEAR_MIPMAP_NEAREST
                                               : GL_LINEAR_MIPMAP_LINEAR;
    GLint mode = wrap == TextureWrapMode::Clamp    ? GL_CLAMP_TO_EDGE
                 : wrap == TextureWrapMode::Mirror ? GL_MIRRORED_REPEAT
                                                   : GL_REPEAT;
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, mode);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, mode);
}

const char* ErrorName(GLenum error) {
    switch (error) {
        case GL_INVALID_ENUM:
            return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE:
            return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION:
            return "GL_INVALID_OPERATION";
        case GL_INVALID_FRAMEBUFFER_OPERATION:
            return "GL_INVALID_FRAMEBUFFER_OPERATION";
        case GL_OUT_OF_MEMORY:
            return "GL_OUT_OF_MEMORY";
        default:
            return "an unknown error";
    }
}

constexpr int kMaxErrorLines = 20;

// Returns 0 on failure, with the shader object already deleted and the driver's message in log,
// cut to the 4096-byte buffer. On success log is left alone and the caller owns the shader.
GLuint Compile(GLenum stage, const std::string& source, std::string& log) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buffer[4096];
        glGetShaderInfoLog(shader, sizeof buffer, nullptr, buffer);
        log = buffer;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// A mesh's vertex array and buffers, kept on the Mesh. When valid is false, neither the shadow
// pass nor Draw draws the mesh.
struct GLRenderBackend::MeshBuffers final : GpuResource {
    uint64_t generation = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;  // first index and count per submesh
    bool valid = false;
    ~MeshBuffers() override {
        if (generation != Generation()) return;
        if (vao) glDeleteVertexArrays(1, &vao);
        if (vbo) glDeleteBuffers(1, &vbo);
        if (ibo) glDeleteBuffers(1, &ibo);
    }
};

uint64_t GLRenderBackend::liveGeneration() { return Generation(); }

GLRenderBackend::GLRenderBackend(bool presentsToWindow, std::function<void()> swap)
    : presents_(presentsToWindow), swap_(std::move(swap)) {
    Generation() = ++LastGeneration();
}

// A failed Build destroys the half-made backend on return, so the destructor has to cope with ids
// that are still 0.
std::unique_ptr<GLRenderBackend> GLRenderBackend::Create(bool presentsToWindow, std::function<void()> swap) {
    std::unique_ptr<GLRenderBackend> backend(new GLRenderBackend(presentsToWindow, std::move(swap)));
    if (!backend->Build()) return nullptr;
    return backend;
}

GLRenderBackend::~GLRenderBackend() {
    for (auto& byKind : lit_)
        for (auto& byShadows : byKind)
            for (auto& byPoints : byShadows)
                for (auto& byTexture : byPoints)
                    for (Program& p : byTexture)
                        if (p.id) glDeleteProgram(p.id);
    for (Program* p :
         {&unlit_[0], &unlit_[1], &sky_, &sun_, &depth_, &ui_[0], &ui_[1], &ui_[2], &ui_[3], &ui_[4], &present_})
        if (p->id) glDeleteProgram(p->id);
    GLuint arrays[] = {emptyVao_, uiVao_};
    glDeleteVertexArrays(2, arrays);
    if (uiVbo_) glDeleteBuffers(1, &uiVbo_);
    if (instanceVbo_) glDeleteBuffers(1, &instanceVbo_);
    if (frameFbo_) glDeleteFramebuffers(1, &frameFbo_);
    if (frameColor_) glDeleteTextures(1, &frameColor_);
    if (frameDepth_) glDeleteRenderbuffers(1, &frameDepth_);
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowMap_) glDeleteTextures(1, &shadowMap_);
    // Meshes and textures that outlive us keep ids of a context that is going away: they must not free them.
    Generation() = 0;
}

// Compiles and links one variant. The version line comes first because GLSL wants it ahead of
// other code, then the defines, the shared scene code for lit and unlit programs, and the stage
// itself. On success p holds the program and its uniform locations; on failure the driver's
// message is logged and false returned.
bool GLRenderBackend::BuildProgram(Program& p, const char* vertex, const char* fragment, const std::string& defines) {
    std::string header = "#version 330 core\n" + defines;
    // Compares pointers, not text, so callers have to pass these very constants for the shared
    // scene code to be added.
    bool scene = fragment == GLShaders::kLitFragment || fragment == GLShaders::kUnlitFragment;
    std::string log;
    std::string common = scene ? GLShaders::kSceneCommon : "";
    GLuint vs = Compile(GL_VERTEX_SHADER, header + common + vertex, log);
    GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, header + common + fragment, log) : 0;
    if (!vs || !fs) {
        Log::Error("render: shader does not compile: " + log);
        if (vs) glDeleteShader(vs);
        return false;
    }
    p.id = glCreateProgram();
    glAttachShader(p.id, vs);
    glAttachShader(p.id, fs);
    glLinkProgram(p.id);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buffer[4096];
        glGetProgramInfoLog(p.id, sizeof buffer, nullptr, buffer);
        Log::Error(std::string("render: shader does not link: ") + buffer);
        return false;
    }
    // Yields -1 for a name the linked program does not use, so uploads test the location first.
    auto at = [&](const char* name) { return glGetUniformLocation(p.id, name); };
    p.viewProjection = at("uViewProjection");
    p.shadowMatrix = at("uShadowMatrix");
    p.texST = at("uTexST");
    p.cameraPos = at("uCameraPos");
    p.fogMode = at("uFogMode");
    p.fog = at("uFog");
    p.fogColor = at("uFogColor");
    p.color = at("uColor");
    p.emission = at("uEmission");
    p.metallic = at("uMetallic");
    p.smoothness = at("uSmoothness");
    p.highlight = at("uHighlight");
    p.useVertexColor = at("uUseVertexColor");
    p.alphaTexture = at("uAlphaTexture");
    p.fogToBlack = at("uFogToBlack");
    p.sunDir = at("uSunDir");
    p.sunColor = at("uSunColor");
    p.ambient = at("uAmbient");
    p.shadowStrength = at("uShadowStrength");
    p.skyTop = at("uSkyTop");
    p.skyHorizon = at("uSkyHorizon");
    p.skyGround = at("uSkyGround");
    p.pointCount = at("uPointCount");
    p.pointPos = at("uPointPos");
    p.pointColor = at("uPointColor");
    p.reflectionStrength = at("uReflectionStrength");
    p.inverseViewProjection = at("uInverseViewProjection");
    p.sunSize = at("uSunSize");
    p.exposure = at("uExposure");
    p.skipBelow = at("uSkipBelow");
    p.screen = at("uScreen");
    // Sampler units stay fixed after this: 0 for the main texture or the frame, 1 for the shadow
    // map, 2 for the reflection. glUniform1i acts on the program in use, hence the switch.
    glUseProgram(p.id);
    if (GLint unit = at("uMainTex"); unit >= 0) glUniform1i(unit, 0);
    if (GLint unit = at("uShadowMap"); unit >= 0) glUniform1i(unit, 1);
    if (GLint unit = at("uReflectionTex"); unit >= 0) glUniform1i(unit, 2);
    if (GLint unit = at("uFrame"); unit >= 0) glUniform1i(unit, 0);
    glUseProgram(0);
    return true;
}

// Compiles the shader variants up front, so no draw waits for a compile, then makes the shared
// buffers and sets the GL state that holds for the backend's life.
bool GLRenderBackend::Build() {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!renderer || !version) {
        Log::Error("render: no current OpenGL context");
        return false;
    }
    renderer_ = std::string(renderer) + ", " + version;
    // epoxy gives the version as major * 10 + minor, so 3.3 reads 33.
    if (epoxy_gl_version() < 33) {
        Log::Error("render: OpenGL 3.3 is needed, the driver offers " + std::string(version));
        return false;
    }
    // Presenting copies the frame's bytes as they are when the driver can skip decoding them.
    skipDecode_ = epoxy_has_gl_extension("GL_EXT_texture_sRGB_decode");
    bool ok = true;
    // The position in this list is the second index of lit_, and SceneProgram picks by the same
    // numbers: 0 full, 1 matte, 2 mirror, 3 vertex lighting. Reordering one without the other
    // selects the wrong shader.
    const char* const kinds[] = {"", "#define MATTE\n", "#define MIRROR\n", "#define VERTEX_LIGHTING\n"};
    // 2 fog states, 4 kinds, 2 shadow, 2 point light and 2 texture states give 64 lit programs,
    // plus one unlit per fog state. Once ok is false, && keeps the rest from being compiled.
    for (int fog = 0; fog < 2; ++fog) {
        std::string fogDefine = fog ? "#define FOG\n" : "";
        for (int kind = 0; kind < 4; ++kind)
            for (int shadows = 0; shadows < 2; ++shadows)
                for (int points = 0; points < 2; ++points)
                    for (int textured = 0; textured < 2; ++textured)
                        ok = ok && BuildProgram(lit_[fog][kind][shadows][points][textured], GLShaders::kSceneVertex,
                                                GLShaders::kLitFragment,
                                                fogDefine + kinds[kind] + (shadows ? "#define SHADOWS\n" : "") +
                                                    (points ? "#define POINT_LIGHTS\n" : "") +
                                                    (textured ? "#define TEXTURED\n" : ""));
        ok = ok && BuildProgram(unlit_[fog], GLShaders::kSceneVertex, GLShaders::kUnlitFragment, fogDefine);
    }
    ok = ok && BuildProgram(sky_, GLShaders::kSkyVertex, GLShaders::kSkyFragment, "") &&
         BuildProgram(sun_, GLShaders::kSunVertex, GLShaders::kSunFragment, "") &&
         BuildProgram(depth_, GLShaders::kDepthVertex, GLShaders::kDepthFragment, "") &&
         BuildProgram(ui_[kUIImage], GLShaders::kUIVertex, GLShaders::kUIFragment, "") &&
         BuildProgram(ui_[kUIImageFullSize], GLShaders::kUIVertex, GLShaders::kUIFragment, "#define FULL_SIZE\n") &&
         BuildProgram(ui_[kUIUnderlaid], GLShaders::kUIVertex, GLShaders::kUIFragment, "#define UNDERLAID\n") &&
         BuildProgram(ui_[kUIUnderlaidFullSize], GLShaders::kUIVertex, GLShaders::kUIFragment,
                      "#define UNDERLAID\n#define FULL_SIZE\n") &&
         BuildProgram(ui_[kUIGlyphs], GLShaders::kUIVertex, GLShaders::kUIFragment, "#define GLYPHS\n") &&
         BuildProgram(ui_[kUIOutlinedGlyphs], GLShaders::kUIVertex, GLShaders::kUIFragment, "#define OUTLINED\n") &&
         BuildProgram(ui_[kUIPlain], GLShaders::kUIVertex, GLShaders::kUIFragment, "#define PLAIN\n") &&
         BuildProgram(present_, GLShaders::kPresentVertex, GLShaders::kPresentFragment,
                      skipDecode_ ? "" : "#define ENCODE\n");
    if (!ok) return false;
    glGenBuffers(1, &instanceVbo_);
    glGenVertexArrays(1, &emptyVao_);
    glGenVertexArrays(1, &uiVao_);
    glGenBuffers(1, &uiVbo_);
    // The vertex array remembers uiVbo_ with each attribute pointer, so refilling that buffer
    // later does not disturb the layout. The byte colours are normalised: 255 reads as 1.0 in the
    // shader.
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UIVertex),
                          reinterpret_cast<void*>(offsetof(UIVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UIVertex), reinterpret_cast<void*>(offsetof(UIVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UIVertex),
                          reinterpret_cast<void*>(offsetof(UIVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UIVertex),
                          reinterpret_cast<void*>(offsetof(UIVertex, outline)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UIVertex),
                          reinterpret_cast<void*>(offsetof(UIVertex, shadow)));
    glBindVertexArray(0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // On for good (off only while presenting): Mesa picks a target's encoding when it is bound, so switching
    // it on after binding would leave that pass's clears unencoded.
    glEnable(GL_FRAMEBUFFER_SRGB);
    if (presents_) {
        // A window that encodes sRGB and has depth is drawn into directly: no frame target, no copy to show it.
        CheckErrors();
        // The queries answer for the bound framebuffer, and 0 is the window. Earlier errors were
        // logged just before, so the glGetError below does not swallow them.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        GLint encoding = 0, depthBits = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING,
                                              &encoding);
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE,
                                              &depthBits);
        // In direct mode frameFbo_ stays 0, so binding it elsewhere selects the window itself.
        direct_ = encoding == GL_SRGB && depthBits >= 16;
        glGetError();  // a window without a depth buffer may answer the second question with an error
    }
    return true;
}

// Records the frame's size and, outside direct mode, keeps a colour texture and depth buffer to
// match. A new size gives the existing ids new storage, so they are generated only once.
void GLRenderBackend::EnsureFrameTarget(int width, int height) {
    // A minimised window can report 0, and an attachment of zero size would leave the framebuffer
    // incomplete.
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (direct_) {
        // The window's own buffers, which follow its size.
        frameWidth_ = width;
        frameHeight_ = height;
        return;
    }
    if (frameFbo_ && width == frameWidth_ && height == frameHeight_) return;
    if (!frameFbo_) glGenFramebuffers(1, &frameFbo_);
    if (!frameColor_) glGenTextures(1, &frameColor_);
    if (!frameDepth_) glGenRenderbuffers(1, &frameDepth_);
    glBindTexture(GL_TEXTURE_2D, frameColor_);
    // With sRGB storage and GL_FRAMEBUFFER_SRGB on, shaders write linear colours, blending happens
    // in linear light and GL encodes the result.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (skipDecode_) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SRGB_DECODE_EXT, GL_SKIP_DECODE_EXT);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The bind above went round BindTexture, so its record for unit 0 is corrected; a stale one
    // would make a later bind skip itself.
    boundTextures_[0] = 0;
    glBindRenderbuffer(GL_RENDERBUFFER, frameDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, frameFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frameColor_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, frameDepth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::Error("render: the frame target is incomplete");
    frameWidth_ = width;
    frameHeight_ = height;
}

// Drops what the last frame left. A shadow map counts only once RenderShadowMap has run in this
// frame, and forgetting the material makes the first Draw upload again, since materials are
// compared by address and may have changed in between.
void GLRenderBackend::BeginFrame(int width, int height) {
    ++frameNumber_;
    EnsureFrameTarget(width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, frameFbo_);
    glViewport(0, 0, frameWidth_, frameHeight_);
    // Black until something covers it; left until then, as a camera that fills the frame clears it anyway.
    frameCleared_ = false;
    shadowsReady_ = false;
    lastMaterial_ = nullptr;
}

// Blackens the frame at most once. Scissor test and depth mask are set first because glClear obeys
// both: a leftover scissor would clear only a part, and a closed mask would leave old depth.
void GLRenderBackend::ClearFrame() {
    if (frameCleared_) return;
    frameCleared_ = true;
    glBindFramebuffer(GL_FRAMEBUFFER, frameFbo_);
    glViewport(0, 0, frameWidth_, frameHeight_);
    glDisable(GL_SCISSOR_TEST);
    SetDepthWrite(true);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Alpha mode mixes colour by source alpha but adds alpha with a factor of one, so a render texture
// keeps its coverage: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75. Additive mode, taken for anything
// else but Opaque, leaves the target's alpha as it was.
void GLRenderBackend::SetBlend(BlendMode mode) {
    int wanted = static_cast<int>(mode);
    if (blend_ == wanted) return;
    blend_ = wanted;
    if (mode == BlendMode::Opaque) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    if (mode == BlendMode::Alpha)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
}

// Only on or off is tracked here; BeginView decides the face and the winding.
void GLRenderBackend::SetCull(CullMode mode) {
    int wanted = mode == CullMode::Off ? 0 : 1;
    if (cull_ != wanted) {
        cull_ = wanted;
        if (wanted)
            glEnable(GL_CULL_FACE);
        else
            glDisable(GL_CULL_FACE);
    }
}

void GLRenderBackend::SetDepthWrite(bool on) {
    if (depthWrite_ == static_cast<int>(on)) return;
    depthWrite_ = on;
    glDepthMask(on ? GL_TRUE : GL_FALSE);
}

// Leaves unit 0 active whatever unit it bound, which the direct glBindTexture calls in the upload
// code depend on.
void GLRenderBackend::BindTexture(int unit, GLuint id) {
    if (boundTextures_[unit] == id) return;
    boundTextures_[unit] = id;
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, id);
    glActiveTexture(GL_TEXTURE0);
}

void GLRenderBackend::UseProgram(Program& program) {
    if (boundProgram_ == program.id) return;
    boundProgram_ = program.id;
    glUseProgram(program.id);
}

// Returns the GL id of a texture with pixels and sampler settings up to date, uploading only when
// the version differs. The texture is left bound to unit 0 even when nothing was uploaded.
GLuint GLRenderBackend::UploadTexture2D(const Texture2D& texture) {
    auto* gpu = dynamic_cast<GLTexture*>(texture.gpu.get());
    if (!gpu || gpu->generation != Generation()) {
        auto made = std::make_unique<GLTexture>();
        made->generation = Generation();
        glGenTextures(1, &made->id);
        gpu = made.get();
        // Replacing the pointer destroys an older GLTexture, whose generation no longer matches,
        // so it does not delete an id that may now belong to this context.
        texture.gpu = std::move(made);
        gpu->uploadedVersion = 0;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, gpu->id);
    boundTextures_[0] = gpu->id;
    if (gpu->uploadedVersion != texture.version()) {
        const void* data = texture.GetPixels32().data();
        // A software sampler decodes sRGB for each of the four texels it blends, per channel: the world's
        // textures (those with mipmaps) go up decoded once here instead, in 16 bits, which keep the dark
        // shades 8 linear bits would band. The values the programs read are the same.
        const bool decoded = !texture.linear() && texture.mipmaps();
        GLenum format = texture.linear() ? GL_RGBA8 : decoded ? GL_RGBA16 : GL_SRGB8_ALPHA8;
        GLenum type = decoded ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE;
        std::vector<uint16_t> shorts;
        if (decoded) {
            const std::array<uint16_t, 256>& linear = LinearShorts();
            const std::vector<Color32>& pixels = texture.GetPixels32();
            shorts.resize(pixels.size() * 4);
            for (size_t i = 0; i < pixels.size(); ++i) {
                shorts[i * 4] = linear[pixels[i].r];
                shorts[i * 4 + 1] = linear[pixels[i].g];
                shorts[i * 4 + 2] = linear[pixels[i].b];
                // Alpha is not sRGB encoded and is only widened: 255 * 257 = 65535 and 128 * 257 =
                // 32896.
                shorts[i * 4 + 3] = static_cast<uint16_t>(pixels[i].a * 257);
            }
            data = shorts.data();
        }
        if (gpu->width == texture.width() && gpu->height == texture.height()) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture.width(), texture.height(), GL_RGBA, type, data);
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, format, texture.width(), texture.height(), 0, GL_RGBA, type, data);
            gpu->width = texture.width();
            gpu->height = texture.height();
        }
        // Lower levels do not follow level 0 by themselves, so each upload builds them again.
        if (texture.mipmaps()) glGenerateMipmap(GL_TEXTURE_2D);
        gpu->uploadedVersion = texture.version();
        gpu->filter = -1;
    }
    // Packs both modes into one number, distinct while wrap values stay below 4: filter 2 with
    // wrap 1 gives 9.
    int key = static_cast<int>(texture.filterMode) * 4 + static_cast<int>(texture.wrapMode);
    if (gpu->filter != key) {
        Sampler(GL_TEXTURE_2D, texture.filterMode, texture.wrapMode, texture.mipmaps());
        gpu->filter = key;
    }
    return gpu->id;
}

// Returns a render texture's framebuffer, building it when there is none, when it belongs to an
// earlier context or when the size changed. A rebuilt target starts with undefined contents. The
// caller's framebuffer binding is saved and restored, so a target can be built between passes.
GLuint GLRenderBackend::EnsureTarget(const RenderTexture& texture) {
    auto* gpu = dynamic_cast<GLTarget*>(texture.gpu.get());
    if (gpu && gpu->generation == Generation() && gpu->width == texture.width() && gpu->height == texture.height())
        return gpu->fbo;
    auto made = std::make_unique<GLTarget>();
    made->generation = Generation();
    made->width = texture.width();
    made->height = texture.height();
    glGenFramebuffers(1, &made->fbo);
    glGenTextures(1, &made->color);
    glBindTexture(GL_TEXTURE_2D, made->color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, made->width, made->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    Sampler(GL_TEXTURE_2D, texture.filterMode, texture.wrapMode, false);
    glBindTexture(GL_TEXTURE_2D, 0);
    boundTextures_[0] = 0;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, made->fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, made->color, 0);
    // Up to 16 bits asked for gives a 16-bit depth buffer, more gives 24. With 0 there is none,
    // and depth tests against this target pass.
    if (texture.depth() > 0) {
        glGenRenderbuffers(1, &made->depth);
        glBindRenderbuffer(GL_RENDERBUFFER, made->depth);
        glRenderbufferStorage(GL_RENDERBUFFER, texture.depth() <= 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24,
                              made->width, made->height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, made->depth);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::Error("render: render texture '" + texture.name + "' is incomplete");
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    GLuint fbo = made->fbo;
    texture.gpu = std::move(made);
    return fbo;
}

bool GLRenderBackend::CreateRenderTexture(const RenderTexture& texture) { return EnsureTarget(texture) != 0; }

// Gives the id to sample, using the white texture for null. For a render texture EnsureTarget
// returns a framebuffer, not a texture, so the colour id is read from the GLTarget that call has
// just put in place.
GLuint GLRenderBackend::TextureId(const Texture* texture) {
    if (!texture) texture = Texture2D::whiteTexture().get();
    if (texture->isRenderTexture()) {
        const auto& target = static_cast<const RenderTexture&>(*texture);
        EnsureTarget(target);
        auto* gpu = static_cast<GLTarget*>(target.gpu.get());
        int key = static_cast<int>(target.filterMode) * 4 + static_cast<int>(target.wrapMode);
        if (gpu->filter != key) {
            glBindTexture(GL_TEXTURE_2D, gpu->color);
            boundTextures_[0] = gpu->color;
            Sampler(GL_TEXTURE_2D, target.filterMode, target.wrapMode, false);
            gpu->filter = key;
        }
        return gpu->color;
    }
    return UploadTexture2D(static_cast<const Texture2D&>(*texture));
}

// Returns a mesh's buffers with its vertex array left bound, uploading again when the version
// differs. All submeshes share one index buffer, each as a range in it.
GLRenderBackend::MeshBuffers* GLRenderBackend::EnsureMesh(const Mesh& mesh) {
    auto* gpu = dynamic_cast<MeshBuffers*>(mesh.gpu.get());
    if (!gpu || gpu->generation != Generation()) {
        auto made = std::make_unique<MeshBuffers>();
        made->generation = Generation();
        glGenVertexArrays(1, &made->vao);
        glGenBuffers(1, &made->vbo);
        glGenBuffers(1, &made->ibo);
        glBindVertexArray(made->vao);
        glBindBuffer(GL_ARRAY_BUFFER, made->vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, made->ibo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(offsetof(Vertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(offsetof(Vertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_UNSIGNED_SHORT, GL_TRUE, sizeof(Vertex),
                              reinterpret_cast<void*>(offsetof(Vertex, color)));
        // Attributes 4 to 7 are the columns of the model matrix, 16 bytes each (column 2 starts at
        // byte 32), and divisor 1 advances them per instance. They come from instanceVbo_, which
        // all meshes share, so DrawInstances can change the matrices without touching this array.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        for (int column = 0; column < 4; ++column) {
            glEnableVertexAttribArray(static_cast<GLuint>(4 + column));
            glVertexAttribPointer(static_cast<GLuint>(4 + column), 4, GL_FLOAT, GL_FALSE, sizeof(Matrix4x4),
                                  reinterpret_cast<void*>(sizeof(float) * 4 * column));
            glVertexAttribDivisor(static_cast<GLuint>(4 + column), 1);
        }
        gpu = made.get();
        mesh.gpu = std::move(made);
        gpu->uploadedVersion = 0;
    } else {
        // The index buffer binding belongs to the vertex array, so the glBufferData for indices
        // further down reaches this mesh's buffer only with its array bound.
        glBindVertexArray(gpu->vao);
    }
    if (gpu->uploadedVersion == mesh.version()) return gpu;
    gpu->uploadedVersion = mesh.version();
    size_t count = mesh.vertices.size();
    std::vector<Vertex> vertices(count);
    // Data of the wrong length counts as absent and gets defaults: normal up, uv zero, colour
    // white. Three normals for four vertices are all ignored.
    bool normals = mesh.normals.size() == count, uvs = mesh.uv.size() == count, colors = mesh.colors32.size() == count;
    for (size_t i = 0; i < count; ++i) {
        Vertex& v = vertices[i];
        std::memcpy(v.position, &mesh.vertices[i].x, sizeof v.position);
        Vector3 n = normals ? mesh.normals[i] : Vector3::up;
        v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
        Vector2 t = uvs ? mesh.uv[i] : Vector2::zero;
        v.uv[0] = t.x, v.uv[1] = t.y;
        Color32 c = colors ? mesh.colors32[i] : Color32(255, 255, 255, 255);
        const std::array<uint16_t, 256>& linear = LinearShorts();
        v.color[0] = linear[c.r], v.color[1] = linear[c.g], v.color[2] = linear[c.b];
        v.color[3] = static_cast<uint16_t>(c.a * 257);
    }
    std::vector<uint32_t> indices;
    indices.reserve(mesh.indexCount());
    gpu->ranges.clear();
    gpu->valid = true;
    for (int s = 0; s < mesh.subMeshCount(); ++s) {
        const std::vector<int>& list = mesh.GetTriangles(s);
        // Only whole triangles are drawn: 8 indices give a count of 8 / 3 * 3 = 6. The two left
        // over still go into the buffer, and the next range starts after them, at 8.
        gpu->ranges.emplace_back(static_cast<uint32_t>(indices.size()), static_cast<uint32_t>(list.size() / 3 * 3));
        for (int index : list) {
            // One bad index rules out the whole mesh, since GL would read past the vertex buffer.
            if (index < 0 || static_cast<size_t>(index) >= count) gpu->valid = false;
            indices.push_back(static_cast<uint32_t>(index));
        }
    }
    if (!gpu->valid) Log::Error("render: mesh '" + mesh.name + "' has triangle indices past its vertices; not drawn");
    GLenum usage = mesh.isDynamic() ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    // Making a new vertex array leaves instanceVbo_ bound, and without this bind the vertices
    // would go into it.
    glBindBuffer(GL_ARRAY_BUFFER, gpu->vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(), usage);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 usage);
    return gpu;
}

// Renders the casters' depth as the light sees it, for views begun later in the same frame. Each
// command's mesh, submesh and models are read, but not its material. The viewport stays at the
// map's size until BeginView or DrawUI sets its own.
void GLRenderBackend::RenderShadowMap(const Matrix4x4& lightViewProjection, const std::vector<DrawCommand>& casters) {
    // A setting of 8192 gives 4096 and one of 100 gives 256. A changed size reallocates the map
    // under the same id.
    int size = std::clamp(QualitySettings::shadowResolution, 256, 4096);
    if (!shadowFbo_ || size != shadowSize_) {
        if (!shadowFbo_) glGenFramebuffers(1, &shadowFbo_);
        if (!shadowMap_) glGenTextures(1, &shadowMap_);
        glBindTexture(GL_TEXTURE_2D, shadowMap_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Beyond the map's edges the border's far depth leaves everything lit.
        const float far[4] = {1, 1, 1, 1};
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, far);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
        // With comparison on, a sample tells whether a reference depth passes rather than giving
        // the stored depth, and linear filtering may blend neighbouring results into a softer
        // edge.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindTexture(GL_TEXTURE_2D, 0);
        boundTextures_[0] = 0;
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap_, 0);
        // With no colour attachment, the framebuffer is complete in GL 3.3 only when its draw and
        // read buffers are turned off.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        shadowSize_ = size;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, size, size);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    SetDepthWrite(true);
    SetBlend(BlendMode::Opaque);
    SetCull(CullMode::Off);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Pushing the stored depth away keeps a surface from shadowing itself. The slope factor is 1.5
    // at size 2048, 0.75 at 1024 and 3 at 4096; the constant 3 units do not scale.
    glEnable(GL_POLYGON_OFFSET_FILL);
    // The slope term grows with the texel size; scaled, the offset stays the same in metres at any resolution,
    // so low contact shadows (under a car) survive smaller maps.
    glPolygonOffset(1.5f * static_cast<float>(size) / 2048.0f, 3.0f);
    UseProgram(depth_);
    Upload(lightViewProjection, depth_.viewProjection);
    for (const DrawCommand& command : casters) {
        MeshBuffers* gpu = EnsureMesh(*command.mesh);
        if (gpu->valid) DrawInstances(*gpu, command.submesh, command.models);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
    shadowsReady_ = true;
    glBindFramebuffer(GL_FRAMEBUFFER, frameFbo_);
}

// Records the view, works out what its programs will need and clears its rectangle. Raising
// viewSerial_ makes the uniforms in each program stale, so ApplyView sends them again on first
// use.
void GLRenderBackend::BeginView(const ViewSetup& view, const LightingSetup& lighting) {
    view_ = view;
    lighting_ = lighting;
    viewProjection_ = view.projection * view.view;
    ++viewSerial_;
    lastMaterial_ = nullptr;
    // These come from the scene's skybox, not view.sky, and reach the programs through ApplyView;
    // DrawSkybox replaces them with its own material's colours.
    const Material* sky = RenderSettings::skybox.get();
    skyTop_ = ColorSpace::ToLinear(sky ? sky->GetColor("_SkyTint") : Color(0.36f, 0.56f, 0.86f));
    skyHorizon_ = ColorSpace::ToLinear(sky ? sky->GetColor("_HorizonColor") : Color(0.78f, 0.86f, 0.94f));
    skyGround_ = ColorSpace::ToLinear(sky ? sky->GetColor("_GroundColor") : Color(0.37f, 0.35f, 0.33f));

    int x = static_cast<int>(view.viewport.x), y = static_cast<int>(view.viewport.y);
    int w = std::max(static_cast<int>(view.viewport.width), 1), h = std::max(static_cast<int>(view.viewport.height), 1);
    // A view that covers the frame and clears colour and depth does the frame's clear itself; any
    // other needs black underneath first. In an 800 wide frame, x 0 with width 400 does not cover,
    // as 400 is less than 800.
    if (!view.target) {
        bool coversFrame = x <= 0 && y <= 0 && x + w >= frameWidth_ && y + h >= frameHeight_;
        if (coversFrame && view.clearColor && view.clearDepth)
            frameCleared_ = true;
        else
            ClearFrame();
    }
    GLuint fbo = view.target ? EnsureTarget(*view.target) : frameFbo_;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(x, y, w, h);
    // glViewport does not limit glClear but the scissor does; without it a small view would wipe
    // the whole target.
    glScissor(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);
    GLbitfield clear = 0;
    // Under a sky the clear takes the colour the sky has far enough below the horizon, which the sky then
    // leaves to it.
    skyBelowCleared_ = view.clearColor && view.sky && view.sky->shader->family() == ShaderFamily::Skybox;
    // The ground colour is converted to linear and scaled by exposure. view.background goes in as
    // it is, so it has to be linear already.
    if (view.clearColor) {
        Color background = view.background;
        if (skyBelowCleared_) {
            Color ground = ColorSpace::ToLinear(view.sky->GetColor("_GroundColor"));
            float exposure = view.sky->GetFloat("_Exposure");
            background = Color(ground.r * exposure, ground.g * exposure, ground.b * exposure, 1);
        }
        glClearColor(background.r, background.g, background.b, background.a);
        clear |= GL_COLOR_BUFFER_BIT;
    }
    if (view.clearDepth) {
        SetDepthWrite(true);
        glClearDepth(1);
        clear |= GL_DEPTH_BUFFER_BIT;
    }
    if (clear) glClear(clear);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Our meshes wind clockwise seen from the front; a mirror's camera sees them reversed.
    glFrontFace(view.invertCulling ? GL_CCW : GL_CW);
    glCullFace(GL_BACK);
    BindTexture(1, shadowsReady_ ? shadowMap_ : 0);
}

// Turns material, command and lighting into indices of the variants Build compiled. Shadows need
// three things: an object that receives them, a sun that casts them and a map rendered this frame.
GLRenderBackend::Program& GLRenderBackend::SceneProgram(const Material& material, bool receivesShadows) {
    int shadows = receivesShadows && lighting_.sunShadows && shadowsReady_ ? 1 : 0;
    int points = lighting_.pointLights.empty() ? 0 : 1;
    int fog = lighting_.fogMode != 0 ? 1 : 0;
    // Without a texture of its own a material reads no texel at all, rather than a white one per pixel.
    int textured = material.shader->usesTexture() && material.mainTexture ? 1 : 0;
    switch (material.shader->family()) {
        case ShaderFamily::Lit: {
            // With neither gloss nor metal the matte variant is taken, but vertex lighting is
            // tested first and wins when both apply.
            bool matte = material.GetFloat("_Glossiness") <= 0 && material.GetFloat("_Metallic") <= 0;
            // The corners' lighting holds for non-metals seen from their front only (no per-pixel flip).
            if (QualitySettings::vertexLighting && material.IsKeywordEnabled(kVertexLightingKeyword) &&
                material.GetFloat("_Metallic") <= 0 && material.shader->cull() != CullMode::Off)
                return lit_[fog][3][shadows][points][textured];
            return lit_[fog][matte ? 1 : 0][shadows][points][textured];
        }
        case ShaderFamily::Mirror:
            return lit_[fog][2][shadows][points][textured];
        default:
            return unlit_[fog];
    }
}

// Uniforms live in the program, so each one gets the view's values on its first use in that view;
// later draws return at the serial test.
void GLRenderBackend::ApplyView(Program& p) {
    if (p.viewSerial == viewSerial_) return;
    p.viewSerial = viewSerial_;
    Upload(viewProjection_, p.viewProjection);
    Upload(lighting_.shadowMatrix, p.shadowMatrix);
    if (p.cameraPos >= 0) glUniform3f(p.cameraPos, view_.position.x, view_.position.y, view_.position.z);
    if (p.fogMode >= 0) glUniform1i(p.fogMode, lighting_.fogMode);
    Upload3(lighting_.fogColor, p.fogColor);
    if (p.fog >= 0) {
        // Every fog mode as clamp(x + y d) * exp2(-(z d + w d^2)).
        const float log2e = 1.442695f, density = lighting_.fogDensity;
        // The floor keeps equal start and end from dividing by zero. With start 10 and end 50 the
        // linear case sends 50 / 40 = 1.25 and -1 / 40 = -0.025, which gives 1 at distance 10, 0.5
        // at 30 and 0 at 50.
        float range = std::max(lighting_.fogEnd - lighting_.fogStart, 1e-4f);
        switch (lighting_.fogMode) {
            case 1:
                glUniform4f(p.fog, lighting_.fogEnd / range, -1.0f / range, 0, 0);
                break;
            // exp2 with density * log2(e) equals e^(-density * d): density 0.02 at distance 50
            // gives e^-1, about 0.37.
            case 2:
                glUniform4f(p.fog, 1, 0, density * log2e, 0);
                break;
            case 3:
                glUniform4f(p.fog, 1, 0, 0, density * density * log2e);
                break;
            default:
                glUniform4f(p.fog, 1, 0, 0, 0);
                break;
        }
    }
    if (p.sunDir >= 0)
        glUniform3f(p.sunDir, lighting_.sunDirection.x, lighting_.sunDirection.y, lighting_.sunDirection.z);
    Upload3(lighting_.sunColor, p.sunColor);
    Upload3(lighting_.ambient, p.ambient);
    if (p.shadowStrength >= 0) glUniform1f(p.shadowStrength, lighting_.shadowStrength);
    Upload3(skyTop_, p.skyTop);
    Upload3(skyHorizon_, p.skyHorizon);
    Upload3(skyGround_, p.skyGround);
    // Only the first four lights are used, in list order. The uploads rely on array elements
    // having consecutive locations.
    int points = static_cast<int>(std::min<size_t>(lighting_.pointLights.size(), 4));
    if (p.pointCount >= 0) glUniform1i(p.pointCount, points);
    for (int i = 0; i < points; ++i) {
        const PointLightData& light = lighting_.pointLights[static_cast<size_t>(i)];
        if (p.pointPos >= 0)
            glUniform4f(p.pointPos + i, light.position.x, light.position.y, light.position.z, light.range);
        if (p.pointColor >= 0) glUniform3f(p.pointColor + i, light.color.r, light.color.g, light.color.b);
    }
}

// Draws the sky, then the sun over it if it gives light. Belongs between BeginView and EndView,
// after the opaque draws, and relies on the depth test BeginView set to keep covered pixels.
void GLRenderBackend::DrawSkybox(const Material& material) {
    if (material.shader->family() != ShaderFamily::Skybox) return;
    Color top = ColorSpace::ToLinear(material.GetColor("_SkyTint"));
    Color horizon = ColorSpace::ToLinear(material.GetColor("_HorizonColor"));
    Color ground = ColorSpace::ToLinear(material.GetColor("_GroundColor"));
    float sunSize = material.GetFloat("_SunSize"), exposure = material.GetFloat("_Exposure");
    SetBlend(BlendMode::Opaque);
    SetCull(CullMode::Off);
    SetDepthWrite(false);
    // The core profile does not draw without a vertex array bound, even when no attributes are
    // read.
    glBindVertexArray(emptyVao_);
    // Drawn after the opaque world on the far plane: only the pixels nothing covers pay for it.
    UseProgram(sky_);
    ApplyView(sky_);
    Upload(viewProjection_.inverse(), sky_.inverseViewProjection);
    Upload3(top, sky_.skyTop);
    Upload3(horizon, sky_.skyHorizon);
    Upload3(ground, sky_.skyGround);
    if (sky_.exposure >= 0) glUniform1f(sky_.exposure, exposure);
    // The sky's colour is the plain ground colour from 1/6 down (from 1/2 down in fog, whose share fades as
    // (1 - |y|)^10): cells wholly below that are left to the clear. A sky drawn into a view not cleared to
    // that colour skips nothing.
    float skipBelow = !skyBelowCleared_ || &material != view_.sky ? -2.0f : lighting_.fogMode != 0 ? -0.5f : -0.17f;
    // The cut-off -0.17 lies just under -1/6 = -0.1667. In fog (1 - 0.5)^10 is about 0.001, less
    // than one 8-bit step of 1/255. At -2 nothing is left out, since the y of a unit direction
    // does not go below -1.
    if (sky_.skipBelow >= 0) glUniform1f(sky_.skipBelow, skipBelow);
    // This material's colours were uploaded for this draw only.
    sky_.viewSerial = 0;
    glDrawArrays(GL_TRIANGLES, 0, GLShaders::kSkyVertexCount);
    if (lighting_.sunColor.r + lighting_.sunColor.g + lighting_.sunColor.b > 0) {
        UseProgram(sun_);
        ApplyView(sun_);
        if (sun_.sunSize >= 0) glUniform1f(sun_.sunSize, sunSize);
        if (sun_.exposure >= 0) glUniform1f(sun_.exposure, exposure);
        sun_.viewSerial = 0;
        SetBlend(BlendMode::Additive);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    // Blend, cull and depth write were changed here, and Draw sets them only for a new material;
    // forgetting the last one makes it set them again.
    lastMaterial_ = nullptr;
}

// Draws one submesh once per model matrix. Skybox materials are turned away because DrawSkybox
// handles them.
void GLRenderBackend::Draw(const DrawCommand& command) {
    const Material& material = *command.material;
    ShaderFamily family = material.shader->family();
    if (family == ShaderFamily::Skybox) return;
    if (command.models.empty()) return;
    MeshBuffers* gpu = EnsureMesh(*command.mesh);
    // A negative submesh becomes a huge unsigned number and fails the same range test.
    if (!gpu->valid || static_cast<size_t>(command.submesh) >= gpu->ranges.size()) return;

    Program& p = SceneProgram(material, command.receiveShadows);
    UseProgram(p);
    ApplyView(p);
    // The program is compared too, since one material can switch programs between objects, for
    // example when only some receive shadows, and each program has its own uniforms. A material
    // edited between two such draws is not noticed, so edits belong between views.
    if (lastMaterial_ != &material || lastMaterialProgram_ != p.id) {
        lastMaterial_ = &material;
        lastMaterialProgram_ = p.id;
        Color base = ColorSpace::ToLinear(material.color);
        if (p.color >= 0) glUniform4f(p.color, base.r, base.g, base.b, base.a);
        if (p.texST >= 0)
            glUniform4f(p.texST, material.mainTextureScale.x, material.mainTextureScale.y, material.mainTextureOffset.x,
                        material.mainTextureOffset.y);
        if (p.emission >= 0) Upload3(ColorSpace::ToLinear(material.GetColor("_EmissionColor")), p.emission);
        if (p.metallic >= 0) glUniform1f(p.metallic, Mathf::Clamp01(material.GetFloat("_Metallic")));
        float smoothness = Mathf::Clamp01(material.GetFloat("_Glossiness"));
        if (p.smoothness >= 0) glUniform1f(p.smoothness, smoothness);
        if (p.highlight >= 0) {
            // Blinn-Phong's power exp2(11 s + 1), normalised by (power + 8) / 8 and scaled by smoothness.
            float power = std::exp2(11.0f * smoothness + 1.0f);
            // Smoothness 1 gives power 4096 and a scale of (4096 + 8) / 8 = 513; 0.5 gives about
            // 90.5 and 98.5 / 8 * 0.5, about 6.2; 0 gives power 2 but scale 0, so no highlight.
            glUniform2f(p.highlight, (power + 8.0f) / 8.0f * smoothness, power * 1.442695f);
        }
        if (p.useVertexColor >= 0) glUniform1i(p.useVertexColor, material.shader->usesVertexColor() ? 1 : 0);
        if (p.alphaTexture >= 0) glUniform1i(p.alphaTexture, family == ShaderFamily::Text ? 1 : 0);
        // An additive surface adds to what is behind it, so mixing it towards the fog colour would
        // brighten the fog; it fades to black instead.
        if (p.fogToBlack >= 0) glUniform1i(p.fogToBlack, material.blendMode() == BlendMode::Additive ? 1 : 0);
        if (p.reflectionStrength >= 0) glUniform1f(p.reflectionStrength, material.GetFloat("_ReflectionStrength"));
        const Texture* main = material.shader->usesTexture() ? material.mainTexture.get() : nullptr;
        GLuint id = TextureId(main);
        BindTexture(0, id);
        if (family == ShaderFamily::Mirror) {
            auto reflection = material.GetTexture("_ReflectionTex");
            BindTexture(2, TextureId(reflection.get()));
        }
        SetBlend(material.blendMode());
        SetDepthWrite(material.zWrite());
        SetCull(material.shader->cull());
    }
    DrawInstances(*gpu, command.submesh, command.models);
}

// Takes pending errors out of GL, which may hold several at once. The limit of 16 ends the loop
// even if glGetError keeps answering with an error.
void GLRenderBackend::CheckErrors() {
    // Once a frame is cheap (no pipeline stall on any driver) and still names the frame that went wrong.
    for (int guard = 0; guard < 16; ++guard) {
        GLenum error = glGetError();
        if (error == GL_NO_ERROR) return;
        // Past the cap errors are still taken out of GL, just not logged; the twentieth line is
        // followed by one notice.
        if (errorLines_ < kMaxErrorLines) {
            char code[16];
            std::snprintf(code, sizeof code, "0x%04X", error);
            Log::Error(std::string("render: OpenGL error ") + ErrorName(error) + " (" + code + ") in frame " +
                       std::to_string(frameNumber_));
            if (++errorLines_ == kMaxErrorLines) Log::Error("render: further OpenGL errors are not logged");
        }
    }
}

// Shared by the shadow pass and Draw. Each call refills instanceVbo_ with glBufferData, which
// replaces its storage, so earlier draws still waiting keep their own matrices.
void GLRenderBackend::DrawInstances(const MeshBuffers& gpu, int submesh, const std::vector<Matrix4x4>& models) {
    if (static_cast<size_t>(submesh) >= gpu.ranges.size() || models.empty()) return;
    auto [first, count] = gpu.ranges[static_cast<size_t>(submesh)];
    if (!count) return;
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(models.size() * sizeof(Matrix4x4)), models.data(),
                 GL_STREAM_DRAW);
    // The start of the range is passed in bytes: one that begins at index 300 starts at 300 * 4 =
    // 1200.
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(static_cast<uintptr_t>(first) * sizeof(uint32_t)),
                            static_cast<GLsizei>(models.size()));
}

void GLRenderBackend::EndView() {
    // No flush here: a view drawn into a texture is finished before a later view samples it anyway, and a
    // software rasteriser wakes all its threads for each hand-over, which costs more than an early start gains.
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

// Paints the batches over the frame in order, with the depth test off so that later ones cover
// earlier ones. Their vertices sit in one buffer, where each batch names its range by first and
// count.
void GLRenderBackend::DrawUI(const std::vector<UIVertex>& vertices, const std::vector<UIBatch>& batches) {
    ClearFrame();
    glBindFramebuffer(GL_FRAMEBUFFER, frameFbo_);
    glViewport(0, 0, frameWidth_, frameHeight_);
    glDisable(GL_DEPTH_TEST);
    SetDepthWrite(false);
    SetCull(CullMode::Off);
    SetBlend(BlendMode::Alpha);
    // Each UI program holds its own copy of the screen size, so all get it before a batch picks
    // one.
    for (Program& program : ui_) {
        UseProgram(program);
        if (program.screen >= 0)
            glUniform2f(program.screen, static_cast<float>(frameWidth_), static_cast<float>(frameHeight_));
    }
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    // A UI that did not change since the last frame is drawn from the buffer it already has.
    bool same =
        uiUploaded_.size() == vertices.size() &&
        (vertices.empty() || std::memcmp(uiUploaded_.data(), vertices.data(), vertices.size() * sizeof(UIVertex)) == 0);
    // The comparison is bytewise, so a difference that does not show costs an upload and nothing
    // else. uiUploaded_ must stay an exact copy of the buffer's contents.
    if (!same) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(UIVertex)), vertices.data(),
                     GL_STREAM_DRAW);
        uiUploaded_ = vertices;
        ++uiUploads_;
    }
    glEnable(GL_SCISSOR_TEST);
    for (const UIBatch& batch : batches) {
        // The clip is widened to whole pixels and cut to the frame: x from 10.4 to 20.2 becomes 10
        // to 21. Empty results are skipped, which also keeps negative sizes from glScissor, where
        // they are an error.
        int x0 = std::max(0, static_cast<int>(std::floor(batch.clip.x)));
        int y0 = std::max(0, static_cast<int>(std::floor(batch.clip.y)));
        int x1 = std::min(frameWidth_, static_cast<int>(std::ceil(batch.clip.xMax())));
        int y1 = std::min(frameHeight_, static_cast<int>(std::ceil(batch.clip.yMax())));
        if (x1 <= x0 || y1 <= y0) continue;
        glScissor(x0, y0, x1 - x0, y1 - y0);
        // A software rasteriser pays for every texel read: plain panels read none.
        if (batch.alphaOnly) {
            UseProgram(ui_[batch.outlined ? kUIOutlinedGlyphs : kUIGlyphs]);
        } else if (!batch.texture) {
            UseProgram(ui_[kUIPlain]);
        } else {
            UseProgram(ui_[batch.underlaid ? (batch.fullSize ? kUIUnderlaidFullSize : kUIUnderlaid)
                                           : (batch.fullSize ? kUIImageFullSize : kUIImage)]);
        }
        if (batch.alphaOnly || batch.texture) BindTexture(0, TextureId(batch.texture));
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(batch.first), static_cast<GLsizei>(batch.count));
    }
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    lastMaterial_ = nullptr;
}

// Blackens a frame that no view or UI touched, then logs the errors gathered since the last check.
void GLRenderBackend::EndFrame() {
    ClearFrame();
    glBindFramebuffer(GL_FRAMEBUFFER, frameFbo_);
    CheckErrors();
}

// Copies the frame out, bottom row first as GL stores it; on false the outputs are untouched. In
// direct mode it reads the window's back buffer, so it must run before Present swaps it away.
bool GLRenderBackend::ReadFrame(std::vector<Color32>& pixels, int& width, int& height) {
    if (!frameFbo_ && !direct_) return false;
    if (frameWidth_ <= 0 || frameHeight_ <= 0) return false;
    width = frameWidth_;
    height = frameHeight_;
    pixels.resize(static_cast<size_t>(width) * height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frameFbo_);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, frameFbo_);
    // A frame is opaque whatever alpha the cameras cleared to.
    for (Color32& p : pixels) p.a = 255;
    return true;
}

// Unlike ReadFrame this keeps the stored alpha. A texture not rendered to yet is created here, and
// its pixels are then undefined. The framebuffer binding is restored for the caller.
bool GLRenderBackend::ReadRenderTexture(const RenderTexture& texture, std::vector<Color32>& pixels) {
    GLuint fbo = EnsureTarget(texture);
    if (!fbo) return false;
    pixels.resize(static_cast<size_t>(texture.width()) * texture.height());
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glReadPixels(0, 0, texture.width(), texture.height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return true;
}

// Blocks until GL has carried out everything sent so far, so a timing taken after it includes the
// work itself.
void GLRenderBackend::Finish() { glFinish(); }

// In direct mode the frame is already in the window and only the swap remains; otherwise a draw
// copies frameColor_ there first. An empty swap_ is allowed.
void GLRenderBackend::Present() {
    if (!presents_) return;
    if (direct_) {
        if (swap_) swap_();
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The colours arrive encoded already, either read undecoded or encoded again by the shader, so
    // encoding on write would apply the curve twice.
    glDisable(GL_FRAMEBUFFER_SRGB);
    glViewport(0, 0, frameWidth_, frameHeight_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    SetBlend(BlendMode::Opaque);
    SetCull(CullMode::Off);
    UseProgram(present_);
    BindTexture(0, frameColor_);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_FRAMEBUFFER_SRGB);
    if (swap_) swap_();
}
