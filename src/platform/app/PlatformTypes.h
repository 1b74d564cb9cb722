#pragma once

// Makes the engine's own component types known to scene files.
void RegisterPlatformTypes();
