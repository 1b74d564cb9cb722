/*
 * Holds the shared journal, the two counting update callbacks and the reflection tables of the
 * test components. Scene files can name these types once RegisterTestBehaviours has run.
 */
#include "support/TestBehaviours.h"

#include "platform/core/Time.h"
#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(Recorder)
PITLANE_DEFINE_TYPE(EarlyRecorder)
PITLANE_DEFINE_TYPE(Linker)

std::vector<std::string>& Recorder::journal() {
    // Built on first use and shared by Recorder and EarlyRecorder, so lines from several
    // components land in one sequence. Entries stay until a caller clears them.
    static std::vector<std::string> journal;
    return journal;
}

void Recorder::FixedUpdate() {
    ++fixedCount;
    // Kept so a test can check which delta the fixed step saw.
    lastFixedDelta = Time::deltaTime;
    Note("FixedUpdate");
}

void Recorder::Update() {
    ++updateCount;
    Note("Update");
}

void Recorder::Reflect(TypeBuilder<Recorder>& type) {
    type.Field("label", &Recorder::label).Method("Ping", &Recorder::Ping);
}

void EarlyRecorder::Reflect(TypeBuilder<EarlyRecorder>& type) { type.ExecutionOrder(-100); }

void Linker::Reflect(TypeBuilder<Linker>& type) {
    type.Field("target", &Linker::target)
        .Field("anchor", &Linker::anchor)
        .Field("peer", &Linker::peer)
        .Field("targets", &Linker::targets)
        .Field("numbers", &Linker::numbers)
        .Field("count", &Linker::count)
        .Field("ratio", &Linker::ratio)
        .Field("title", &Linker::title);
}

void RegisterTestBehaviours() {
    RegisterType<Recorder>();
    RegisterType<EarlyRecorder>();
    RegisterType<Linker>();
}
