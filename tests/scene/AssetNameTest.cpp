/*
 * Checks that tracks, materials and scenes can be loaded only by names that stay where they
 * belong. The name rule is tried alone first, then through the loaders, using a real file outside
 * the assets folder and a temporary project with one listed and one unlisted scene. Refusals are
 * confirmed by both the result and the logged error, and a shipped track and a listed scene show
 * that proper names still load.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "content/TrackObject.h"
#include "platform/physics/PhysicMaterial.h"
#include "platform/render/Material.h"
#include "platform/scene/Assets.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "support/EngineTest.h"

namespace {

TEST(AssetNames, OnlyNamesThatStayInsideTheAssetsFolderAreSafe) {
    struct Case {
        std::string name;
        bool safe;
    };
    // The last name is given its length, 28, because a plain literal would end at the embedded
    // null: 19 characters before it, the null, then 8 that climb out. Without the length the case
    // would shrink to an ordinary, acceptable name.
    for (const Case& c : {
             Case{"tracks/track0_harbour_loop.track.json", true},
             Case{"Asphalt", true},
             Case{"", false},
             Case{"/etc/passwd", false},
             Case{"../project.json", false},
             Case{"tracks/../../outside.track.json", false},
             Case{"tracks\\..\\x", false},
             Case{std::string("tracks/a.track.json\0/../../x", 28), false},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Assets::IsSafeName(c.name), c.safe);
    }
}

class AssetPathTest : public EngineTest {};

// A file outside the assets folder that a hostile track or material could name; nothing may read it.
class Outside {
public:
    // The file really exists and holds JSON, so a refusal cannot be put down to a missing file.
    // dir_ is already built when this body runs, which path() relies on.
    Outside() { std::ofstream(path()) << R"({"name": "stolen", "controlPoints": []})"; }
    std::string path() const { return (std::filesystem::path(dir_.path()) / "secret.json").string(); }
    // The same file, named relative to the assets folder.
    std::string relative() const { return std::filesystem::relative(path(), Assets::Root()).string(); }

private:
    TempDir dir_;
};

TEST_F(AssetPathTest, TrackFilesOutsideTheAssetsFolderAreRefusedAndTheShippedOneBuilds) {
    Outside outside;
    // Makes sure the relative form really climbs; rfind with position 0 matches only at the start
    // of the string.
    ASSERT_EQ(outside.relative().rfind("..", 0), 0u);
    for (const std::string& name : {outside.path(), outside.relative()}) {
        SCOPED_TRACE(name);
        log.Clear();
        GameObject* object = GameObject::Create("Track");
        // The object stays inactive until the track's fields are set, because switching it on is
        // what builds the track: built is read right afterwards, without a step.
        object->SetActive(false);
        TrackObject* track = object->AddComponent<TrackObject>();
        track->trackFile = name;
        track->buildVisuals = false;
        object->SetActive(true);
        EXPECT_FALSE(track->built);
        EXPECT_TRUE(log.Contains(
            LogLevel::Error, "track file '" + name + "' is not a name inside the assets folder: nothing is built."));
    }
    // The same sequence with a proper name has to build, which shows that the refusals above come
    // from the name and not from the setup.
    GameObject* object = GameObject::Create("Shipped");
    object->SetActive(false);
    TrackObject* shipped = object->AddComponent<TrackObject>();
    shipped->trackFile = "tracks/track0_harbour_loop.track.json";
    shipped->buildVisuals = false;
    object->SetActive(true);
    EXPECT_TRUE(shipped->built);
}

TEST_F(AssetPathTest, MaterialNamesThatClimbOutOfTheMaterialsFolderAreRefused) {
    Outside outside;
    // Material names count from the materials folder, while relative() counts from the assets
    // folder, hence one more "../". The extension goes too: "../../tmp/secret.json" becomes
    // "../../../tmp/secret".
    std::string name = "../" + std::filesystem::path(outside.relative()).replace_extension("").string();
    EXPECT_EQ(Material::Load(name), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Material: '" + name + "' is not a name inside the materials folder"));
    EXPECT_EQ(PhysicMaterial::Load("/etc/passwd"), nullptr);
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, "PhysicMaterial: '/etc/passwd' is not a name inside the materials folder"));
}

class SceneListTest : public EngineTest {
protected:
    // The project is written and assetsDir pointed at it before the base SetUp, so that the engine
    // comes up on these files and not on the shipped assets.
    void SetUp() override {
        Write("project.json", R"({"tags": ["Untagged"], "scenes": ["Menu"]})");
        Write("settings.json", "{}");
        Write("scenes/Menu.scene.json", R"({"objects": [{"name": "Listed"}]})");
        // Exists on disk but is left out of the project's list, so the list is the only thing that
        // can keep it from loading.
        Write("scenes/Hidden.scene.json", R"({"objects": [{"name": "Unlisted"}]})");
        assetsDir = project_.path();
        EngineTest::SetUp();
    }
    void Write(const std::string& relative, const std::string& text) {
        std::filesystem::path path = std::filesystem::path(project_.path()) / relative;
        // An ofstream does not create folders and would fail silently for the files under scenes/.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    TempDir project_;
};

TEST_F(SceneListTest, OnlyScenesOfTheProjectsListLoad) {
    // Names are matched as written: "../scenes/Menu" is refused even though, taken from the scenes
    // folder, it leads back to the listed scene.
    for (const char* name : {"Hidden", "../scenes/Menu", "scenes/../Menu", "/Menu"}) {
        SCOPED_TRACE(name);
        log.Clear();
        EXPECT_FALSE(SceneManager::LoadSceneNow(name));
        EXPECT_TRUE(log.Contains(LogLevel::Error, "Scene '" + std::string(name) +
                                                      "' couldn't be loaded because it is not in the project's "
                                                      "scene list"));
    }
    EXPECT_TRUE(SceneManager::LoadSceneNow("Menu"));
    // Finding the object named in Menu.scene.json proves that the file's contents were loaded,
    // beyond the call returning true.
    EXPECT_NE(GameObject::Find("Listed"), nullptr);
}

}  // namespace
