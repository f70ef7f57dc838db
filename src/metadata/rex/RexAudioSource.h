#pragma once

#include "QLJuce.h"

#include <memory>

class RexLoop;

/**
    A REX loop rendered once into memory, slice by slice, as stereo at 44.1 kHz, then played from
    there: mono loops play on both channels and overlapping slice tails are mixed. Slices are
    placed at the output rate, so loops made at other rates play without gaps. Needs the REX
    library to be loaded already (QLRexReader keeps it); without it the loop has length 0. The
    library reports what the file claims, so a loop is refused (length 0, logged) when it claims
    more than maxSlices slices or slices that add up to more than twice its length (or two seconds
    for a shorter loop); slices the library cannot describe, and those that start before the loop
    or beyond its longest length (RexLoop::maxSeconds), are left out, and tails are cut there. Made by the audition engine's REX
    decoder, which owns it.
*/
class RexAudioSource : public juce::PositionableAudioSource
{
public:
    static constexpr double outputRate = 44100.0;
    static constexpr int maxSlices = 10000;

    explicit RexAudioSource (const juce::File& loopFile);
    ~RexAudioSource() override;

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
    void setNextReadPosition (juce::int64 frame) override;
    juce::int64 getNextReadPosition() const override  { return position; }
    juce::int64 getTotalLength() const override       { return buffer.getNumSamples(); }
    bool isLooping() const override                   { return looping; }
    void setLooping (bool shouldLoop) override        { looping = shouldLoop; }

    const juce::File& getFile() const noexcept        { return file; }
    /** One property per slice, named by its index, holding its start frame. */
    const juce::ValueTree& getCueList() const noexcept  { return cueList; }

private:
    void render();

    juce::File file;
    juce::AudioBuffer<float> buffer { 2, 0 };
    std::unique_ptr<RexLoop> rexLoop;
    juce::int64 position = 0;
    bool looping = false;
    juce::ValueTree cueList { "cuelist" };
};
