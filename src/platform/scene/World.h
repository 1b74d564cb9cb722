#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflect/TypeInfo.h"
#include "platform/scene/Routine.h"

class Object;
class GameObject;
class Component;
class Behaviour;
class Transform;

// The engine's registry of every live object, and the walks of the frame
// over them. Game code never talks to it; it uses GameObject, Object and
// SceneManager, which are written on top of it.
class World {
public:
    // Scene handles with a fixed meaning; loaded scenes get handles above these.
    static constexpr int kLimbo = 0;  // being built: not live, no callbacks
    static constexpr int kDontDestroyOnLoad = 1;
    static constexpr int kTemplates = 2;  // prefab templates: never live
    static constexpr int kFirstScene = 3;

    static World& Get();

    // Destroys everything, templates included, without callbacks of any kind
    // but OnDisable/OnDestroy; back to an empty world.
    void Clear();

    int activeScene() const { return activeScene_; }
    void SetActiveScene(int handle) { activeScene_ = handle; }
    int NewSceneHandle() { return nextScene_++; }
    static bool IsLiveScene(int handle) { return handle == kDontDestroyOnLoad || handle >= kFirstScene; }

    GameObject* CreateObject(std::string name, int scene);
    Component* Attach(GameObject* object, std::unique_ptr<Component> component);
    // Moves a root object (and its children) to another scene, running the
    // activation callbacks if it becomes live.
    void MoveToScene(GameObject* root, int scene);
    // Moves roots out of limbo into a scene together, so that their Awake
    // and OnEnable calls run as one batch in execution order.
    void PlaceInScene(const std::vector<GameObject*>& roots, int scene);
    void SetActive(GameObject* object, bool active);
    void OnParentChanged(GameObject* object);
    void OnEnabledChanged(Behaviour* behaviour);
    int RootIndex(const GameObject* object) const;

    // Live objects in creation order (destroyed ones are skipped).
    template <class Visit>
    void ForEachObject(Visit&& visit) const {
        for (const auto& object : objects_)
            if (object && IsAlive(*object)) visit(*object);
    }
    // The live components that are a T (in live scenes, not being destroyed), in the order a walk of
    // every object would meet them: objects in creation order, each object's components in its order.
    // Defined with the component lookups, in GameObject.h.
    template <class T>
    void CollectComponents(std::vector<T*>& found) const;
    std::vector<GameObject*> Roots(int scene) const;
    std::vector<GameObject*> ObjectsInScene(int scene) const;

    void Destroy(Object* object, float delay);
    void DestroyImmediate(Object* object);
    // Destroys every object of a scene now, with callbacks.
    void DestroyScene(int scene);
    // End of frame: runs due destructions, then frees what died this frame.
    void FlushDestroyed();

    // A copy of `original` and its children, in limbo: fields copied through
    // the type tables, references inside the copy remapped to the copy.
    // `mapping` (optional) receives original -> copy for every object.
    GameObject* CloneHierarchy(const GameObject& original, class CloneContext* mapping = nullptr);

    // Frame walks, in the order the frame runs them.
    void RunStarts();
    void RunFixedUpdates();
    void RunFixedStepRoutines();
    void RunUpdates();
    void RunRoutines();
    void RunInvokes();
    void RunLateUpdates();
    void RunApplicationQuit();

    RoutineId StartRoutine(Behaviour* owner, Routine routine);
    void StopRoutine(Behaviour* owner, RoutineId id);
    void StopRoutinesOf(Behaviour* owner);
    size_t RoutineCount(const Behaviour* owner) const;

    void Invoke(Behaviour* owner, std::string_view method, float delay, float repeatRate);
    void CancelInvoke(Behaviour* owner, std::string_view method);  // empty: all of owner's
    bool IsInvoking(const Behaviour* owner, std::string_view method) const;

    size_t behaviourCount() const { return behaviours_.size(); }
    // Whether anything is drawn. While not, the frame walks leave out the callbacks that types declare
    // drawing-only (their Start still runs); back to drawing on Clear.
    void SetDrawing(bool drawing);
    bool drawing() const { return drawing_; }
    // Changes whenever a component or object comes, goes or changes its
    // activity, so searches by type can keep their answer until then.
    uint64_t structureVersion() const { return structureVersion_; }
    // The same but for changes of activity: what exists in the live scenes.
    uint64_t membershipVersion() const { return membershipVersion_; }

private:
    World() = default;
    static bool IsAlive(const GameObject& object);

    void RefreshActive(GameObject* object);
    void CollectActivity(GameObject* object, bool parentActive, std::vector<GameObject*>& on,
                         std::vector<GameObject*>& off);
    void RunActivation(const std::vector<GameObject*>& objects);
    void RunDeactivation(const std::vector<GameObject*>& objects);
    void Awaken(Component* component);

    void DestroyNow(Object* object);
    void DestroyObjectTree(GameObject* object);
    void DestroyComponent(Component* component);
    void Unregister(Component* component);
    void CompactBehaviours();

    GameObject* CloneNode(const GameObject& original, Transform* parent, CloneContext& context,
                          std::vector<std::pair<const Component*, Component*>>& pairs);

    void StructureChanged() {
        ++structureVersion_;
        ++membershipVersion_;
    }
    void NoteEnabled(Component* component);
    unsigned FrameCallbacksOf(const Behaviour& behaviour) const;

    template <class Call>
    void ForEachActiveBehaviour(unsigned callback, Call&& call);
    // The callback list of one Behaviour::FrameCallback bit.
    static size_t CallbackSlot(unsigned callback) { return callback == 1 ? 0 : callback == 2 ? 1 : 2; }

    struct RunningRoutine {
        RoutineId id;
        Behaviour* owner;
        Routine::Handle handle;
        bool stopRequested = false;
    };
    void AdvanceRoutines(bool fixedPhase);
    void EndRoutine(RunningRoutine& routine);

    struct PendingInvoke {
        uint64_t id;
        Behaviour* owner;
        std::shared_ptr<struct ObjectHandle> alive;
        std::string method;
        double due;
        float rate;  // below 0: once
    };

    struct PendingDestroy {
        Object* object;
        std::shared_ptr<struct ObjectHandle> alive;
        double due;
    };

    std::vector<std::unique_ptr<GameObject>> objects_;
    // The attached components by the number of their C++ type, each list in the order they came: a
    // search by type reads the few lists of that type instead of every component of every object.
    std::vector<std::vector<Component*>> componentsByType_;
    std::vector<Behaviour*> behaviours_;  // sorted by (execution order, creation)
    // Those of behaviours_ whose type overrides Update, FixedUpdate, LateUpdate; same order.
    std::array<std::vector<Behaviour*>, 3> callbackLists_;
    std::vector<std::unique_ptr<std::vector<Behaviour*>>> walkCopies_;
    size_t walkDepth_ = 0;
    bool behavioursDirty_ = false;
    bool drawing_ = true;
    bool clearing_ = false;       // Clear is destroying everything
    size_t lastDestroyedAt_ = 0;  // where in objects_ the last destroyed object was
    // Some enabled behaviour may not have started yet.
    bool startsPending_ = false;
    std::vector<RunningRoutine> routines_;
    Routine::Handle runningRoutine_;
    std::vector<PendingInvoke> invokes_;
    std::vector<PendingDestroy> pendingDestroy_;
    std::vector<std::unique_ptr<GameObject>> deadObjects_;
    std::vector<std::unique_ptr<Component>> deadComponents_;
    uint64_t nextSequence_ = 1;
    uint64_t structureVersion_ = 1;
    uint64_t membershipVersion_ = 1;
    uint64_t nextRoutine_ = 1;
    uint64_t nextInvoke_ = 1;
    int activeScene_ = kFirstScene;
    int nextScene_ = kFirstScene + 1;
};
