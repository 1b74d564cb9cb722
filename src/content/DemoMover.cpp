/*
 * Slides an object along a straight line and logs its position. Start settles the direction once,
 * logs it and starts the reporting routine; Update then moves the object in world space each
 * frame.
 */
#include "content/DemoMover.h"

#include "platform/core/Log.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Random.h"
#include "platform/core/TextFormat.h"
#include "platform/core/Time.h"
#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(DemoMover)

void DemoMover::Reflect(TypeBuilder<DemoMover>& type) {
    type.Field("speed", &DemoMover::speed)
        .Field("direction", &DemoMover::direction)
        .Field("randomHeading", &DemoMover::randomHeading)
        .Method("ReportEachSecond", &DemoMover::ReportEachSecond);
}

void DemoMover::Start() {
    if (randomHeading) direction = Quaternion::Euler(0, Random::Range(0.0f, 360.0f), 0) * Vector3::forward;
    // Unit length makes speed a true figure in metres per second: a direction of (0, 0, 3) would
    // otherwise move the object three times as fast.
    direction = direction.normalized();
    Log::Info(TextFormat::Format("Demo: {0} starts heading ({1:0.00}, {2:0.00}, {3:0.00}) at {4} m/s",
                                 gameObject()->name, direction.x, direction.y, direction.z, speed));
    StartRoutine("ReportEachSecond");
}

void DemoMover::Update() { transform()->Translate(direction * (speed * Time::deltaTime), Space::World); }

Routine DemoMover::ReportEachSecond() {
    while (true) {
        // Waits before it reports, so the first line comes after one second rather than at the
        // start.
        co_await Wait::Seconds(1);
        ++seconds_;
        Vector3 at = transform()->position();
        Log::Info(TextFormat::Format("Demo: {0} s, {1} at ({2:0.00}, {3:0.00}, {4:0.00})", seconds_, gameObject()->name,
                                     at.x, at.y, at.z));
    }
}
