// The VST 3 test plug-in the hosting tests load through JUCE's VST 3 format, as they would any
// plug-in a user installs. One source makes two products (see CMakeLists.txt): "QLTestPlugIn" and
// "anymix Pro", a name the hosted effect treats as a fixed-count product.
//
// Audio passes through unchanged at the default gain, so routing checks can compare samples; the
// reported latency of 64 samples is what the host adds up, not a delay of the signal.
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
constexpr int testPlugInLatency = 64;
constexpr int maxBusChannels = 8;

class QLTestPlugInEditor : public juce::AudioProcessorEditor
{
public:
    explicit QLTestPlugInEditor (juce::AudioProcessor& processor) : juce::AudioProcessorEditor (processor)
    {
        setSize (360, 240);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::darkslategrey);
        g.setColour (juce::Colours::white);
        g.drawText (JucePlugin_Name, getLocalBounds(), juce::Justification::centred);
    }
};

class QLTestPlugInProcessor : public juce::AudioProcessor
{
public:
    QLTestPlugInProcessor()
        : juce::AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo())
                                                 .withOutput ("Output", juce::AudioChannelSet::stereo()))
    {
        // Gain scales every channel (1 passes the audio through); Tone is only state. Bypass is the
        // plug-in's own bypass, so JUCE's VST 3 wrapper adds none and the host sees three.
        addParameter (gain = new juce::AudioParameterFloat ({ "gain", 1 }, "Gain", 0.0f, 1.0f, 1.0f));
        addParameter (new juce::AudioParameterFloat ({ "tone", 1 }, "Tone", 0.0f, 1.0f, 0.5f));
        addParameter (bypass = new juce::AudioParameterBool ({ "bypass", 1 }, "Bypass", false));
        setLatencySamples (testPlugInLatency);
    }

    const juce::String getName() const override  { return JucePlugin_Name; }
    juce::AudioProcessorParameter* getBypassParameter() const override  { return bypass; }

    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        const int in = layout.getMainInputChannels(), out = layout.getMainOutputChannels();
        return in >= 1 && in <= maxBusChannels && out >= 1 && out <= maxBusChannels;
    }

    void prepareToPlay (double, int) override  { setLatencySamples (testPlugInLatency); }
    void releaseResources() override {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // Output channels above the inputs start silent, as a host may hand them over uncleared.
        for (int c = getTotalNumInputChannels(); c < buffer.getNumChannels(); ++c)
            buffer.clear (c, 0, buffer.getNumSamples());
        const float g = bypass->get() ? 1.0f : gain->get();
        if (g != 1.0f)
            buffer.applyGain (g);
    }

    double getTailLengthSeconds() const override  { return 0.0; }
    bool acceptsMidi() const override  { return false; }
    bool producesMidi() const override  { return false; }
    bool hasEditor() const override  { return true; }
    juce::AudioProcessorEditor* createEditor() override
    {
       #if QL_TEST_PLUGIN_EDITOR_CRASHES
        std::abort();
       #endif
        return new QLTestPlugInEditor (*this);
    }

    int getNumPrograms() override  { return 1; }
    int getCurrentProgram() override  { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override  { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& data) override
    {
        juce::XmlElement state ("QLTestPlugIn");
        for (auto* parameter : getParameters())
            state.setAttribute ("p" + juce::String (parameter->getParameterIndex()), parameter->getValue());
        copyXmlToBinary (state, data);
    }

    void setStateInformation (const void* data, int size) override
    {
        if (auto state = getXmlFromBinary (data, size))
            for (auto* parameter : getParameters())
                parameter->setValueNotifyingHost ((float) state->getDoubleAttribute ("p" + juce::String (parameter->getParameterIndex()),
                                                                                      parameter->getValue()));
    }

private:
    juce::AudioParameterFloat* gain = nullptr;
    juce::AudioParameterBool* bypass = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLTestPlugInProcessor)
};
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The faulty products (CMakeLists.txt) fail where a host first makes an instance, as a
    // broken plug-in does while the bridge examines it.
   #if QL_TEST_PLUGIN_ABORTS
    std::abort();
   #elif QL_TEST_PLUGIN_HANGS
    for (;;)
        juce::Thread::sleep (1000);
   #endif
    return new QLTestPlugInProcessor();
}
