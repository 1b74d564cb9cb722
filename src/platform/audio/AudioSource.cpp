/*
 * Turns play, stop and pause calls into voices of the audio engine. voice_ holds the id of the
 * clip's own voice, while one-shots are reached only through calls that name this source as owner.
 * OnEnable adds the source to the engine and sets registered_, without which Play and PlayOneShot
 * just warn. startTime_ holds a position set while no voice is alive, until the next Play uses it.
 */
#include "platform/audio/AudioSource.h"

#include "platform/core/Log.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

PITLANE_DEFINE_TYPE(AudioSource)

void AudioSource::Reflect(TypeBuilder<AudioSource>& type) {
    type.Field("clip", &AudioSource::clip)
        .Field("outputAudioMixerGroup", &AudioSource::outputAudioMixerGroup)
        .Field("mute", &AudioSource::mute)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("loop", &AudioSource::loop)
        .Field("ignoreListenerPause", &AudioSource::ignoreListenerPause)
        .Field("volume", &AudioSource::volume)
        .Field("pitch", &AudioSource::pitch)
        .Field("spatialBlend", &AudioSource::spatialBlend)
        .Field("minDistance", &AudioSource::minDistance)
        .Field("maxDistance", &AudioSource::maxDistance)
        .Method("Play", &AudioSource::Play)
        .Method("Stop", &AudioSource::Stop)
        .Method("Pause", &AudioSource::Pause)
        .Method("UnPause", &AudioSource::UnPause);
}

AudioSource::~AudioSource() { AudioEngine::RemoveSource(this); }

void AudioSource::OnEnable() {
    AudioEngine::AddSource(this);
    // Must be set before Play, which refuses a source that is not registered.
    registered_ = true;
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    // Stops the voices while the source is still known to the engine. Stop also clears startTime_,
    // so a position set earlier does not outlast a disable.
    Stop();
    registered_ = false;
    AudioEngine::RemoveSource(this);
}

void AudioSource::OnDestroy() {
    Stop();
    registered_ = false;
    AudioEngine::RemoveSource(this);
}

void AudioSource::Play() {
    if (!registered_) {
        Log::Warning("Can not play a disabled audio source");
        return;
    }
    if (voice_) AudioEngine::StopVoice(voice_);
    voice_ = 0;
    // The start position serves one Play only; it is used up even when there is no clip.
    float start = startTime_;
    startTime_ = 0;
    if (!clip) return;
    voice_ = AudioEngine::StartVoice(this, clip, false, 1, start);
}

void AudioSource::Stop() {
    AudioEngine::StopVoicesOf(this);
    voice_ = 0;
    startTime_ = 0;
}

void AudioSource::Pause() { AudioEngine::PauseVoicesOf(this, true); }

void AudioSource::UnPause() { AudioEngine::PauseVoicesOf(this, false); }

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
    if (!oneShot) {
        Log::Warning("PlayOneShot was called with a null audio clip");
        return;
    }
    if (!registered_) {
        Log::Warning("Can not play a disabled audio source");
        return;
    }
    // The returned id is dropped, so isPlaying and time keep following the clip's voice alone.
    AudioEngine::StartVoice(this, oneShot, true, volumeScale, 0);
}

bool AudioSource::isPlaying() const { return voice_ && AudioEngine::IsVoicePlaying(voice_); }

float AudioSource::time() const {
    // Once the voice has ended this falls back to startTime_, which is 0 unless SetTime has been
    // called since Play.
    return voice_ && AudioEngine::IsVoiceAlive(voice_) ? AudioEngine::VoiceTime(voice_) : startTime_;
}

void AudioSource::SetTime(float seconds) {
    if (voice_ && AudioEngine::IsVoiceAlive(voice_))
        AudioEngine::SeekVoice(voice_, seconds);
    else
        startTime_ = seconds < 0 ? 0 : seconds;
}

AudioSource* AudioSource::PlayClipAtPoint(const std::shared_ptr<AudioClip>& clip, const Vector3& position,
                                          float volume) {
    if (!clip) {
        Log::Warning("PlayClipAtPoint was called with a null audio clip");
        return nullptr;
    }
    GameObject* object = GameObject::Create("One shot audio");
    object->transform()->SetPosition(position);
    AudioSource* source = object->AddComponent<AudioSource>();
    source->clip = clip;
    source->spatialBlend = 1;
    source->volume = volume;
    source->destroyWhenDone_ = true;
    // Comes last so that the voice starts with position, volume and blend already set. It needs
    // OnEnable to have run, or it only warns.
    source->Play();
    return source;
}
