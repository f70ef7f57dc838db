/*
 * Buffers audio between the link thread that stores blocks and the host callback that drains them,
 * giving silence whenever a whole block is not at hand. driveAudio plays only after the ring has
 * filled past the target, and returns to buffering when it runs short or is flushed. Only the
 * reader may move the read position, so flush merely sets flags and the next driveAudio drops the
 * stored frames.
 */
#include "rewire/Streamer.h"

#include <cstring>

// Static, so all Streamer objects share this one state.
std::atomic<bool> Streamer::buffering { true };

Streamer::Streamer() : audio (numChannels, ringFrames)
{
    juce::Logger::writeToLog ("starting ql streamer");
}

// With a target of 4096, exactly 4096 stored frames still count as wanted, though samplesToRequest
// then gives 0; buffering therefore ends at 4097 at the earliest.
bool Streamer::samplesWanted() const
{
    const int ready = audio.getNumReady();
    return ready == 0 || hostBlockSize.load (std::memory_order_relaxed) == 0 || ready <= targetFill();
}

int Streamer::samplesToRequest() const
{
    const int target = targetFill();
    return audio.getNumReady() < target ? target : 0;
}

void Streamer::storeAudio (const float* const* channels, int numFrames, int numChannelsGiven)
{
    if (audio.write (channels, numFrames, juce::jmin (numChannelsGiven, numChannels)))
        return;

    juce::Logger::writeToLog ("Buffer Full, sending audio from Quillon too fast...");
    juce::Logger::writeToLog ("Write Available:" + juce::String (audio.getFreeSpace()));
    juce::Logger::writeToLog ("Trying to save:" + juce::String (numFrames));
    flush();
}

void Streamer::flush()
{
    buffering = true;
    flushPending = true;
}

void Streamer::silence (const qlrewire::DriveAudioInput& input, int frames) const
{
    for (int c = 0; c < numChannels; ++c)
        if (qlrewire::isBitSet (input.requestedChannelBits, c) && input.audioBuffers[c] != nullptr)
            std::memset (input.audioBuffers[c], 0, sizeof (float) * (size_t) frames);
}

void Streamer::driveAudio (const qlrewire::DriveAudioInput& input)
{
    // Limited while still unsigned, so a huge count cannot turn negative in the cast.
    const int frames = (int) juce::jmin<std::uint32_t> (input.framesToRender, (std::uint32_t) ringFrames);
    for (int c = 0; c < numChannels; ++c)
        requestedChannels[c] = qlrewire::isBitSet (input.requestedChannelBits, c);
    hostBlockSize.store (frames, std::memory_order_relaxed);

    if (flushPending.exchange (false))
    {
        audio.discardStored();
        buffering = true;
        silence (input, frames);
        return;
    }

    const int ready = audio.getNumReady();
    if (ready == 0)
    {
        // The exchange logs only the change into buffering, not each silent block after it.
        if (! buffering.exchange (true))
            juce::Logger::writeToLog ("Nothing in buffer - zeroing");
        silence (input, frames);
        return;
    }

    if (buffering)
    {
        if (samplesWanted())
        {
            silence (input, frames);
            return;
        }
        buffering = false;
    }

    // With 300 frames ready and 512 asked for, the 300 are dropped and the whole block is silent.
    if (ready < frames)
    {
        juce::Logger::writeToLog ("Underrun(ProTools reading too fast) - Not enough in buffer:"
                                  + juce::String (ready * 4) + " " + juce::String (frames * 4));
        audio.discardStored();
        buffering = true;
        silence (input, frames);
        return;
    }

    audio.read (input, frames);
}
