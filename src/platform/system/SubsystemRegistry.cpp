/*
 * Keeps the backends in one ordered list: adding a known name swaps that entry in place, and a run
 * calls the chosen hook of each entry that has one.
 */
#include "platform/system/SubsystemRegistry.h"

#include <vector>

namespace {

// Built on first use, so a registration during static initialisation finds it ready.
std::vector<SubsystemRegistry::Subsystem>& Subsystems() {
    static std::vector<SubsystemRegistry::Subsystem> subsystems;
    return subsystems;
}

}  // namespace

void SubsystemRegistry::Add(Subsystem subsystem) {
    for (Subsystem& existing : Subsystems())
        if (existing.name == subsystem.name) {
            existing = std::move(subsystem);
            return;
        }
    Subsystems().push_back(std::move(subsystem));
}

void SubsystemRegistry::RunHooks(Hook Subsystem::*which) {
    for (const Subsystem& subsystem : Subsystems())
        if (subsystem.*which) (subsystem.*which)();
}
