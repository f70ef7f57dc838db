/*
 * Counts loud blocks until it mutes and quiet ones until it unmutes, with the single field
 * countdown serving both counts.
 */
#include "sampler/engine/output/SpeakerProtection.h"

void SpeakerProtection::reset() noexcept
{
    engaged = false;
    countdown = loudBlocks;
}

void SpeakerProtection::process (juce::AudioBuffer<float>& buffer)
{
    // Measured before any clearing, so the incoming signal decides when protection ends; an empty
    // buffer counts as silence.
    const float level = buffer.getNumChannels() > 0 && buffer.getNumSamples() > 0
                            ? buffer.getRMSLevel (0, 0, buffer.getNumSamples())
                            : 0.0f;

    if (engaged)
    {
        if (level <= quietLevel)
        {
            if (++countdown > quietBlocks)
            {
                juce::Logger::writeToLog ("unmuting speaker protection");
                engaged = false;
            }
        }
        else
        {
            countdown = 0;
        }

        // The block in which protection ends is still silent.
        buffer.clear();
        return;
    }

    // Here countdown falls only on loud blocks, and the block that brings it to 0 is itself
    // cleared.
    if (level > loudLevel && --countdown <= 0)
    {
        juce::Logger::writeToLog ("Speaker Protection Used");
        engaged = true;
        buffer.clear();
    }
}
