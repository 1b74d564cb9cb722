/*
 * Keeps the size, depth and GPU storage of textures that cameras draw into, and reads and writes
 * them in scene files. The backend makes the storage in Create; Release drops it, after which a
 * later Create can build it at the new size. Scene files refer to textures by name through Named,
 * so two fields with one name share one object.
 */
#include "platform/render/RenderTexture.h"

#include <algorithm>
#include <map>

#include "platform/render/RenderSystem.h"

RenderTexture::RenderTexture(int width, int height, int depth) : depth_(depth) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    wrapMode = TextureWrapMode::Clamp;
}

void RenderTexture::SetSize(int width, int height) {
    // Clamped before the comparison, so asking a 1 x 1 texture for 0 x 0 changes nothing and keeps
    // its storage.
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == width_ && height == height_) return;
    Release();
    width_ = width;
    height_ = height;
}

void RenderTexture::SetDepth(int depth) {
    if (depth == depth_) return;
    Release();
    depth_ = depth;
}

bool RenderTexture::Create() { return RenderSystem::backend().CreateRenderTexture(*this); }

void RenderTexture::Release() {
    gpu.reset();
    // The version changes here too, so that anything comparing versions sees that the old contents
    // are gone.
    ++version_;
}

bool RenderTexture::IsCreated() const { return gpu != nullptr; }

std::vector<Color32> RenderTexture::ReadPixels() const {
    std::vector<Color32> pixels;
    // A failed read may have left something in the list, so it is emptied.
    if (!RenderSystem::backend().ReadRenderTexture(*this, pixels)) pixels.clear();
    return pixels;
}

std::shared_ptr<RenderTexture> RenderTexture::Named(const std::string& name, int width, int height, int depth) {
    // The map keeps a reference of its own, so a named texture outlives the scene that asked for
    // it.
    static std::map<std::string, std::shared_ptr<RenderTexture>> named;
    auto& slot = named[name];
    // Size and depth count only on first use: asking for a 512 texture's name with 256 returns the
    // 512 one.
    if (!slot) {
        slot = std::make_shared<RenderTexture>(width, height, depth);
        slot->name = name;
    }
    return slot;
}

bool FieldCodec<std::shared_ptr<RenderTexture>>::Read(std::shared_ptr<RenderTexture>& out, const JsonValue& in,
                                                      ReadContext& context) {
    out.reset();
    if (in.isNull()) return true;
    if (in.isString()) {
        out = RenderTexture::Named(in.asString(), 256, 256, 24);
        return true;
    }
    if (!in.isObject()) return context.Fail("expected a render texture {\"name\", \"width\", \"height\", \"depth\"}");
    const JsonValue* name = in.Find("name");
    if (!name || !name->isString() || name->asString().empty())
        return context.Fail("a render texture needs a \"name\" so that cameras and images can share it");
    // A missing key or a value that is not a number gives the fallback, while an explicit 0 is
    // kept and refused for width and height below.
    auto number = [&](const char* key, int fallback) {
        const JsonValue* value = in.Find(key);
        return value && value->isNumber() ? static_cast<int>(value->asInt()) : fallback;
    };
    int width = number("width", 256), height = number("height", 256), depth = number("depth", 24);
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return context.Fail("render texture size " + std::to_string(width) + " x " + std::to_string(height) +
                            " is out of range (1..8192)");
    out = RenderTexture::Named(name->asString(), width, height, depth);
    return true;
}

JsonValue FieldCodec<std::shared_ptr<RenderTexture>>::Write(const std::shared_ptr<RenderTexture>& value) {
    // Written as null, which Read turns back into an empty pointer.
    if (!value) return nullptr;
    JsonValue object = JsonValue::MakeObject();
    object.Set("name", value->name);
    object.Set("width", value->width());
    object.Set("height", value->height());
    object.Set("depth", value->depth());
    return object;
}
