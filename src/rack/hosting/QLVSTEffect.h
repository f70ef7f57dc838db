#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <map>

class QLCFDictionary;

/**
    One live instance of a hosted VST 2 or VST 3 plug-in, shared through counted references by
    its rack slot, the audition chain, offline chains and the rack's deferred-deletion list.

    It chooses the layouts of the first input and output buses (from a channel count or a stored
    layout text), learns the plug-in's channel names for routing by name, runs the instance over
    a buffer and writes it out as a slot state dictionary.

    No lock of its own: every owner calls it from one thread at a time. The sample rate and block
    size are set by the owner before `prepare`.
*/
class QLVSTEffect : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QLVSTEffect>;

    /** New instances are made at this rate and block size; owners set their own before prepare. */
    static constexpr double creationSampleRate = 48000.0;
    static constexpr int creationBlockSize = 512;

    /** Whether the instance handed over has been prepared (prepareToPlay) by its maker. */
    enum class Handed { unprepared, prepared };

    /** Takes the instance over and prepares it at the creation rate and block size; one handed
        over prepared is released first. */
    explicit QLVSTEffect (boost::shared_ptr<juce::AudioPluginInstance> instance, Handed handed = Handed::unprepared);
    ~QLVSTEffect() override;

    juce::AudioPluginInstance* getInstance() const noexcept  { return instance.get(); }

    juce::String getName() const;
    juce::String getDescriptiveName() const;
    juce::String getFormatName() const;
    juce::String getImageIdentifier() const;
    /** The catalogue's identifier of the plug-in (the picture's key): getImageIdentifier. */
    juce::String getIdentifier() const  { return getImageIdentifier(); }
    /** "plugin" with "desc" (the description's XML text) and "data" (the state). */
    juce::ValueTree getPluginDescription() const;
    /** The description the effect was made from (its file and identifier). */
    const juce::PluginDescription& getDescription() const noexcept  { return description; }

    //==============================================================================
    /** A count of 0 or less means the maximum found at construction. */
    void setChannelCounts (int inputs, int outputs);
    /** An empty text means the layout for the maximum count. */
    void setInputLayout (const juce::String& layoutText);
    void setOutputLayout (const juce::String& layoutText);

    juce::String getInputLayoutString() const;
    juce::String getOutputLayoutString() const;
    juce::StringArray getInputChannelNames() const;
    juce::StringArray getOutputChannelNames() const;
    int getInputChannelCount() const;
    int getOutputChannelCount() const;
    int getMaxChannelCount() const;
    int getMaxInputChannels() const noexcept  { return maxInputChannels; }
    int getMaxOutputChannels() const noexcept  { return maxOutputChannels; }
    const std::map<int, juce::String>& getInputLayouts() const noexcept  { return inputLayouts; }
    const std::map<int, juce::String>& getOutputLayouts() const noexcept  { return outputLayouts; }
    juce::String getConfiguredInputLayout() const  { return configuredInputLayout; }
    juce::String getConfiguredOutputLayout() const  { return configuredOutputLayout; }
    /** Grows whenever the layouts or channel names may have changed (layout setters, prepare),
        so that routing by name can be cached between them. */
    int getLayoutVersion() const noexcept  { return layoutVersion; }

    //==============================================================================
    double sampleRate = creationSampleRate;
    int blockSize = creationBlockSize;

    /** Prepares at the effect's sample rate and block size (VST 2 plug-ins first report their
        speaker arrangements), then resumes processing. */
    void prepare();
    /** Releases the instance's resources (once after each prepare: a VST 2 plug-in is switched
        off only while it is on), clears its play head and suspends its processing. */
    void unprepare();
    /** Processes in place; a suspended or missing instance leaves the buffer as it is. */
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, juce::AudioPlayHead* playHead);
    void setNonRealtime (bool isNonRealtime);
    int getLatencySamples() const;

    //==============================================================================
    /** The slot state dictionary; empty without instance. */
    boost::shared_ptr<QLCFDictionary> getStateDictionary() const;
    void setState (const void* data, int sizeInBytes);
    /** A VST 2 bank chunk (not a preset chunk). */
    void setVSTChunk (const void* data, int sizeInBytes);

    int getNumPrograms() const;
    juce::String getProgramName (int index) const;
    void setCurrentProgram (int index);
    int getNumParameters() const;
    juce::String getParameterName (int index) const;
    void setParameterValue (int index, float normalisedValue);

    /** The instance's editor, made on the first call; null when the plug-in has none. */
    juce::AudioProcessorEditor* createEditorIfNeeded();

    bool isMonitorOnly() const noexcept  { return monitorOnly; }
    void setMonitorOnly (bool shouldBeMonitorOnly)  { monitorOnly = shouldBeMonitorOnly; }

    /** '/'-joined speaker names of a VST 2 arrangement (codes 0..11); unknown codes add nothing. */
    static juce::String speakerArrangementText (const int* speakerTypes, int numSpeakers);

private:
    juce::PluginDescription freshDescription() const;
    void readVST2Arrangements();
    juce::AudioChannelSet layoutForCount (const std::map<int, juce::String>& layouts, int count) const;

    std::map<int, juce::String> inputLayouts, outputLayouts;
    boost::shared_ptr<juce::AudioPluginInstance> instance;
    juce::PluginDescription description;
    juce::String configuredInputLayout, configuredOutputLayout;
    juce::String vst2OutputArrangement, vst2InputArrangement;
    juce::StringArray inputChannelNames, outputChannelNames;
    int maxInputChannels = -1, maxOutputChannels = -1;
    bool monitorOnly = false;
    /** Between a prepare of the instance and its release; the instance is released before it
        goes, so that a plug-in is never closed while it is on. */
    bool prepared = false;
    int currentInputChannels = 0, currentOutputChannels = 0;
    std::atomic<int> layoutVersion { 0 };

    JUCE_DECLARE_NON_COPYABLE (QLVSTEffect)
};
