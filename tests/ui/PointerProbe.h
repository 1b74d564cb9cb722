/*
 * Records the pointer callbacks one object receives, so a test can compare their exact order as
 * strings. Every event handler passes its short name to Note, which puts the object's name in
 * front. The list belongs to the single probe, so it does not show the order of events between two
 * objects.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/ui/IDragHandler.h"
#include "platform/ui/IPointerClickHandler.h"
#include "platform/ui/IPointerDownHandler.h"
#include "platform/ui/IPointerEnterHandler.h"
#include "platform/ui/IPointerExitHandler.h"
#include "platform/ui/IPointerUpHandler.h"

// Hears every pointer event and writes "<object>.<Event>" into `events`.
class PointerProbe : public Behaviour,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IDragHandler {
    PITLANE_OBJECT(PointerProbe, Behaviour)
public:
    std::vector<std::string> events;
    // Grows together with the Down entries: the nth id belongs to the nth Down in events.
    std::vector<int> pointerIds;  // of the down events
    // Handed back by useDragThreshold, so a test can change the answer for one probe.
    bool wantsThreshold = true;

    void OnPointerEnter(PointerEventData&) override { Note("Enter"); }
    void OnPointerExit(PointerEventData&) override { Note("Exit"); }
    void OnPointerDown(PointerEventData& event) override {
        Note("Down");
        pointerIds.push_back(event.pointerId);
    }
    void OnPointerUp(PointerEventData&) override { Note("Up"); }
    void OnPointerClick(PointerEventData&) override { Note("Click"); }
    void OnBeginDrag(PointerEventData&) override { Note("BeginDrag"); }
    void OnDrag(PointerEventData&) override { Note("Drag"); }
    void OnEndDrag(PointerEventData&) override { Note("EndDrag"); }
    bool useDragThreshold() const override { return wantsThreshold; }

private:
    void Note(const std::string& what) { events.push_back(gameObject()->name + "." + what); }
};
