/*
 * Holds the shader and property values a draw uses, derives its queue, blending and depth writes
 * from them, and converts materials to and from JSON. Values live in maps by property name, except
 * that "_Color" and "_MainTex" lead to plain members, so each has a single home. The codec at the
 * end turns a string into a shared material through Load and an object into a material of its own;
 * both paths fill it with ReadJson.
 */
#include "platform/render/Material.h"

#include <algorithm>
#include <map>

#include "platform/core/Log.h"
#include "platform/scene/Assets.h"

// A null shader is replaced by Standard here because the other methods use the pointer without
// checking it.
Material::Material(const Shader* shaderToUse) : shader(shaderToUse ? shaderToUse : Shader::Find("Standard")) {}

Material::Material(std::string_view shaderName) : Material(Shader::Find(shaderName)) {
    // The delegated constructor has already replaced an unknown shader silently, so the name is
    // looked up again just to report it.
    if (!Shader::Find(shaderName))
        Log::Warning("Material: no shader named '" + std::string(shaderName) + "', using Standard");
}

// A lit shader that is opaque by itself becomes transparent when the "_Mode" float is 2 or more;
// unset, it reads as 0 and the shader's own queue stands. Shaders that already blend are not
// affected. blendMode tests the same condition, and the two have to change together, or a blended
// material would be sorted among the opaque ones.
int Material::DefaultQueue() const {
    if (shader->family() == ShaderFamily::Lit && shader->blend() == BlendMode::Opaque && GetFloat("_Mode") >= 2)
        return RenderQueue::Transparent;
    return shader->renderQueue();
}

BlendMode Material::blendMode() const {
    if (shader->family() == ShaderFamily::Lit && shader->blend() == BlendMode::Opaque && GetFloat("_Mode") >= 2)
        return BlendMode::Alpha;
    return shader->blend();
}

// A blended surface does not write depth even if its shader asks for it, since it would hide what
// is drawn behind it later.
bool Material::zWrite() const { return blendMode() == BlendMode::Opaque && shader->zWrite(); }

namespace {

// Exactly, not within the small tolerance colours and vectors compare with: the draw must be the same.
bool Same(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
bool Same(const Vector4& a, const Vector4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
bool Same(const Vector2& a, const Vector2& b) { return a.x == b.x && a.y == b.y; }
bool Same(float a, float b) { return a == b; }
// Textures match by identity: two separate textures with the same pixels count as different.
bool Same(const std::shared_ptr<Texture>& a, const std::shared_ptr<Texture>& b) { return a == b; }

template <typename Map>
bool SameMaps(const Map& a, const Map& b) {
    // The sizes are compared first because std::equal reads as many entries from b as a has.
    // Entries are compared in step, so equal maps must iterate in the same order.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
               return x.first == y.first && Same(x.second, y.second);
           });
}

}  // namespace

bool Material::DrawsLike(const Material& other) const {
    return shader == other.shader && Same(color, other.color) && mainTexture == other.mainTexture &&
           Same(mainTextureScale, other.mainTextureScale) && Same(mainTextureOffset, other.mainTextureOffset) &&
           renderQueue_ == other.renderQueue_ && SameMaps(floats_, other.floats_) && SameMaps(colors_, other.colors_) &&
           SameMaps(vectors_, other.vectors_) && SameMaps(textures_, other.textures_) && keywords_ == other.keywords_;
}

void Material::SetFloat(std::string_view property, float value) {
    auto it = floats_.find(property);
    // Looking up first means a string for the key is built only when the property is new.
    if (it != floats_.end())
        it->second = value;
    else
        floats_.emplace(std::string(property), value);
}

// A value that was set wins; otherwise a few properties have defaults of their own and the rest
// read as 0.
float Material::GetFloat(std::string_view property) const {
    if (auto it = floats_.find(property); it != floats_.end()) return it->second;
    if (property == "_Glossiness") return 0.5f;
    if (property == "_SunSize") return 0.04f;
    if (property == "_Exposure" || property == "_ReflectionStrength") return 1.0f;
    return 0.0f;
}

void Material::SetColor(std::string_view property, const Color& value) {
    // Kept out of the map, so a value set by name and one assigned to the member cannot disagree.
    if (property == "_Color") {
        color = value;
        return;
    }
    auto it = colors_.find(property);
    if (it != colors_.end())
        it->second = value;
    else
        colors_.emplace(std::string(property), value);
}

Color Material::GetColor(std::string_view property) const {
    if (property == "_Color") return color;
    if (auto it = colors_.find(property); it != colors_.end()) return it->second;
    if (property == "_SkyTint") return Color(0.36f, 0.56f, 0.86f);
    if (property == "_HorizonColor") return Color(0.78f, 0.86f, 0.94f);
    if (property == "_GroundColor") return Color(0.37f, 0.35f, 0.33f);
    return Color::black;
}

void Material::SetVector(std::string_view property, const Vector4& value) {
    auto it = vectors_.find(property);
    if (it != vectors_.end())
        it->second = value;
    else
        vectors_.emplace(std::string(property), value);
}

Vector4 Material::GetVector(std::string_view property) const {
    if (auto it = vectors_.find(property); it != vectors_.end()) return it->second;
    return Vector4::zero;
}

// A null texture is stored like any other. GetTexture then returns null just as for a property
// never set, but HasProperty reports the property as present.
void Material::SetTexture(std::string_view property, std::shared_ptr<Texture> texture) {
    if (property == "_MainTex") {
        mainTexture = std::move(texture);
        return;
    }
    auto it = textures_.find(property);
    if (it != textures_.end())
        it->second = std::move(texture);
    else
        textures_.emplace(std::string(property), std::move(texture));
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view property) const {
    if (property == "_MainTex") return mainTexture;
    if (auto it = textures_.find(property); it != textures_.end()) return it->second;
    return nullptr;
}

// True also for a property that was set on this material but that its shader does not declare.
bool Material::HasProperty(std::string_view property) const {
    return shader->HasProperty(property) || floats_.count(property) || colors_.count(property) ||
           vectors_.count(property) || textures_.count(property);
}

// Members are applied as they are met, so a failure leaves the material half filled; both callers
// drop it in that case. Unknown members are errors, which brings misspelt names to light.
bool Material::ReadJson(Material& material, const JsonValue& json, ReadContext& context) {
    if (!json.isObject()) return context.Fail("expected a material object");
    for (const auto& [key, value] : json.members()) {
        ReadContext::Scope scope(context, key);
        if (key == "name") {
            if (!FieldCodec<std::string>::Read(material.name, value, context)) return false;
        } else if (key == "shader") {
            if (!value.isString()) return context.Fail("expected a shader name");
            const Shader* found = Shader::Find(value.asString());
            if (!found) return context.Fail("no shader named '" + value.asString() + "'");
            material.shader = found;
        } else if (key == "color") {
            if (!FieldCodec<Color>::Read(material.color, value, context)) return false;
        } else if (key == "mainTexture") {
            if (!FieldCodec<std::shared_ptr<Texture>>::Read(material.mainTexture, value, context)) return false;
        } else if (key == "mainTextureScale") {
            if (!FieldCodec<Vector2>::Read(material.mainTextureScale, value, context)) return false;
        } else if (key == "mainTextureOffset") {
            if (!FieldCodec<Vector2>::Read(material.mainTextureOffset, value, context)) return false;
        } else if (key == "renderQueue") {
            if (!FieldCodec<int>::Read(material.renderQueue_, value, context)) return false;
        } else if (key == "floats" || key == "colors" || key == "textures") {
            if (!value.isObject()) return context.Fail("expected an object of property values");
            for (const auto& [property, item] : value.members()) {
                ReadContext::Scope inner(context, property);
                if (key == "floats") {
                    float number = 0;
                    if (!FieldCodec<float>::Read(number, item, context)) return false;
                    material.SetFloat(property, number);
                } else if (key == "colors") {
                    Color c;
                    if (!FieldCodec<Color>::Read(c, item, context)) return false;
                    // Going through the setter sends "_Color" to the same member as the top-level
                    // "color", so the one read later wins. SetTexture does the same for
                    // "_MainTex".
                    material.SetColor(property, c);
                } else {
                    std::shared_ptr<Texture> texture;
                    if (!FieldCodec<std::shared_ptr<Texture>>::Read(texture, item, context)) return false;
                    material.SetTexture(property, std::move(texture));
                }
            }
        } else if (key == "keywords") {
            std::vector<std::string> words;
            if (!FieldCodec<std::vector<std::string>>::Read(words, value, context)) return false;
            for (const std::string& word : words) material.EnableKeyword(word);
        } else {
            return context.Fail("unknown material member '" + key + "'");
        }
    }
    return true;
}

// Returns one shared object per name, so a change made through one holder is seen by the others.
// Failures are not remembered: the next call tries the file again and logs again.
std::shared_ptr<Material> Material::Load(const std::string& requested) {
    static std::map<std::string, std::shared_ptr<Material>> loaded;
    // The prefix is 10 characters long and is dropped, so "materials/Road" and "Road" share one
    // cache entry.
    std::string name = requested.rfind("materials/", 0) == 0 ? requested.substr(10) : requested;
    if (auto it = loaded.find(name); it != loaded.end()) return it->second;
    if (!Assets::IsSafeName(name)) {
        Log::Error("Material: '" + name + "' is not a name inside the materials folder");
        return nullptr;
    }
    std::string path = Assets::Path("materials/" + name + ".material.json");
    auto text = Assets::ReadText(path);
    if (!text) {
        Log::Error("Material: cannot read " + path);
        return nullptr;
    }
    auto parsed = JsonValue::Parse(*text);
    if (!parsed.ok) {
        Log::Error(path + ": " + parsed.error);
        return nullptr;
    }
    auto material = std::make_shared<Material>();
    // Set before reading, so a "name" in the file replaces it; the cache still goes by the
    // requested name.
    material->name = name;
    ReadContext context(path);
    if (!ReadJson(*material, parsed.value, context)) {
        Log::Error(context.error());
        return nullptr;
    }
    // Reached only after a complete read, so the cache never holds a half-filled material.
    loaded[name] = material;
    return material;
}

// Accepts null for no material, a string for a shared one loaded by name, or an object for one
// defined in place. The output is cleared first, so it is null after a failure.
bool FieldCodec<std::shared_ptr<Material>>::Read(std::shared_ptr<Material>& out, const JsonValue& in,
                                                 ReadContext& context) {
    out.reset();
    if (in.isNull()) return true;
    if (in.isString()) {
        out = Material::Load(in.asString());
        if (!out) return context.Fail("cannot load material '" + in.asString() + "'");
        return true;
    }
    // Each inline object makes a new material that is not put in Load's cache, so changing it
    // affects no other user.
    auto material = std::make_shared<Material>();
    if (!Material::ReadJson(*material, in, context)) return false;
    out = std::move(material);
    return true;
}

JsonValue FieldCodec<std::shared_ptr<Material>>::Write(const std::shared_ptr<Material>& value) {
    // Written as JSON null, which Read accepts as no material.
    if (!value) return nullptr;
    JsonValue object = JsonValue::MakeObject();
    if (!value->name.empty()) object.Set("name", value->name);
    object.Set("shader", value->shader->name());
    object.Set("color", FieldCodec<Color>::Write(value->color));
    return object;
}
