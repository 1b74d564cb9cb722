/*
 * Converts texture references between JSON and shared pointers. Read accepts null, a generator
 * name, or an object naming either a render texture or a generator with settings; other input is
 * reported through the context. Write gives back the texture's name, or null.
 */
#include "platform/render/Texture.h"

#include "platform/render/ProceduralTextures.h"
#include "platform/render/RenderTexture.h"

bool FieldCodec<std::shared_ptr<Texture>>::Read(std::shared_ptr<Texture>& out, const JsonValue& in,
                                                ReadContext& context) {
    // Cleared first, so a failed read leaves null rather than the previous texture.
    out.reset();
    if (in.isNull()) return true;
    std::string generator;
    int size = 256;
    uint32_t seed = 1;
    if (in.isString()) {
        generator = in.asString();
    } else if (in.isObject()) {
        // Checked first, so this key wins over "procedural", and the size, seed and sampler keys
        // are not looked at.
        if (const JsonValue* target = in.Find("renderTexture")) {
            std::shared_ptr<RenderTexture> texture;
            if (!FieldCodec<std::shared_ptr<RenderTexture>>::Read(texture, *target, context)) return false;
            out = texture;
            return true;
        }
        const JsonValue* name = in.Find("procedural");
        if (!name || !name->isString())
            return context.Fail("expected {\"procedural\": name} or {\"renderTexture\": name}");
        generator = name->asString();
        if (const JsonValue* value = in.Find("size"); value && value->isNumber())
            size = static_cast<int>(value->asInt());
        // A negative seed wraps around: -1 becomes 4294967295.
        if (const JsonValue* value = in.Find("seed"); value && value->isNumber())
            seed = static_cast<uint32_t>(value->asInt());
        // Checked before the generator is called, so it never sees a size such as 0 or 3.
        if (size < 4 || size > 4096)
            return context.Fail("texture size " + std::to_string(size) + " is out of range (4..4096)");
    } else {
        return context.Fail("expected a texture generator name or object");
    }
    auto made = ProceduralTextures::ByName(generator, size, seed);
    if (!made) return context.Fail("unknown texture generator '" + generator + "'");
    // Only the object form can carry sampler settings. A missing or non-integer value leaves what
    // the generator chose.
    if (in.isObject()) {
        if (const JsonValue* filter = in.Find("filterMode"); filter && filter->isInt())
            made->filterMode = static_cast<FilterMode>(filter->asInt());
        if (const JsonValue* wrap = in.Find("wrapMode"); wrap && wrap->isInt())
            made->wrapMode = static_cast<TextureWrapMode>(wrap->asInt());
    }
    out = made;
    return true;
}

JsonValue FieldCodec<std::shared_ptr<Texture>>::Write(const std::shared_ptr<Texture>& value) {
    return value ? JsonValue(value->name) : JsonValue(nullptr);
}
