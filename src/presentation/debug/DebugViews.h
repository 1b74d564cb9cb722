#pragma once

#include <string>

#include "platform/scene/Behaviour.h"

// The game's debug views, drawn over the world with the engine's debug lines: "ai" shows each AI
// driver's sensor rays (red where they see something, green where clear), its route target and the
// point it steers for; "route" shows the route's nodes and the line through them, and the brake zones.
// The engine's own "physics" view adds wheel rays, contacts and collider outlines. Which views are on
// comes from the debugDraw setting; in debug builds F3 switches them all on and off.
class DebugViews final : public Behaviour {
    PITLANE_OBJECT(DebugViews, Behaviour)
public:
    // Every view there is, as the debugDraw setting names them.
    static constexpr const char* kAllViews = "physics,ai,route";

    // Puts one on its own object that outlives scene changes, when frames are drawn and there is
    // something it could show (a view switched on, or the key of a debug build).
    static void Install();

    void LateUpdate() override;

private:
    void AddAiLines() const;
    void AddRouteLines() const;

    std::string switchedOff_;  // the views the key last switched off, to bring back
};
