#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <memory>

class QLCFDictionary;
class QLSamplerAudioProcessor;

/**
    The sampler's side of the audition player: the MIDI inputs that play the sampler (the primary
    device and the main page's on-screen keyboard, the secondary device) and the sampler's main
    page, with the page's requests. Both belong to the sampler's libraries above this one
    (sampler_audition), which install their maker at start-up; a player made without one has no
    MIDI input and no sampler page.

    The player makes its side once, over its sampler engine, and deletes it before the engine.
*/
class QLSamplerSide
{
public:
    /** Where the side sends what reaches it. */
    struct PlayerLinks
    {
        /** A message of the primary input or the on-screen keyboard (on a MIDI input thread, or
            the message thread for the keyboard). */
        std::function<void (const juce::MidiMessage&)> primaryMidi;
        /** A short message of the secondary input (on a MIDI input thread). */
        std::function<void (const juce::MidiMessage&)> secondaryMidi;
        /** A message for the sampler alone, such as the page's sustain switch (message thread). */
        std::function<void (const juce::MidiMessage&)> playNow;
        /** The page's requests for the controller: paths to open or scan, a record to recall. */
        std::function<void (const juce::StringArray&)> pathsRequest;
        std::function<void (boost::shared_ptr<QLCFDictionary>)> recordRequest;
    };

    virtual ~QLSamplerSide() = default;

    /** The sampler's main page, made on the first call and kept; null when none can be made. */
    virtual juce::Component* getPage() = 0;
    virtual bool hasPage() const = 0;
    /** The sampler window shows or hides the page. */
    virtual void pageVisibilityChanged (bool visible) = 0;

    using Maker = std::function<std::unique_ptr<QLSamplerSide> (QLSamplerAudioProcessor& sampler, PlayerLinks links)>;

    /** Start-up installs the sampler's maker here, before the player is made. */
    static void install (Maker maker);
    /** The installed maker's side over the sampler; null without a maker. */
    static std::unique_ptr<QLSamplerSide> make (QLSamplerAudioProcessor& sampler, PlayerLinks links);
};
