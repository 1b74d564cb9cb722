#pragma once

#include <cstdint>

// What a drawing backend keeps for one mesh or texture (buffers, texture names). The asset owns it, so GPU
// memory goes when the asset goes; a backend that has already shut down leaves nothing to free.
class GpuResource {
public:
    virtual ~GpuResource() = default;
    // The asset's version the resource was last filled from.
    uint64_t uploadedVersion = 0;
};
