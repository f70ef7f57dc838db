#pragma once

#include "QLJuce.h"

#include <atomic>

/**
    The play head every hosted plug-in is given: a running sample position, 120 bpm in 4/4 and a
    playing transport. One per process, shared by every plug-in source (`getShared`); each
    source's prepare resets it and each processed block advances it, so the position counts the
    samples of all sources since the last prepare.
*/
class DSPPlayHead : public juce::ReferenceCountedObject, public juce::AudioPlayHead
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<DSPPlayHead>;

    /** The process's play head, made by the first caller; it lives for the rest of the process. */
    static Ptr getShared();

    juce::Optional<PositionInfo> getPosition() const override;
    bool canControlTransport() override  { return false; }
    void transportPlay (bool) override {}
    void transportRecord (bool) override {}
    void transportRewind() override {}

    void setSampleRate (double rate) noexcept  { sampleRate = rate; }
    void reset() noexcept                      { position = 0; }
    void advance (int samples) noexcept        { position += samples; }

    static constexpr double tempo = 120.0;

private:
    DSPPlayHead() = default;

    std::atomic<double> sampleRate { 0.0 };
    std::atomic<juce::int64> position { 0 };
};
