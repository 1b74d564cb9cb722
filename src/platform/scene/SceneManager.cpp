/*
 * Stores load requests and carries them out in ProcessRequests, one step per call. A plain load
 * goes first and is read and switched in together; an async load is read in one call and switched
 * in by a later one. Both finish in Activate, which replaces the active scene and its entry in the
 * name table. Files are read before Activate runs, so a bad file leaves the current scene in
 * place.
 */
#include "platform/scene/SceneManager.h"

#include <deque>
#include <map>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/scene/Assets.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/ProjectSettings.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/World.h"

namespace {

// An empty pendingLoad means that no plain load is waiting. Async operations are served in order
// from the front.
struct State {
    std::map<int, std::string> names;
    std::string pendingLoad;
    std::deque<std::shared_ptr<AsyncOperation>> async;
};

State& Current() {
    static State state;
    return state;
}

const std::string& NoName() {
    static const std::string none;
    return none;
}

bool CheckListed(std::string_view name) {
    // Only the project's own scenes are loaded, and only from its scenes folder.
    if (Assets::IsSafeName(name) && ProjectSettings::SceneIndex(name) >= 0) return true;
    Log::Error("Scene '" + std::string(name) + "' couldn't be loaded because it is not in the project's scene list");
    return false;
}

}  // namespace

std::string SceneManager::ScenePath(std::string_view name) {
    return Assets::Path("scenes/" + std::string(name) + ".scene.json");
}

// The reference points into the name table or to a static string. For a loaded scene it holds
// until that scene is replaced or Reset runs, so copy it to keep it longer.
const std::string& SceneManager::NameOf(int handle) {
    if (handle == World::kDontDestroyOnLoad) {
        static const std::string ddol = "DontDestroyOnLoad";
        return ddol;
    }
    auto it = Current().names.find(handle);
    return it == Current().names.end() ? NoName() : it->second;
}

// One slot only: a second call before the next ProcessRequests replaces the first. The name is
// checked when the load is carried out.
void SceneManager::LoadScene(std::string_view name) { Current().pendingLoad = std::string(name); }

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
    auto operation = std::make_shared<AsyncOperation>();
    operation->scene_ = std::string(name);
    Current().async.push_back(operation);
    return operation;
}

Scene SceneManager::GetActiveScene() { return Scene(World::Get().activeScene()); }

int SceneManager::sceneCountInBuildSettings() { return static_cast<int>(ProjectSettings::scenes().size()); }

bool SceneManager::HasPendingLoad() { return !Current().pendingLoad.empty() || !Current().async.empty(); }

bool SceneManager::Activate(const std::string& name, const std::vector<GameObject*>& roots) {
    World& world = World::Get();
    world.DestroyScene(world.activeScene());
    Current().names.erase(world.activeScene());
    int handle = world.NewSceneHandle();
    Current().names[handle] = name;
    // Made active before the objects are placed, because placing wakes them and code that then
    // asks for the active scene should get the new one.
    world.SetActiveScene(handle);
    world.PlaceInScene(roots, handle);
    return true;
}

bool SceneManager::LoadSceneNow(std::string_view name) {
    if (!CheckListed(name)) return false;
    std::vector<GameObject*> roots;
    std::string error;
    if (!SceneFile::Build(ScenePath(name), roots, error)) {
        Log::Error(error);
        return false;
    }
    return Activate(std::string(name), roots);
}

void SceneManager::ProcessRequests() {
    State& state = Current();
    if (!state.pendingLoad.empty()) {
        std::string name = std::move(state.pendingLoad);
        // Emptied before loading, so a LoadScene call made while the new objects wake up is kept
        // for the next round.
        state.pendingLoad.clear();
        LoadSceneNow(name);
        return;
    }
    if (state.async.empty()) return;
    std::shared_ptr<AsyncOperation> operation = state.async.front();
    if (!operation->staged_) {
        std::vector<GameObject*> roots;
        std::string error;
        bool ok = CheckListed(operation->scene_);
        if (ok && !SceneFile::Build(ScenePath(operation->scene_), roots, error)) {
            Log::Error(error);
            ok = false;
        }
        if (!ok) {
            // A failed operation is also marked done, so code waiting for done is released.
            operation->failed_ = operation->done_ = true;
            state.async.pop_front();
            return;
        }
        // Kept as weak references because frames may pass before the switch; roots destroyed
        // meanwhile are skipped then.
        for (GameObject* root : roots) operation->roots_.emplace_back(root);
        operation->staged_ = true;
        operation->stagedFrame_ = Time::frameCount;
        operation->progress_ = 0.9f;
        return;
    }
    // The switch comes a frame after the read at the earliest, so the
    // loading screen always sees the 0.9 stage.
    if (!operation->allowSceneActivation || Time::frameCount <= operation->stagedFrame_) return;
    std::vector<GameObject*> roots;
    for (const Ref<GameObject>& root : operation->roots_)
        if (root) roots.push_back(root);
    operation->roots_.clear();
    Activate(operation->scene_, roots);
    operation->progress_ = 1;
    operation->done_ = true;
    state.async.pop_front();
}

void SceneManager::Reset() {
    State& state = Current();
    // Staged roots belong to no scene yet, so they are destroyed here before the queue is dropped.
    for (auto& operation : state.async)
        for (const Ref<GameObject>& root : operation->roots_)
            if (root) World::Get().DestroyImmediate(root);
    state = State{};
}

bool Scene::IsValid() const { return handle_ >= World::kDontDestroyOnLoad && handle_ != World::kTemplates; }

// Activate keeps one ordinary scene at a time, so only that one and the DontDestroyOnLoad scene
// count as loaded.
bool Scene::isLoaded() const {
    return IsValid() && (handle_ == World::kDontDestroyOnLoad || handle_ == World::Get().activeScene());
}

const std::string& Scene::name() const { return SceneManager::NameOf(handle_); }

int Scene::buildIndex() const { return ProjectSettings::SceneIndex(name()); }

std::vector<GameObject*> Scene::GetRootGameObjects() const { return World::Get().Roots(handle_); }
