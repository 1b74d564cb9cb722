#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/scene/AsyncOperation.h"
#include "platform/scene/Scene.h"

// Loads scenes from assets/scenes/<name>.scene.json. Loads take effect at
// the end of the frame; objects marked DontDestroyOnLoad survive them.
class SceneManager {
public:
    static void LoadScene(std::string_view name);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
    static Scene GetActiveScene();
    static int sceneCountInBuildSettings();

    // Engine side: loads now (start-up and tests). False, with the error
    // logged, when the scene cannot be loaded; the current scene then stays.
    static bool LoadSceneNow(std::string_view name);
    // End of frame: carries out the requested loads.
    static void ProcessRequests();
    // Drops pending loads and scene names (with World::Clear).
    static void Reset();

    static std::string ScenePath(std::string_view name);
    static const std::string& NameOf(int handle);
    static bool HasPendingLoad();

private:
    static bool Activate(const std::string& name, const std::vector<GameObject*>& roots);
};
