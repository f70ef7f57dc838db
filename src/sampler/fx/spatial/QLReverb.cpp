#include "sampler/fx/spatial/QLReverb.h"

#include "sampler/fx/dsp/FxParameterValues.h"

QLReverb::QLReverb() : QLSamplerProcessor (numReverbParameters)
{
    parameters[onIndex] = 1.0f;
    parameters[sizeIndex] = 0.5f;
    parameters[dampingIndex] = 0.5f;
    parameters[wetIndex] = 0.33f;
    parameters[dryIndex] = 0.4f;
    parameters[widthIndex] = 1.0f;
    parameters[freezeIndex] = 0.0f;
}

void QLReverb::passParameters()
{
    // A value the reverb cannot take (NaN, or outside 0 .. 1) reads as the unit's default or
    // the nearest end of the range.
    auto value = [this] (int index, float fallback)
    {
        return juce::jlimit (0.0f, 1.0f, finiteOr (parameters[(size_t) index], fallback));
    };
    juce::Reverb::Parameters p;
    p.roomSize = value (sizeIndex, 0.5f);
    p.damping = value (dampingIndex, 0.5f);
    p.wetLevel = value (wetIndex, 0.33f);
    p.dryLevel = value (dryIndex, 0.4f);
    p.width = value (widthIndex, 1.0f);
    p.freezeMode = value (freezeIndex, 0.0f);
    reverb.setParameters (p);
}

void QLReverb::prepare (double rate, int)
{
    passParameters();
    if (rate > 0.0)
        reverb.setSampleRate (rate);
}

void QLReverb::parametersChanged (int index)
{
    if (index != onIndex)
        passParameters();
}

void QLReverb::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, void*)
{
    const bool off = ! (parameters[onIndex] >= 0.5f);
    // Switched off less than 100 blocks ago, the reverb may still ring: empty it first.
    if (! off && isSwitchedOff())
        reverb.reset();
    processIfEnabled (buffer, off);
}

void QLReverb::processUnit (juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() < 2)
    {
        jassertfalse;   // a stereo unit
        return;
    }
    reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), buffer.getNumSamples());
}
