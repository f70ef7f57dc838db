/*
 * Builds sample buffers, stepped envelope curves and a ready voice for the voice tests. A test
 * makes a buffer, hands it to VoiceFixture, adjusts the layer's parameters, calls start and reads
 * the output with render. The sound is built on the fixture's own layer, so parameter changes go
 * through that layer's tree.
 */
#pragma once

#include "../../SamplerTestSupport.h"

#include "sampler/engine/parameters/QLEnvelope.h"
#include "sampler/engine/parameters/QLSamplerValueMappings.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/engine/sound/QLSamplerSound.h"
#include "sampler/engine/voice/QLSamplerVoice.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qlvoicetest
{
using BufferPtr = QLSamplerSound::BufferPtr;

/** Sample i holds the value i: a Catmull-Rom read gives back the position it read. */
inline BufferPtr rampBuffer (int channels, int n)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (channels, n);
    /* A float holds whole numbers exactly up to 16777216, which limits how long a ramp can be and
       still give exact positions. */
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            b->setSample (c, i, (float) i);
    return b;
}

inline BufferPtr sineBuffer (int channels, int n, double hz, double rate, float level = 0.5f)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (channels, n);
    /* The phase is worked out in double and narrowed at the end, so that long buffers do not
       drift. */
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            b->setSample (c, i, level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate));
    return b;
}

inline BufferPtr constantBuffer (int channels, int n, float v)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (channels, n);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (b->getWritePointer (c), v, n);
    return b;
}

/** A layer, a sound on it and a voice at 48 kHz; the envelope opens at once and stays open. */
class VoiceFixture
{
public:
    explicit VoiceFixture (BufferPtr audio, double sourceRate = 48000.0, int rootNote = 60)
    {
        juce::BigInteger notes;
        notes.setRange (0, 128, true);
        sound = new QLSamplerSound ("test", {}, audio, sourceRate, notes, rootNote, 1, &layer);
        /* The sound is reference counted: soundRef keeps it alive, while the raw pointer gives
           access to its own type. */
        soundRef = sound;
        voice.setCurrentPlaybackSampleRate (48000.0);
        setMapped ("layer_attack", 0.0f);
        setMapped ("layer_release", 0.5f);
    }

    /** Sets a layer parameter from its real value. */
    void setMapped (const char* id, float value)
    {
        layer.audioTree.setProperty (id, (double) samplerParameterToNormalised (id, value), nullptr);
    }
    /* Stores the value as given, whereas setMapped converts it to the normalised form first. */
    void setRaw (const char* id, double value)  { layer.audioTree.setProperty (id, value, nullptr); }

    /* 8192 is the centre of the 14-bit pitch wheel, so the default is no bend. */
    void start (int note = 60, float velocity = 1.0f, int wheel = 8192)
    {
        voice.startNote (note, velocity, sound, wheel);
    }

    /** Renders n samples in blocks and returns channel 0. */
    std::vector<float> render (int n, int block = 256)
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, block);
        /* The last block is cut short: 600 samples run as 256, 256 and 88. The buffer is cleared
           on each pass because a JUCE voice adds its output to what is already there. */
        for (int done = 0; done < n; done += block)
        {
            const int count = std::min (block, n - done);
            buffer.clear();
            voice.renderNextBlock (buffer, 0, count);
            for (int i = 0; i < count; ++i)
                out.push_back (buffer.getSample (0, i));
        }
        return out;
    }

    /* Declared first so that it is destroyed last, after the voice and the sound that was given
       its address. */
    QLLayerParameterHolder layer { 0, nullptr };
    QLSamplerSound* sound = nullptr;
    juce::SynthesiserSound::Ptr soundRef;
    QLSamplerVoice voice;
};

/* Each pair is a count and a value: { 50, 0.2f }, { 50, 0.8f } makes 100 entries with the step
   halfway. */
inline std::shared_ptr<QLEnvelope> curveOf (std::initializer_list<std::pair<int, float>> steps)
{
    juce::Array<juce::var> values;
    for (auto& s : steps)
        for (int i = 0; i < s.first; ++i)
            values.add (s.second);
    return std::make_shared<QLEnvelope> (juce::var (values));
}
}
