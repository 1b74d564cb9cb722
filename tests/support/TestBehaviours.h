#pragma once

#include <string>
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

// Writes every callback it hears, with its name, into one shared journal.
class Recorder : public Behaviour {
    PITLANE_OBJECT(Recorder, Behaviour)
public:
    static std::vector<std::string>& journal();
    std::string label = "r";
    int fixedCount = 0;
    int updateCount = 0;
    float lastFixedDelta = 0;

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override;
    void Update() override;
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

    void Ping() { Note("Ping"); }
    void Note(const std::string& what) { journal().push_back(label + "." + what); }
};

// Declared to run before every default-ordered behaviour.
class EarlyRecorder : public Recorder {
    PITLANE_OBJECT(EarlyRecorder, Recorder)
};

// A component with references and lists, for copies and scene files.
class Linker : public Behaviour {
    PITLANE_OBJECT(Linker, Behaviour)
public:
    Ref<GameObject> target;
    Ref<Transform> anchor;
    Ref<Linker> peer;
    std::vector<Ref<GameObject>> targets;
    std::vector<int> numbers;
    int count = 0;
    float ratio = 0;
    std::string title;
};

// Makes the test types known to scene files; safe to call repeatedly.
void RegisterTestBehaviours();
