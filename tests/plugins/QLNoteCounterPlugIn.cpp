// The second VST 3 test product: a stereo effect that takes MIDI and counts the note-ons it is
// given, so that hosting tests can tell whether a host passes its MIDI through. Four
// parameters: Gain (scales the audio), Notes (the count, also kept in the state), Tone and Mix
// (state only). It has an editor, drawn by the plug-in itself.
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// Paints fixed text and colours and reads nothing from the processor, so the word Notes is a label
// and no count is shown.
class QLNoteCounterEditor : public juce::AudioProcessorEditor
{
public:
    explicit QLNoteCounterEditor (juce::AudioProcessor& processor) : juce::AudioProcessorEditor (processor)
    {
        setSize (320, 180);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff1d3557));
        g.setColour (juce::Colour (0xffe63946));
        // getLocalBounds returns a copy, so cutting the strip off here does not shorten the bounds
        // used for the texts below.
        g.fillRect (getLocalBounds().removeFromTop (24));
        g.setColour (juce::Colours::white);
        g.drawText (JucePlugin_Name, getLocalBounds().removeFromTop (24), juce::Justification::centred);
        g.drawText ("Notes", getLocalBounds().withTrimmedTop (24), juce::Justification::centred);
    }
};

// The atomic counter is the true count and the Notes parameter follows it. Audio processing,
// saving and loading all touch the counter, possibly on different threads.
class QLNoteCounterProcessor : public juce::AudioProcessor
{
public:
    QLNoteCounterProcessor()
        : juce::AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo())
                                                 .withOutput ("Output", juce::AudioChannelSet::stereo()))
    {
        // addParameter takes ownership, so the raw pointers stay valid as long as the processor.
        // The order of these calls sets the indexes behind the state names p0 to p3; reordering
        // them would load saved values into the wrong parameters.
        addParameter (gain = new juce::AudioParameterFloat ({ "gain", 1 }, "Gain", 0.0f, 1.0f, 1.0f));
        addParameter (notes = new juce::AudioParameterInt ({ "notes", 1 }, "Notes", 0, 1000, 0));
        addParameter (new juce::AudioParameterFloat ({ "tone", 1 }, "Tone", 0.0f, 1.0f, 0.5f));
        addParameter (new juce::AudioParameterFloat ({ "mix", 1 }, "Mix", 0.0f, 1.0f, 1.0f));
    }

    const juce::String getName() const override  { return JucePlugin_Name; }

    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        return layout.getMainInputChannels() == 2 && layout.getMainOutputChannels() == 2;
    }

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        // isNoteOn is false for a note-on with velocity 0, which MIDI uses as a note-off, so such
        // messages are not counted.
        for (const auto metadata : midi)
            if (metadata.getMessage().isNoteOn())
                ++counted;
        // The counter has no upper limit but the parameter ends at 1000: after 1003 notes the
        // parameter shows 1000 while the state keeps 1003. A value the host writes to Notes is
        // replaced at the next block.
        if (counted.load() != notes->get())
            *notes = juce::jmin (1000, counted.load());
        const float g = gain->get();
        if (g != 1.0f)
            buffer.applyGain (g);
    }

    double getTailLengthSeconds() const override  { return 0.0; }
    bool acceptsMidi() const override  { return true; }
    bool producesMidi() const override  { return false; }
    bool hasEditor() const override  { return true; }
    juce::AudioProcessorEditor* createEditor() override  { return new QLNoteCounterEditor (*this); }

    int getNumPrograms() override  { return 1; }
    int getCurrentProgram() override  { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override  { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& data) override
    {
        // Parameters are saved as normalised values and the count as a plain integer: 250 notes
        // give p1 = 0.25 and notes = 250. Above 1000 only the integer still tells the count.
        juce::XmlElement state ("QLNoteCounter");
        for (auto* parameter : getParameters())
            state.setAttribute ("p" + juce::String (parameter->getParameterIndex()), parameter->getValue());
        state.setAttribute ("notes", counted.load());
        copyXmlToBinary (state, data);
    }

    void setStateInformation (const void* data, int size) override
    {
        // Data that does not hold XML in JUCE's binary form gives a null pointer, and the current
        // state stays as it is.
        if (auto state = getXmlFromBinary (data, size))
        {
            // A parameter missing from the state keeps its present value, which is passed as the
            // default.
            for (auto* parameter : getParameters())
                parameter->setValueNotifyingHost ((float) state->getDoubleAttribute ("p" + juce::String (parameter->getParameterIndex()),
                                                                                      parameter->getValue()));
            // Without this the next block would set Notes back to the old count. A state without
            // the attribute restarts it at 0.
            counted = state->getIntAttribute ("notes", 0);
        }
    }

private:
    juce::AudioParameterFloat* gain = nullptr;
    juce::AudioParameterInt* notes = nullptr;
    std::atomic<int> counted { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLNoteCounterProcessor)
};
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QLNoteCounterProcessor();
}
