/*
 * Flattens the enabled root canvases into ordered lists of graphics whose rect, alpha and clip are
 * already resolved. Collect sorts the canvases and lets Visit walk each one; BuildFrame then has
 * every collected graphic fill its canvas's draw list. RenderFrame keeps the result in a static
 * that lastFrame exposes, and submits it. The entries hold plain graphic pointers, so they are
 * meant for use right after collecting, while the objects still live.
 */
#include "platform/ui/CanvasRenderer.h"

#include <algorithm>

#include "platform/render/UIRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"

namespace {

// What a branch inherits from above. Visit takes it by value, so a change made for one object
// reaches its children but not its siblings.
struct Walk {
    float alpha = 1;
    bool blocksRaycasts = true;
    Vector2 clipMin{-1e9f, -1e9f};
    Vector2 clipMax{1e9f, 1e9f};
};

void Visit(const GameObject& object, const RectTransform::Layout& outer, Walk walk, bool root,
           std::vector<CanvasRenderer::Entry>& out) {
    if (!object.activeInHierarchy() || object.isDestroying()) return;
    // The root's own canvas is exempt because Collect has already checked it.
    if (!root)
        if (const Canvas* nested = object.GetComponent<Canvas>(); nested && !nested->enabled()) return;
    RectTransform::Layout layout = RectTransform::Child(object, outer);
    if (const CanvasGroup* group = object.GetComponent<CanvasGroup>(); group && group->enabled()) {
        // A group that ignores its parents restarts the product: under a parent at 0.5, a group at
        // 0.8 gives 0.8 instead of 0.4.
        walk.alpha = group->ignoreParentGroups ? group->alpha : walk.alpha * group->alpha;
        walk.blocksRaycasts =
            group->ignoreParentGroups ? group->blocksRaycasts : walk.blocksRaycasts && group->blocksRaycasts;
    }
    Rect screen = layout.screenRect();
    for (const auto& component : object.components()) {
        auto* graphic = dynamic_cast<Graphic*>(component.get());
        // Skips this one graphic only; the object's children are still visited below.
        if (!graphic || !graphic->isActiveAndEnabled()) continue;
        CanvasRenderer::Entry entry;
        entry.graphic = graphic;
        entry.args.rect = screen;
        entry.args.pixelsPerUnit = layout.scale.y;
        entry.args.alpha = walk.alpha;
        entry.args.clipMin = walk.clipMin;
        entry.args.clipMax = walk.clipMax;
        entry.blocksRaycasts = walk.blocksRaycasts;
        out.push_back(entry);
    }
    // Applied after the object's own graphics are stored, so a mask clips its children but not
    // itself. Nested masks intersect: x spans of 0 to 100 and 50 to 200 leave 50 to 100.
    if (const RectMask2D* mask = object.GetComponent<RectMask2D>(); mask && mask->enabled()) {
        walk.clipMin = Vector2::Max(walk.clipMin, screen.position());
        walk.clipMax = Vector2::Min(walk.clipMax, Vector2(screen.xMax(), screen.yMax()));
    }
    for (size_t i = 0; i < object.childObjectCount(); ++i) Visit(*object.childObject(i), layout, walk, false, out);
}

std::vector<UIDrawList>& LastFrame() {
    static std::vector<UIDrawList> frame;
    return frame;
}

void Submit(const std::vector<UIDrawList>& lists) {
    for (const UIDrawList& list : lists) UIRenderer::Submit(list);
}

}  // namespace

std::vector<CanvasRenderer::Batch> CanvasRenderer::Collect() {
    std::vector<Canvas*> canvases;
    for (Canvas* canvas : Object::FindObjectsOfType<Canvas>())
        if (canvas->enabled() && canvas->isRootCanvas()) canvases.push_back(canvas);
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    std::vector<Batch> batches;
    for (Canvas* canvas : canvases) {
        Batch batch;
        batch.canvas = canvas;
        Visit(*canvas->gameObject(), {}, {}, true, batch.graphics);
        batches.push_back(std::move(batch));
    }
    return batches;
}

std::vector<UIDrawList> CanvasRenderer::BuildFrame() {
    std::vector<UIDrawList> lists;
    for (const Batch& batch : Collect()) {
        UIDrawList list;
        for (const Entry& entry : batch.graphics) entry.graphic->Populate(entry.args, list);
        lists.push_back(std::move(list));
    }
    return lists;
}

void CanvasRenderer::RenderFrame() {
    // Replaces the stored lists, so a reference taken from lastFrame shows the new frame from here
    // on.
    LastFrame() = BuildFrame();
    Submit(LastFrame());
}

const std::vector<UIDrawList>& CanvasRenderer::lastFrame() { return LastFrame(); }
