#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioEngine.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Texture2D.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "presentation/audio/SoundManager.h"
#include "race/RaceManager.h"
#include "shell/GameManager.h"
#include "support/EngineTest.h"

// A simulated race hears nothing and looks at nothing: on the shipped gameplay scene it must not spend its
// start-up making music or painting textures, yet the sounds and images stay there for whoever uses them.
namespace {

class HeadlessAssetsTest : public EngineTest {
protected:
    // The images on every mesh in the scene, each once (3D text draws from its font instead).
    static std::set<const Texture2D*> SceneImages() {
        std::set<const Texture2D*> images;
        for (MeshRenderer* renderer : Object::FindObjectsOfType<MeshRenderer>(true))
            for (const std::shared_ptr<Material>& material : renderer->sharedMaterials)
                if (material)
                    if (auto* image = dynamic_cast<const Texture2D*>(material->mainTexture.get())) images.insert(image);
        return images;
    }
};

TEST_F(HeadlessAssetsTest, ARaceOnTheShippedSceneMakesNoMusicAndPaintsNoTextureUntilAsked) {
    // Clips are kept for the whole run: start from none, so the scene's own are the ones looked at.
    AudioClip::ClearLibrary();
    AudioEngine::KeepNoVoices();  // as a simulated race runs
    ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
    GameManager* session = GameManager::Instance;
    ASSERT_NE(session, nullptr);
    session->GMode = 0;
    session->track = 1;
    session->RType = 0;
    session->AICount = 3;
    RunSeconds(6, 1.0f / 50);  // the track is built, the racers are on the grid and away
    ASSERT_NE(RaceManager::instance, nullptr);
    ASSERT_NE(SoundManager::instance, nullptr);

    const std::vector<std::shared_ptr<AudioClip>> music = SoundManager::instance->backgroundMusic;
    ASSERT_FALSE(music.empty());
    for (const std::shared_ptr<AudioClip>& clip : music) {
        ASSERT_NE(clip, nullptr);
        EXPECT_FALSE(clip->made()) << clip->name();
    }
    const std::set<const Texture2D*> images = SceneImages();
    ASSERT_GE(images.size(), 5u) << "the track's surfaces and the cars' paint";
    for (const Texture2D* image : images) EXPECT_FALSE(image->painted()) << image->name;

    // Asked for, they are all there.
    EXPECT_GE(music.front()->length(), 20);
    EXPECT_TRUE(music.front()->made());
    for (const Texture2D* image : images) {
        ASSERT_EQ(image->GetPixels32().size(), static_cast<size_t>(image->width()) * image->height());
        EXPECT_TRUE(image->painted());
    }
}

}  // namespace
