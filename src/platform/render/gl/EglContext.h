#pragma once

#include <memory>
#include <string>

// An OpenGL 3.3 core context with no window and no display server (Mesa's surfaceless platform): the
// renderer then draws only into its own framebuffers. Current on the calling thread while it lives.
class EglContext {
public:
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    // Null, with the reason in `error`, when the platform or a core context is not available.
    static std::unique_ptr<EglContext> CreateSurfaceless(std::string& error);

private:
    EglContext() = default;
    void* display_ = nullptr;
    void* context_ = nullptr;
};
