#pragma once

#include "rack/hosting/QLVSTEffect.h"

/**
    Holds closed plug-ins until the message loop comes round again, so that a plug-in closed from
    inside its own editor or callback is destroyed only after that call has returned. The audition
    chain may drop its references on the audio thread, hence the lock around the list; the
    plug-ins themselves are released on the message thread.
*/
class AudioPlugInDeleter : public juce::AsyncUpdater
{
public:
    AudioPlugInDeleter() = default;
    ~AudioPlugInDeleter() override;

    void add (QLVSTEffect::Ptr effect);
    int getNumPending() const;

    void handleAsyncUpdate() override;

private:
    juce::CriticalSection lock;
    juce::ReferenceCountedArray<QLVSTEffect> effects;

    JUCE_DECLARE_NON_COPYABLE (AudioPlugInDeleter)
};
