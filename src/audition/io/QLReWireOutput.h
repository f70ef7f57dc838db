#pragma once

#include "audition/output/AbstractAudioPlayerDelegate.h"

/**
    The ReWire output delegate. The link to the ReWire device comes with the audition I/O work;
    until then no host is ever found: start returns an error text, so the player falls back to
    the sound card.
*/
class QLReWireOutput : public AbstractAudioPlayerDelegate
{
public:
    juce::String start() override  { return "No ReWire host"; }
    void close() override {}
    void setSource (juce::AudioProcessor* processor) override  { current = processor; }
    void removeSource() override  { current = nullptr; }
    bool hasSource() override  { return current != nullptr; }
    bool isAttached() override  { return current != nullptr; }
    double getOutputSampleRate() override  { return 0.0; }
    juce::String getOutputName() override  { return "ReWire"; }

private:
    juce::AudioProcessor* current = nullptr;
};
