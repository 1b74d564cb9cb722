#pragma once

// Shared by an object and every Ref to it; cleared when the object dies.
struct ObjectHandle {
    bool alive = true;
};
