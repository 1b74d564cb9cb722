/*
 * Registers the listener with the audio engine while it is enabled, and takes it out again on
 * disable and on destruction.
 */
#include "platform/audio/AudioListener.h"

#include "platform/audio/AudioEngine.h"
#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(AudioListener)

void AudioListener::Reflect(TypeBuilder<AudioListener>&) {}

AudioListener::~AudioListener() { AudioEngine::RemoveListener(this); }

void AudioListener::OnEnable() { AudioEngine::AddListener(this); }

void AudioListener::OnDisable() { AudioEngine::RemoveListener(this); }
