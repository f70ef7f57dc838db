#pragma once

#include "QLTestSupport.h"

#include <boost/shared_ptr.hpp>

namespace racktest
{
/** An in-process plug-in instance: buses that accept 1..maxIn and 1..maxOut channels, a gain
    applied to every channel, a latency, and counters of what the host did. */
class TestPlugInInstance : public juce::AudioPluginInstance
{
public:
    TestPlugInInstance (juce::String plugInName, int maxIn, int maxOut, int startIn = 2, int startOut = 2)
        : juce::AudioPluginInstance (BusesProperties().withInput ("in", juce::AudioChannelSet::canonicalChannelSet (startIn))
                                                      .withOutput ("out", juce::AudioChannelSet::canonicalChannelSet (startOut))),
          name (std::move (plugInName)), maxInputs (maxIn), maxOutputs (maxOut)
    {
    }

    void fillInPluginDescription (juce::PluginDescription& d) const override
    {
        d.name = d.descriptiveName = name;
        d.pluginFormatName = formatName;
        d.manufacturerName = "QLHQ Tests";
        d.fileOrIdentifier = "/test/" + name;
        d.uniqueId = uniqueId;
        d.numInputChannels = getTotalNumInputChannels();
        d.numOutputChannels = getTotalNumOutputChannels();
    }

    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        const int in = layout.getMainInputChannels(), out = layout.getMainOutputChannels();
        return in >= 1 && in <= maxInputs && out >= 1 && out <= maxOutputs;
    }

    const juce::String getName() const override  { return name; }
    void prepareToPlay (double rate, int) override  { ++prepared; preparedRate = rate; }
    void releaseResources() override  { ++released; }
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        ++blocks;
        lastPlayHead = getPlayHead();
        lastBlockSize = buffer.getNumSamples();
        buffer.applyGain (gain);
    }
    double getTailLengthSeconds() const override  { return 0.0; }
    bool acceptsMidi() const override  { return false; }
    bool producesMidi() const override  { return false; }
    juce::AudioProcessorEditor* createEditor() override  { return nullptr; }
    bool hasEditor() const override  { return false; }
    int getNumPrograms() override  { return 1; }
    int getCurrentProgram() override  { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override  { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& data) override  { data.append (name.toRawUTF8(), name.getNumBytesAsUTF8()); }
    void setStateInformation (const void* data, int size) override  { restored = juce::String::fromUTF8 ((const char*) data, size); }

    /** A plain 0..1 parameter with its value shown as a number. */
    class TestParameter : public HostedParameter
    {
    public:
        TestParameter (juce::String parameterName, float initial) : name (std::move (parameterName)), value (initial) {}
        float getValue() const override  { return value; }
        void setValue (float newValue) override  { value = newValue; }
        float getDefaultValue() const override  { return 0.0f; }
        juce::String getName (int maximumLength) const override  { return name.substring (0, maximumLength); }
        juce::String getLabel() const override  { return "dB"; }
        float getValueForText (const juce::String& text) const override  { return text.getFloatValue(); }
        juce::String getParameterID() const override  { return name; }
        const juce::String name;
        std::atomic<float> value;
    };

    void addTestParameter (const juce::String& parameterName, float initial)
    {
        addHostedParameter (std::make_unique<TestParameter> (parameterName, initial));
    }

    const juce::String name;
    const int maxInputs, maxOutputs;
    juce::String formatName { "VST3" };
    int uniqueId = 0x514c5450;   // "QLTP"
    float gain = 1.0f;
    int prepared = 0, released = 0, blocks = 0, lastBlockSize = 0;
    double preparedRate = 0.0;
    juce::AudioPlayHead* lastPlayHead = nullptr;
    juce::String restored;
};

/** A plug-in file's first plug-in, made at 48000 Hz and 512 samples through JUCE's hosting; null
    when the file holds none. */
inline boost::shared_ptr<juce::AudioPluginInstance> loadPlugInFile (const juce::String& path)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::OwnedArray<juce::PluginDescription> found;
    for (auto* format : formats.getFormats())
        if (format->fileMightContainThisPluginType (path))
            format->findAllTypesForFile (found, path);
    if (found.isEmpty())
        return {};
    juce::String error;
    return boost::shared_ptr<juce::AudioPluginInstance> (formats.createPluginInstance (*found[0], 48000.0, 512, error).release());
}

/** The VST 3 test plug-ins of the build (tests/plugins): a stereo effect over buses of 1 to 8
    channels with the parameters Gain, Tone and Bypass (Gain scales the audio, passed through at
    its default 1), 64 samples of reported latency and an editor; and the same under the name of a
    fixed-count product, "anymix Pro". */
inline juce::String testPlugInBundle()
{
    return juce::File (qltest::testPath ("plugins")).getChildFile ("QLTestPlugIn.vst3").getFullPathName();
}

inline juce::String anymixBundle()
{
    return juce::File (qltest::testPath ("plugins")).getChildFile ("anymix Pro.vst3").getFullPathName();
}

/** The VST 2 fixtures this suite's build makes: nine speakers, and the same refusing a copy. */
inline juce::String nineSpeakerFixture()
{
    return juce::File (qltest::testPath ("binary")).getChildFile ("fixtures/QLNineSpeakerVST2.so").getFullPathName();
}

inline juce::String singleInstanceFixture()
{
    return juce::File (qltest::testPath ("binary")).getChildFile ("fixtures/QLSingleSpeakerVST2.so").getFullPathName();
}
}
