/*
 * Checks how scene, prefab and text files on disk become live objects, and what is reported when a
 * file is wrong. The fixture writes a whole small project into a temporary folder, points the
 * engine at it and registers the test components, so each test starts from the same files. Some
 * tests go through SceneManager and look objects up by name or path afterwards, while others hand
 * scene text straight to BuildError and compare the message. The Recorder journal is shared
 * between tests and is emptied during set-up.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/scene/GameObject.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/SceneManager.h"
#include "support/EngineTest.h"
#include "support/TestBehaviours.h"

namespace {

// A small project of its own: two scenes, a prefab with a nested prefab, a text resource.
class SceneLoadTest : public EngineTest {
protected:
    // The order matters: the files are written and assetsDir is set before the base SetUp runs,
    // and the component types are registered before a test loads a scene that names them. The
    // journal is cleared last, so entries from earlier tests or from starting up don't count.
    void SetUp() override {
        Write("project.json", R"({"tags": ["Untagged", "Player", "CheckPoint"],
                                   "layers": {"0": "Default", "8": "IgnoreCollision"},
                                   "scenes": ["Menu", "Race", "Broken"]})");
        Write("settings.json", "{}");
        Write("scenes/Menu.scene.json", R"({"objects": [
            {"name": "Session", "components": [{"type": "Recorder", "label": "session"}]},
            {"name": "Title", "components": [{"type": "Recorder", "label": "title"}]}]})");
        // The Controller entry covers each kind of link: a path to an object, one to a transform,
        // a prefab, and a list with a null in it. The car entry names Linker again with count 99,
        // where the prefab itself says 3.
        Write("scenes/Race.scene.json", R"({"objects": [
            {"name": "Canvas", "children": [{"name": "Panel", "children": [{"name": "Lap"}]}]},
            {"name": "Controller", "tag": "CheckPoint", "layer": "IgnoreCollision",
             "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
             "components": [{"type": "Linker", "target": {"ref": "Canvas/Panel/Lap"},
                             "anchor": {"ref": "Canvas"}, "peer": {"prefab": "cars/red"},
                             "targets": [{"ref": "Canvas/Panel"}, null], "numbers": [1, 2], "ratio": 0.5}]},
            {"prefab": "cars/red", "name": "Player Car", "tag": "Player",
             "components": [{"type": "Linker", "count": 99}]}]})");
        Write("scenes/Broken.scene.json", R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})");
        Write("prefabs/cars/red.prefab.json", R"({"name": "Red", "components": [
            {"type": "Linker", "count": 3, "target": {"ref": "Wheel"}}],
            "children": [{"prefab": "parts/wheel"}]})");
        Write("prefabs/parts/wheel.prefab.json", R"({"name": "Wheel", "transform": {"position": [0, 0.3, 1]}})");
        // This prefab lists itself as a child, so expanding it without a check would never end.
        Write("prefabs/loop/self.prefab.json", R"({"name": "Self", "children": [{"prefab": "loop/self"}]})");
        Write("Resources/RacerNames.txt", "Ada\nBo\n");
        assetsDir = project_.path();
        EngineTest::SetUp();
        RegisterTestBehaviours();
        Recorder::journal().clear();
    }

    void Write(const std::string& relative, const std::string& text) {
        std::filesystem::path path = std::filesystem::path(project_.path()) / relative;
        // The prefab files lie several folders deep, and ofstream creates no folders, so the
        // parents must exist first.
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement and can be read right after.
        std::ofstream(path) << text;
    }

    // The one error a bad scene text gives, or "" when it loads.
    std::string BuildError(const std::string& text) {
        std::vector<GameObject*> roots;
        std::string error;
        bool ok = SceneFile::BuildFromText("test.scene.json", text, roots, error);
        // Whatever roots came back are removed whether or not the build succeeded, and at once, so
        // a Find straight after this call can't meet them.
        for (GameObject* root : roots) Object::DestroyImmediate(root);
        return ok ? "" : error;
    }

    TempDir project_;
};

TEST_F(SceneLoadTest, LoadSceneSwitchesAtTheEndOfTheFrame) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("Menu"));
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Menu");
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 0);
    // Only Session is kept. Title has the same component but no such mark, so the two journal
    // checks below differ by this one call.
    Object::DontDestroyOnLoad(GameObject::Find("Session"));
    // Drops the entries made while Menu loaded, leaving only what the switch to Race causes.
    Recorder::journal().clear();

    SceneManager::LoadScene("Race");
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Menu") << "nothing changes before the frame ends";
    Step(1);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Race");
    EXPECT_EQ(GameObject::Find("Title"), nullptr);
    EXPECT_NE(GameObject::Find("Session"), nullptr) << "DontDestroyOnLoad objects survive";
    EXPECT_NE(GameObject::Find("Controller"), nullptr);
    std::vector<std::string>& journal = Recorder::journal();
    EXPECT_NE(std::find(journal.begin(), journal.end(), "title.OnDestroy"), journal.end());
    EXPECT_EQ(std::find(journal.begin(), journal.end(), "session.OnDestroy"), journal.end());
}

TEST_F(SceneLoadTest, ObjectsReferencesAndNestedPrefabsComeFromTheFile) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("Race"));
    GameObject* controller = GameObject::Find("Controller");
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->tag, "CheckPoint");
    // The file gives the layer by name; project.json maps "IgnoreCollision" to 8.
    EXPECT_EQ(controller->layer, 8);
    EXPECT_NEAR(controller->transform()->position().z, 3, 1e-5);
    // A turn of 90 degrees about y takes forward from +z to +x, so x is 1.
    EXPECT_NEAR(controller->transform()->forward().x, 1, 1e-5);
    EXPECT_NEAR(controller->transform()->lossyScale().y, 2, 1e-5);

    Linker* link = controller->GetComponent<Linker>();
    EXPECT_EQ(link->target.get(), GameObject::Find("Canvas/Panel/Lap"));
    EXPECT_EQ(link->anchor.get(), GameObject::Find("Canvas")->transform());
    // The null entry keeps its place in the list: two entries in the file give two here, the
    // second one empty.
    ASSERT_EQ(link->targets.size(), 2u);
    EXPECT_EQ(link->targets[0].get(), GameObject::Find("Canvas/Panel"));
    EXPECT_EQ(link->targets[1].get(), nullptr);
    EXPECT_EQ(link->numbers, (std::vector<int>{1, 2}));
    EXPECT_FLOAT_EQ(link->ratio, 0.5f);
    // A template is no scene object, but its own references point inside it.
    ASSERT_TRUE(link->peer);
    EXPECT_FALSE(link->peer->gameObject()->activeInHierarchy());
    EXPECT_EQ(link->peer->target->name, "Wheel");
    // The template's own name is "Red". Finding nothing under it shows that Find passes over
    // templates, even though peer points at one.
    EXPECT_EQ(GameObject::Find("Red"), nullptr);

    GameObject* car = GameObject::Find("Player Car");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->tag, "Player");
    Linker* carLink = car->GetComponent<Linker>();
    EXPECT_EQ(car->GetComponents<Linker>().size(), 1u) << "an entry of the prefab's type overrides, not adds";
    // The scene's 99 replaces the prefab's 3, while target, which the scene entry doesn't mention,
    // still comes from the prefab.
    EXPECT_EQ(carLink->count, 99);
    GameObject* wheel = GameObject::Find("Player Car/Wheel");
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(carLink->target.get(), wheel) << "the instance's references point into the instance";
    // The 1 is the z of the position in parts/wheel, so values come through from a prefab nested
    // in another prefab.
    EXPECT_NEAR(wheel->transform()->localPosition().z, 1, 1e-5);
}

TEST_F(SceneLoadTest, BackgroundLoadWaitsForActivation) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("Menu"));
    auto operation = SceneManager::LoadSceneAsync("Race");
    // Set before the first frame runs, so the load can't activate in the meantime. Progress then
    // stops at 0.9 and isDone stays false for as long as this is off, however many frames pass.
    operation->allowSceneActivation = false;
    Step(5);
    EXPECT_FLOAT_EQ(operation->progress(), 0.9f);
    EXPECT_FALSE(operation->isDone());
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Menu");
    EXPECT_EQ(GameObject::Find("Controller"), nullptr) << "staged objects are not in the world yet";

    operation->allowSceneActivation = true;
    Step(1);
    EXPECT_TRUE(operation->isDone());
    EXPECT_FLOAT_EQ(operation->progress(), 1.0f);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Race");
    EXPECT_NE(GameObject::Find("Controller"), nullptr);
}

TEST_F(SceneLoadTest, ABadSceneIsReportedAndTheCurrentOneStays) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("Menu"));
    SceneManager::LoadScene("Broken");
    Step(1);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Menu");
    EXPECT_NE(GameObject::Find("Title"), nullptr);
    std::vector<std::string> errors = log.Texts(LogLevel::Error);
    // Counts the messages that mention a scene file, so one bad component must give one line and
    // not a second one from a caller further up.
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                            [](const std::string& e) { return e.find(".scene.json") != std::string::npos; }),
              1)
        << ::testing::PrintToString(errors);
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, "Broken.scene.json: /objects/0/components/0: unknown component type 'Nope'"));

    auto operation = SceneManager::LoadSceneAsync("Nowhere");
    Step(1);
    // A failed load is also done, so code that waits on isDone doesn't hang; failed() tells the
    // two outcomes apart.
    EXPECT_TRUE(operation->isDone());
    EXPECT_TRUE(operation->failed());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "'Nowhere' couldn't be loaded"));
}

struct BadFile {
    const char* text;
    const char* error;  // the whole line after the file name
};

class BadSceneText : public SceneLoadTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadSceneText, GivesOneLineNamingTheMember) {
    std::string error = BuildError(GetParam().text);
    // The whole line is compared, so any change of wording in the loader needs the same change in
    // the table.
    EXPECT_EQ(error, std::string("test.scene.json: ") + GetParam().error);
    EXPECT_EQ(GameObject::Find("A"), nullptr) << "nothing is left behind";
}

// Each error starts with the path to the offending member, counting list entries from 0. In the
// "A/C" case the null at targets/0 is accepted and the bad link after it is reported as targets/1.
// In the "peer" case B is listed after A and is still found, so links may point forward; the
// complaint is only that B has no Linker.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSceneText,
    ::testing::Values(
        BadFile{R"({"objects": [{"name": "A", "components": [{"type": "Ghost"}]}]})",
                "/objects/0/components/0: unknown component type 'Ghost'"},
        BadFile{R"({"objects": [{"name": "A", "components": [{"type": "Linker", "cuont": 1}]}]})",
                "/objects/0/components/0/cuont: unknown field 'cuont' of Linker"},
        BadFile{R"({"objects": [{"name": "A", "components": [{"type": "Linker", "count": "two"}]}]})",
                "/objects/0/components/0/count: expected a whole number, found a string"},
        BadFile{R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [
                    {"type": "Linker", "targets": [null, {"ref": "A/C"}]}]}]}]})",
                "/objects/0/children/0/components/0/targets/1: dangling reference: no object at 'A/C'"},
        BadFile{
            R"({"objects": [{"name": "A", "components": [{"type": "Linker", "peer": {"ref": "B"}}]}, {"name": "B"}]})",
            "/objects/0/components/0/peer: 'B' has no Linker"},
        BadFile{R"({"objects": [{"name": "A", "tag": "Pilot"}]})",
                "/objects/0/tag: unknown tag 'Pilot' (tags are listed in project.json)"},
        BadFile{R"({"objects": [{"name": "A", "layer": "Swamp"}]})", "/objects/0/layer: unknown layer 'Swamp'"},
        BadFile{R"({"objects": [{"name": "A", "transform": {"position": [1, 2]}}]})",
                "/objects/0/transform/position: expected an array of 3 numbers"},
        BadFile{R"({"objects": [{"name": "A", "colour": 1}]})",
                "/objects/0/colour: unknown member 'colour' of an object"}));

TEST_F(SceneLoadTest, AnInvalidOrSelfContainingFileNamesWhatIsWrong) {
    // Only the fixed beginning is checked here, as the rest of the message depends on the JSON
    // parser.
    EXPECT_NE(BuildError(R"({"objects": [{"name": "A",)").find("test.scene.json: invalid JSON: "), std::string::npos);
    // The message names the prefab's file and not the scene's, since the loop lies in the prefab.
    EXPECT_NE(
        BuildError(R"({"objects": [{"prefab": "loop/self"}]})").find("self.prefab.json: the prefab contains itself"),
        std::string::npos);
    EXPECT_NE(
        BuildError(R"({"objects": [{"prefab": "../../etc/passwd"}]})").find("not a path inside the prefabs folder"),
        std::string::npos);
}

TEST_F(SceneLoadTest, TextResourcesByName) {
    // The name is given without folder or extension, and the text comes back unchanged, final
    // newline included.
    EXPECT_EQ(Resources::LoadText("RacerNames").value_or(""), "Ada\nBo\n");
    EXPECT_FALSE(Resources::LoadText("Missing").has_value());
    EXPECT_FALSE(Resources::LoadText("../project.json").has_value());
}

}  // namespace
