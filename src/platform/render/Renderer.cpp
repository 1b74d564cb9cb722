/*
 * Keeps the list of enabled renderers that culling and the shadow pass walk, and manages who owns
 * each material. OnEnable and the two removal hooks hold the list sorted by sequence number. The
 * ownership flags run beside sharedMaterials: a slot that is not owned is copied the first time
 * materials() or material() is called.
 */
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

// The list is kept in creation order (sequence numbers are unique), so a renderer is found by halving:
// brake lights and nitro flames come and go all race long among thousands of renderers.
bool BySequence(const Renderer* a, const Renderer* b) { return a->sequence() < b->sequence(); }

void Unlist(Renderer* renderer) {
    auto& list = Registry();
    auto at = std::lower_bound(list.begin(), list.end(), renderer, BySequence);
    // The search gives the place where the renderer would be, so a neighbour may stand there. The
    // check makes removing an unlisted one, as when OnDestroy follows OnDisable, do nothing.
    if (at != list.end() && *at == renderer) list.erase(at);
}

}  // namespace

const std::vector<Renderer*>& Renderer::all() { return Registry(); }

void Renderer::OnEnable() {
    auto& list = Registry();
    auto at = std::lower_bound(list.begin(), list.end(), this, BySequence);
    if (at != list.end() && *at == this) return;
    // Put back in its old place: with 3, 7 and 9 listed, renderer 5 goes between 3 and 7.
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
    // The new material counts as shared, so the next material() call copies it.
    if (!ownsMaterial_.empty()) ownsMaterial_.front() = false;
}

std::shared_ptr<Material> Renderer::material() {
    if (sharedMaterials.empty()) sharedMaterials.push_back(std::make_shared<Material>());
    // Goes through materials(), so the other slots get their own copies as well.
    return materials().front();
}

void Renderer::SetMaterial(std::shared_ptr<Material> value) {
    SetSharedMaterial(std::move(value));
    // Resized first, since front() needs at least one flag.
    ownsMaterial_.resize(sharedMaterials.size(), false);
    ownsMaterial_.front() = true;
}

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
    // sharedMaterials is public and may have changed length; slots added since then start as not
    // owned.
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
    // The caller's materials are taken as this renderer's own, so materials() returns them without
    // copying.
    ownsMaterial_.assign(sharedMaterials.size(), true);
}
