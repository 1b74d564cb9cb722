#include "platform/render/Renderer.h"

#include <algorithm>

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(Renderer)

void Renderer::Reflect(TypeBuilder<Renderer>& type) {
    type.Field("sharedMaterials", &Renderer::sharedMaterials)
        .Field("shadowCastingMode", &Renderer::shadowCastingMode)
        .Field("receiveShadows", &Renderer::receiveShadows)
        .Field("sortingOrder", &Renderer::sortingOrder);
}

namespace {

std::vector<Renderer*>& Registry() {
    static std::vector<Renderer*> renderers;
    return renderers;
}

void Unlist(Renderer* renderer) {
    auto& list = Registry();
    list.erase(std::remove(list.begin(), list.end(), renderer), list.end());
}

}  // namespace

const std::vector<Renderer*>& Renderer::all() { return Registry(); }

void Renderer::OnEnable() {
    auto& list = Registry();
    if (std::find(list.begin(), list.end(), this) != list.end()) return;
    auto at = std::upper_bound(list.begin(), list.end(), this,
                               [](const Renderer* a, const Renderer* b) { return a->sequence() < b->sequence(); });
    list.insert(at, this);
}

void Renderer::OnDisable() { Unlist(this); }

void Renderer::OnDestroy() { Unlist(this); }

std::shared_ptr<Material> Renderer::sharedMaterial() const {
    return sharedMaterials.empty() ? nullptr : sharedMaterials.front();
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> value) {
    if (sharedMaterials.empty())
        sharedMaterials.push_back(std::move(value));
    else
        sharedMaterials.front() = std::move(value);
    if (!ownsMaterial_.empty()) ownsMaterial_.front() = false;
}

std::shared_ptr<Material> Renderer::material() {
    if (sharedMaterials.empty()) sharedMaterials.push_back(std::make_shared<Material>());
    return materials().front();
}

void Renderer::SetMaterial(std::shared_ptr<Material> value) {
    SetSharedMaterial(std::move(value));
    ownsMaterial_.resize(sharedMaterials.size(), false);
    ownsMaterial_.front() = true;
}

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
    ownsMaterial_.resize(sharedMaterials.size(), false);
    for (size_t i = 0; i < sharedMaterials.size(); ++i) {
        if (ownsMaterial_[i] || !sharedMaterials[i]) continue;
        auto copy = std::make_shared<Material>(*sharedMaterials[i]);
        copy->name = sharedMaterials[i]->name + " (Instance)";
        sharedMaterials[i] = std::move(copy);
        ownsMaterial_[i] = true;
    }
    return sharedMaterials;
}

void Renderer::SetMaterials(std::vector<std::shared_ptr<Material>> list) {
    sharedMaterials = std::move(list);
    ownsMaterial_.assign(sharedMaterials.size(), true);
}
