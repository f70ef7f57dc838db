#pragma once

#include "QLJuce.h"

#include <map>
#include <memory>
#include <vector>

class QLSamplerProcessor;
class QLSoundParams;
class QLSamplerPluginEffect;
struct SamplerParameterInfo;

/**
    The effect chain of one sampler layer: its units in processing order and the registry that
    tells, for every parameter id of the layer, which unit holds it and at which index. Callers
    address parameters by id and normalised value (0..1); the chain stores the real value through
    the parameter table. It also keeps the table from each id's hash to the id, by which the
    control queue's records are resolved.

    Every id of the sampler parameter table is registered: "layer_*" and the LFO switches go to
    the sound-parameter unit (chain entry 0), the ids of each other prefix to a unit of that name,
    and the hosted plug-in slots "plugina" to "plugind" are plug-in units. Units whose signal
    processing is not built yet pass their input through; they store and report their values all
    the same.

    Parameter reads and writes are lock-free and allocate nothing once built (audio thread).
*/
class QLSamplerFX
{
public:
    QLSamplerFX();
    ~QLSamplerFX();

    /** Converts x (0..1) to the real value and stores it in the unit that owns the id; an unknown
        id is logged as an assertion and nothing is stored. */
    void setParameter (const juce::String& id, float x);
    /** The stored real value; 0 when unknown. */
    float getRawParameter (const juce::String& id) const;
    /** The stored value as 0..1; 0 and an assertion when unknown. */
    float getParameter (const juce::String& id) const;
    bool containsParameter (const juce::String& id) const;
    /** The id as a tree property name, made once: null when unknown. Looking a name up in JUCE's
        string pool takes its lock, which the audio thread must not. */
    const juce::Identifier* findIdentifier (const juce::String& id) const;

    /** The "params" tree: one property per id, its value as 0..1. */
    juce::ValueTree getStateTree() const;
    const std::map<int, juce::String>& getIdsByHash() const noexcept  { return idsByHash; }

    /** The "pluginParams" tree of the plug-in units: one child per loaded plug-in. */
    juce::ValueTree getPluginState() const;
    void setPluginState (const juce::ValueTree& state);

    /** The unit registered under name + "_on"; null when absent. */
    QLSamplerProcessor* getEffect (const juce::String& name) const;
    /** Meter output n of that unit; 0 and an assertion when absent. */
    float getEffectMeterLevel (const juce::String& name, int index) const;
    QLSoundParams* getSoundParams() const noexcept  { return soundParams; }
    QLSamplerPluginEffect* getPluginEffect (const juce::String& name) const;

    /** Takes the order of an "fxorder" tree (children with "name") for the next block. */
    void setEffectOrder (const juce::ValueTree& order)  { pendingOrder = order.createCopy(); }

    void prepareToPlay (double sampleRate, int blockSize);
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext);
    void reset();

    // Plug-in editors (message thread).
    void closeEditor (const juce::String& name, bool clearVisibility);
    void showEditorIfVisible (const juce::String& name, juce::Component* parent);
    void showActiveEditors (juce::Component* parent);
    void arrangeEditors (juce::Component* parent);
    void unloadPlugin (const juce::String& name);
    juce::String loadPlugin (const juce::String& name, const juce::String& format, const juce::String& uniqueId,
                             juce::Component* parent);

    static const juce::StringArray& getPluginEffectNames();

private:
    struct Entry
    {
        QLSamplerProcessor* unit = nullptr;
        int index = 0;
        const SamplerParameterInfo* row = nullptr;
        juce::Identifier name;
    };

    const Entry* find (const juce::String& id) const;
    void applyPendingOrder();

    std::map<int, juce::String> idsByHash;
    std::vector<std::unique_ptr<QLSamplerProcessor>> units;
    std::vector<QLSamplerProcessor*> chain;
    mutable juce::HashMap<juce::String, Entry> registry { 1009 };
    juce::StringArray ids;
    juce::ValueTree pendingOrder;
    QLSoundParams* soundParams = nullptr;

    JUCE_DECLARE_NON_COPYABLE (QLSamplerFX)
};
