#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

class QLCFDictionary;
class QLSamplerAudioProcessor;

/** What the offline render drives: the sampler's processor with its offline switch and the
    question whether any slot still sounds. The sampler processor's adapter implements it. */
class QLOfflineRenderTarget
{
public:
    virtual ~QLOfflineRenderTarget() = default;

    virtual juce::AudioProcessor& getProcessor() = 0;
    /** Offline: parameter changes of the message thread apply at once. */
    virtual void setOfflineRender (bool offline) = 0;
    /** No slot has an active voice. */
    virtual bool allSlotsSilent() = 0;
    /** The longest loaded sound in seconds (0 when unknown): how long a held note may last. */
    virtual double getLongestSoundSeconds()  { return 0.0; }
};

/**
    Renders the sampler's current patch to a file: one note played offline through every slot
    and effect, captured until the sound and its tail have died away, written through the
    conversion engine into the sampler's transfer folder with its naming scheme, rate and bit
    depth and the metadata of the sound it came from. Message thread; it blocks for the render,
    and the conversion it holds keeps the sound card's wrapper off the sampler meanwhile.

    A patch whose voices never end while the note is held (loops, sustains) would hold the note
    for ever: the note is held at most the longest sound's length (60 s at most, "Render note
    held for" logged), then released, and the total length is capped as well ("Render capped at").
*/
namespace QLSamplerRender
{
constexpr int blockSize = 512;
constexpr float silence = 0.000001f;
constexpr double longestHoldSeconds = 60.0;

/** The full path of the written file; empty when nothing was written or the user cancelled the
    folder choice. */
juce::String render (QLOfflineRenderTarget& sampler, int note, boost::shared_ptr<QLCFDictionary> metadata);

/** The same over the sampler's processor: every slot, layer and effect. */
juce::String render (QLSamplerAudioProcessor& sampler, int note, boost::shared_ptr<QLCFDictionary> metadata);

/** Makes this the render the sampler's processor runs (QLSamplerAudioProcessor::render). Start-up. */
void install();
}
