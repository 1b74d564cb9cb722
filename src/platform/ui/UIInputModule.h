#pragma once

// Feeds the event system from the devices once per frame: the mouse (when
// it moves or its left button changes), every finger, the arrows, the
// d-pad and the left stick (repeating while held), Enter or the pad's A to
// submit, Escape or the pad's B to cancel.
class UIInputModule {
public:
    static void Process();
    // Forgets what was held; the devices' present state becomes the start.
    static void Reset();

    static inline float repeatDelay = 0.5f;  // seconds before a held direction repeats
    static inline float repeatRate = 0.1f;   // seconds between repeats
};
