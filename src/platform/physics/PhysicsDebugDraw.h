#pragma once

// The physics' own debug view ("physics" in the debugDraw setting): every wheel's suspension ray to
// where it meets the ground, the contact points of the last step, and the outlines of the colliders
// around the main camera. It is drawn from the world's state once a drawn frame, so it costs the
// steps nothing.
class PhysicsDebugDraw {
public:
    // Joins the frame's debug lines (while a physics world exists), and leaves them.
    static void Install();
    static void Uninstall();

    // The view's lines for this frame.
    static void AddLines();
};
