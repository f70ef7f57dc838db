#pragma once

#include "QLJuce.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class QLSamplerProcessor;
class QLSoundParams;
class QLSamplerPluginEffect;
struct SamplerParameterInfo;

/**
    The effect chain of one sampler layer: its 28 units in processing order and the registry that
    tells, for each of the layer's 276 parameter ids, which unit holds it and at which index.
    Callers address parameters by id and normalised value (0..1); the chain stores the value in
    the parameter's own units (samplerParameterFromNormalised). It also keeps the table from each
    id's hash to the id, by which the layer resolves the control queue's records.

    The sound-parameter unit leads the chain; the effects follow in the user's order (an
    "fxorder" tree handed over by setEffectOrder, applied at the start of the next block); a new
    chain passes the signal through the sound parameters and the master fader only.

    Audio thread: process, reset and parameter reads and writes, lock-free and allocation-free.
    Message thread: setEffectOrder, the trees, and every plug-in slot operation (asserted).
*/
class QLSamplerFX
{
public:
    QLSamplerFX();
    ~QLSamplerFX();

    void prepareToPlay (double sampleRate, int blockSize);
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext);
    void reset();

    bool containsParameter (const juce::String& id) const;
    /** Stores samplerParameterFromNormalised (id, normalised) in the id's unit; an unknown id is
        reported by assertion and changes nothing. */
    void setParameter (const juce::String& id, float normalised);
    /** The value in the parameter's own units; 0 for an unknown id. */
    float getParameterValue (const juce::String& id) const;
    /** The value normalised; 0 and an assertion for an unknown id. */
    float getParameterNormalised (const juce::String& id) const;
    /** The unit that holds name + "_on" (so "soundparams" finds nothing); null when none. */
    QLSamplerProcessor* getProcessorByName (const juce::String& name) const;
    /** Meter output index of the named unit; 0 and an assertion when there is none. */
    float getMeterOutput (const juce::String& name, int index) const;
    /** The id as a tree property name, made once (null when unknown): looking a name up in
        JUCE's string pool takes its lock, which the audio thread must not. */
    const juce::Identifier* findIdentifier (const juce::String& id) const;

    /** tree becomes a "params" tree: one property per registered id, its normalised value. */
    void createParamsTree (juce::ValueTree& tree) const;
    /** tree becomes a "pluginParams" tree: each configured plug-in slot's state, with "target". */
    void createPluginParamsTree (juce::ValueTree& tree) const;
    void restorePluginParams (const juce::ValueTree& tree);

    /** Hands the order of an "fxorder" tree (children "item" with "name" = an on-switch id) to
        the audio thread, which applies it at the start of its next block. Message thread. */
    void setEffectOrder (const juce::ValueTree& order);

    /** No effect order was ever handed over and no plug-in slot holds a plug-in: the units
        are in the order of a new chain. */
    bool isAsNew() const;

    /** The units in processing order (for inspection). */
    int getNumProcessors() const noexcept  { return chain.size(); }
    QLSamplerProcessor* getProcessor (int position) const noexcept  { return chain[position]; }

    QLSoundParams* getSoundParams() const noexcept  { return soundParams; }
    const std::map<int32_t, juce::String>& getIdsByHash() const noexcept;
    int getNumParameters() const noexcept;

    // Plug-in slots "plugina" to "plugind" (message thread).
    void unloadPlugin (const juce::String& name);
    juce::String loadPlugin (const juce::String& name, const juce::String& pluginFile, const juce::String& uniqueId,
                             juce::Component* editorParent);
    void attachPluginEditor (const juce::String& name, juce::Component* parent);
    void showPluginEditorIfVisible (const juce::String& name, juce::Component* parent);
    void attachActivePluginEditors (juce::Component* parent);
    void closePluginEditor (const juce::String& name, bool forgetVisibility);
    void movePluginEditorBy (const juce::String& name, juce::Point<int> offset);
    juce::String getPluginMacroName (const juce::String& parameterId) const;
    /** Assigns the plug-in parameter last touched in the hosted effect the id names (the part
        before the first "_") to the id's macro ("..._macro1" to "_macro3"); (true, the effect's
        text) when it did, else (false, empty). */
    std::pair<bool, juce::String> learnPluginMacro (const juce::String& parameterId);
    /** Packs the open editor windows into the user area of the display that holds near. */
    void tilePluginEditors (juce::Component* near);

    static const juce::StringArray& getPluginEffectNames();

private:
    /** Where an id lives: the unit's place in a new chain, its index there, its table row and
        the id as a property name. */
    struct Registration
    {
        int unit = 0;
        int index = 0;
        const SamplerParameterInfo* row = nullptr;
        juce::Identifier name;
    };

    /** The registry every chain shares: which unit of a new chain holds each id, in
        registration order. Made once per process (ids, rows and identifiers are the same for
        every chain; making the identifiers takes the string pool's lock for each), read-only
        after. */
    struct Layout
    {
        Layout();
        /** One more than the id's (last) registration; 0 for an unknown id. */
        juce::HashMap<juce::String, int> positions { 101 };
        std::vector<Registration> registrations;
        std::map<int32_t, juce::String> idsByHash;
        juce::StringArray ids;
    };

    struct Entry
    {
        QLSamplerProcessor* unit = nullptr;
        int index = 0;
        const SamplerParameterInfo* row = nullptr;
        juce::Identifier name;
    };

    static const Layout& getLayout();

    /** An effect order resolved on the message thread: the units to move, in the tree's order. */
    struct PendingOrder
    {
        uint64_t sequence = 0;
        std::vector<QLSamplerProcessor*> units;
    };

    const Entry* find (const juce::String& id) const;
    QLSamplerPluginEffect* getPluginEffect (const juce::String& name) const;
    void applyPendingOrder();
    void freeRetiredOrders();

    juce::OwnedArray<QLSamplerProcessor> chain;
    /** The layout's entries with this chain's units, by the layout's positions. */
    std::vector<Entry> entries;
    QLSoundParams* soundParams = nullptr;

    // The order hand-over: the message thread publishes a complete order through `pendingOrder`;
    // the audio thread takes it with an exchange, applies it and reports its sequence number.
    // Orders are freed only on the message thread, once the audio thread is done with them.
    std::atomic<PendingOrder*> pendingOrder { nullptr };
    std::atomic<uint64_t> appliedSequence { 0 };
    std::vector<std::unique_ptr<PendingOrder>> orders;
    uint64_t nextSequence = 0;

    JUCE_DECLARE_NON_COPYABLE (QLSamplerFX)
};
