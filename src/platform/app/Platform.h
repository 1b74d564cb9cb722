#pragma once

// Makes the engine's own component types known to scene files and joins
// its backends (physics, rendering, audio, input) to the frame. Called once
// at program start, before Engine::Boot.
void RegisterPlatform();
