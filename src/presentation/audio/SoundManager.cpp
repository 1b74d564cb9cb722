/*
 * Plays the race's background music and its one-shot effects, and applies the stored master
 * volume. StartMusic creates a separate source for the music, and Update then watches that source,
 * picking the next track whenever one ends until the race is completed. Flat and named effects
 * share one source that OwnSource supplies, while effects at a point get an object or call of
 * their own. Awake must run before music starts, because it seeds the private random state that
 * shuffling draws from.
 */
#include "presentation/audio/SoundManager.h"

#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Random.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/storage/PlayerPrefs.h"
#include "race/RaceManager.h"

void DefaultSounds::Reflect(TypeBuilder<DefaultSounds>& type) {
    type.Field("countdownSound", &DefaultSounds::countdownSound)
        .Field("startRaceSound", &DefaultSounds::startRaceSound)
        .Field("checkpointSound", &DefaultSounds::checkpointSound)
        .Field("speedTrapSound", &DefaultSounds::speedTrapSound);
}

void AdditionalGameSounds::Reflect(TypeBuilder<AdditionalGameSounds>& type) {
    type.Field("soundName", &AdditionalGameSounds::soundName).Field("sound", &AdditionalGameSounds::sound);
}

PITLANE_DEFINE_TYPE(SoundManager)

void SoundManager::Reflect(TypeBuilder<SoundManager>& type) {
    type.Field("defaultSounds", &SoundManager::defaultSounds)
        .Field("additionalGameSounds", &SoundManager::additionalGameSounds)
        .Field("musicStart", &SoundManager::musicStart)
        .Field("playMode", &SoundManager::playMode)
        .Field("musicVolume", &SoundManager::musicVolume)
        .Field("backgroundMusic", &SoundManager::backgroundMusic)
        .Field("trackIndex", &SoundManager::trackIndex)
        .Field("lastIndex", &SoundManager::lastIndex)
        .Field("stopMusicAtFinish", &SoundManager::stopMusicAtFinish)
        .Method("SetVolume", &SoundManager::SetVolume)
        .Method("StartMusic", &SoundManager::StartMusic)
        .Method("PlayMusicTrack", &SoundManager::PlayMusicTrack)
        .Method("NewRandomTrack", &SoundManager::NewRandomTrack);
}

void SoundManager::Awake() {
    instance = this;
    audioSource = GetComponent<AudioSource>();
    // Reading the game's random state does not advance it. XORing each word with a constant starts
    // the music from a different state that still follows from the game's, so the same game state
    // gives the same shuffle.
    RandomState game = Random::GetState();
    musicRandom_ = {game.s0 ^ 0x9E3779B9u, game.s1 ^ 0x85EBCA6Bu, game.s2 ^ 0xC2B2AE35u, game.s3 ^ 0x27D4EB2Fu};
    SetVolume();
}

void SoundManager::Start() {
    if (musicStart == MusicStart::Immediate) StartMusic();
}

// The volume is static on the listener, so it scales all sound and not just this object's. A
// player with no stored value gets full volume.
void SoundManager::SetVolume() {
    AudioListener::volume = PlayerPrefs::HasKey("MasterVolume") ? PlayerPrefs::GetFloat("MasterVolume") : 1.0f;
}

// Does nothing with an empty track list or once a music source exists, so repeated calls cannot
// layer two tracks.
void SoundManager::StartMusic() {
    if (backgroundMusic.empty() || bgmAudio) return;
    GameObject* holder = GameObject::Create("Background Music");
    auto* source = holder->AddComponent<AudioSource>();
    source->playOnAwake = false;
    // A lone track loops by itself. With several, each must come to an end, since Update takes a
    // stopped source as the cue for the next one.
    source->loop = backgroundMusic.size() == 1;
    source->spatialBlend = 0;
    source->volume = musicVolume;
    source->outputAudioMixerGroup = "BG";
    // Must be set before PlayMusicTrack, which returns at once while there is no music source.
    bgmAudio = source;
    PlayMusicTrack(playMode == PlayMode::Random ? DrawTrack() : 0);
}

// An index outside the list is ignored and leaves the current track and lastIndex as they were.
void SoundManager::PlayMusicTrack(int index) {
    if (!bgmAudio || index < 0 || index >= static_cast<int>(backgroundMusic.size())) return;
    bgmAudio->clip = backgroundMusic[index];
    bgmAudio->Play();
    lastIndex = index;
}

// Swaps the music's state into the shared generator, draws, saves the advanced state and puts the
// game's state back. Leaving out the last step would make the race's later draws depend on the
// music.
int SoundManager::DrawTrack() {
    RandomState game = Random::GetState();
    Random::SetState(musicRandom_);
    int pick = Random::Range(0, static_cast<int>(backgroundMusic.size()));
    musicRandom_ = Random::GetState();
    Random::SetState(game);
    return pick;
}

// Redraws until the index differs from the last one played, so no track follows itself. The size
// check keeps a single-track list from looping forever.
void SoundManager::NewRandomTrack() {
    int pick = DrawTrack();
    while (backgroundMusic.size() > 1 && pick == lastIndex) pick = DrawTrack();
    PlayMusicTrack(pick);
}

void SoundManager::Update() {
    // Without a sound device no track ever plays, so none ever ends: nothing to move on to.
    if (!bgmAudio || musicStopped_ || AudioEngine::backend() == AudioEngine::Backend::None) return;
    RaceManager* race = RaceManager::instance;
    // Checked before isPlaying, because a source stopped here would otherwise look like a finished
    // track and start the next one. musicStopped_ keeps later frames out for good.
    if (stopMusicAtFinish && race && race->raceCompleted) {
        bgmAudio->Stop();
        musicStopped_ = true;
        return;
    }
    if (!bgmAudio->isPlaying()) {
        if (playMode == PlayMode::Random) {
            NewRandomTrack();
        } else {
            // Wraps at the end of the list: with three tracks the order runs 0, 1, 2, 0.
            trackIndex = trackIndex + 1 >= static_cast<int>(backgroundMusic.size()) ? 0 : trackIndex + 1;
            PlayMusicTrack(trackIndex);
        }
    }
    // Applied every frame, so a change to musicVolume is heard during the current track.
    bgmAudio->volume = musicVolume;
}

// Creates the effects source on first need if Awake found none on this object. A source that was
// already there keeps its own settings.
AudioSource* SoundManager::OwnSource() {
    if (!audioSource) {
        AudioSource* source = gameObject()->AddComponent<AudioSource>();
        source->playOnAwake = false;
        source->spatialBlend = 0;
        source->outputAudioMixerGroup = "Sfx";
        audioSource = source;
    }
    return audioSource;
}

void SoundManager::PlayDefaultSound(std::shared_ptr<AudioClip> clip) {
    if (!clip) return;
    AudioSource* source = OwnSource();
    // Set on each call because PlaySound may have left the shared source positional.
    source->spatialBlend = 0;
    source->PlayOneShot(clip, 1);
}

// Entries without a clip are skipped. The loop does not stop at the first match, so entries
// sharing a name all play.
void SoundManager::PlaySound(const std::string& name, bool sound2D) {
    for (const AdditionalGameSounds& entry : additionalGameSounds) {
        if (entry.soundName != name || !entry.sound) continue;
        AudioSource* source = OwnSource();
        source->spatialBlend = sound2D ? 0.0f : 1.0f;
        source->PlayOneShot(entry.sound, 1);
    }
}

void SoundManager::PlaySoundAtLocation(const std::string& name, Vector3 location) {
    for (const AdditionalGameSounds& entry : additionalGameSounds)
        if (entry.soundName == name && entry.sound) AudioSource::PlayClipAtPoint(entry.sound, location);
}

void SoundManager::PlayClip(std::shared_ptr<AudioClip> clip, Vector3 position, float volume, float minDistance) {
    if (!clip) return;
    GameObject* holder = GameObject::Create("One shot audio");
    holder->transform()->SetPosition(position);
    auto* source = holder->AddComponent<AudioSource>();
    source->playOnAwake = false;
    source->clip = clip;
    source->volume = volume;
    source->minDistance = minDistance;
    source->spatialBlend = 1;
    source->Play();
    // The holder lives for the clip's length, so the clip must be read before anything could
    // release it; a null clip has already returned above.
    Object::Destroy(holder, clip->length());
}
