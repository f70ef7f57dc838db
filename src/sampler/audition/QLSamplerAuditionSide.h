#pragma once

#include "audition/player/QLSamplerSide.h"

#include <boost/signals2.hpp>

class QLSamplerMainPage;
class QLSamplerSupport;

/**
    The sampler's side of the audition player (QLSamplerSide): the sampler's MIDI inputs
    (QLSamplerSupport), whose messages go to the player's handlers, and the sampler's main page,
    made from the engine on the first request, whose requests go to the player and whose
    on-screen keyboard plays through the primary input's callback. install() makes it the side of
    every player made afterwards.
*/
class QLSamplerAuditionSide : public QLSamplerSide
{
public:
    QLSamplerAuditionSide (QLSamplerAudioProcessor& sampler, PlayerLinks links);
    /** The page goes before the MIDI inputs whose keyboard listener it holds. */
    ~QLSamplerAuditionSide() override;

    juce::Component* getPage() override;
    bool hasPage() const override  { return page != nullptr; }
    void pageVisibilityChanged (bool visible) override;

    QLSamplerSupport& getMidiInputs() noexcept  { return *inputs; }

    static void install();

private:
    void hookUp (QLSamplerMainPage& newPage);

    QLSamplerAudioProcessor& sampler;
    PlayerLinks links;
    std::unique_ptr<QLSamplerSupport> inputs;
    boost::signals2::scoped_connection primaryConnection, secondaryConnection;
    std::unique_ptr<QLSamplerMainPage> page;

    JUCE_DECLARE_NON_COPYABLE (QLSamplerAuditionSide)
};
