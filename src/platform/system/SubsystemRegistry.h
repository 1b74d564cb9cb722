#pragma once

#include <functional>
#include <string>

// The backends (physics, rendering, audio, input, window, UI) join the frame loop here, below the loop
// itself: boot after the settings are read, input first in the frame, fixedStep after each fixed step's
// FixedUpdate, render after LateUpdate, shutdown after the world is cleared. Any hook may be empty.
class SubsystemRegistry {
public:
    using Hook = std::function<void()>;
    struct Subsystem {
        std::string name;
        Hook boot, input, fixedStep, render, shutdown;
    };

    // Registering a name again replaces the earlier one; the others keep their order.
    static void Add(Subsystem subsystem);
    // One hook of every subsystem, in registration order.
    static void RunHooks(Hook Subsystem::*which);
};
