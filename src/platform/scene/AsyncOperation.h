#pragma once

#include <string>
#include <vector>

#include "platform/scene/Ref.h"

class GameObject;

// A scene load in progress. The scene is read and built first (progress
// 0.9), then switched to once allowSceneActivation is true (progress 1).
class AsyncOperation {
public:
    bool allowSceneActivation = true;

    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    // Set when the scene could not be loaded; the operation is then done.
    bool failed() const { return failed_; }
    const std::string& sceneName() const { return scene_; }

private:
    friend class SceneManager;
    std::string scene_;
    float progress_ = 0;
    bool done_ = false;
    bool failed_ = false;
    bool staged_ = false;
    int stagedFrame_ = 0;
    std::vector<Ref<GameObject>> roots_;
};
