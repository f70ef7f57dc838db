#include "sampler/engine/slot/QLSamplerFX.h"

#include "sampler/engine/services/QLSamplerValueMappings.h"
#include "sampler/fx/services/QLSamplerPluginEffect.h"
#include "sampler/fx/services/QLSoundParams.h"

#include <algorithm>

namespace
{
/** A unit whose signal processing belongs to a later part of the effect library: it keeps its
    parameters and passes the block through. */
class QLStoringSamplerUnit : public QLSamplerProcessor
{
public:
    explicit QLStoringSamplerUnit (int n) : QLSamplerProcessor (n)
    {
        for (int i = 0; i < n; ++i)
            parameters[(size_t) i] = 0.0f;
    }

    void prepare (double, int) override {}
    void process (juce::AudioBuffer<float>&, juce::MidiBuffer&, void*) override {}
    void reset() override {}
};

juce::String samplerFxUnitName (const std::string& id)
{
    const juce::String text (id);
    if (text.startsWith ("layer_") || text == "lfoone_on" || text == "lfotwo_on")
        return "layer";
    return text.upToFirstOccurrenceOf ("_", false, false);
}
}

const juce::StringArray& QLSamplerFX::getPluginEffectNames()
{
    static const juce::StringArray names { "plugina", "pluginb", "pluginc", "plugind" };
    return names;
}

QLSamplerFX::QLSamplerFX()
{
    const auto* table = getSamplerParameterTable();
    const int count = getNumSamplerParameters();

    // Group the rows by unit, in table order; the index of an id is its place in its group.
    juce::StringArray unitNames;
    std::vector<std::vector<const SamplerParameterInfo*>> rowsByUnit;
    for (int i = 0; i < count; ++i)
    {
        const auto name = samplerFxUnitName (table[i].id);
        int u = unitNames.indexOf (name);
        if (u < 0)
        {
            u = unitNames.size();
            unitNames.add (name);
            rowsByUnit.emplace_back();
        }
        rowsByUnit[(size_t) u].push_back (table + i);
    }

    auto addUnit = [this] (std::unique_ptr<QLSamplerProcessor> unit, const juce::String& name)
    {
        unit->setName (name);
        chain.push_back (unit.get());
        units.push_back (std::move (unit));
        return units.back().get();
    };

    for (int u = 0; u < unitNames.size(); ++u)
    {
        const auto& rows = rowsByUnit[(size_t) u];
        const int n = (int) rows.size();
        QLSamplerProcessor* unit = nullptr;
        if (unitNames[u] == "layer")
        {
            auto params = std::make_unique<QLSoundParams> (n);
            soundParams = params.get();
            unit = addUnit (std::move (params), "layer");
            // The sound parameters lead the chain whatever the table order.
            std::rotate (chain.begin(), chain.end() - 1, chain.end());
        }
        else
        {
            unit = addUnit (std::make_unique<QLStoringSamplerUnit> (n), unitNames[u]);
        }

        for (int k = 0; k < n; ++k)
        {
            const juce::String id (rows[(size_t) k]->id);
            registry.set (id, { unit, k, rows[(size_t) k], juce::Identifier (id) });
            idsByHash[id.hashCode()] = id;
            ids.add (id);
            // Every unit starts at the table's default, as the real value.
            unit->setParameter (k, rows[(size_t) k]->defaultValue);
        }
    }

    for (const auto& name : getPluginEffectNames())
    {
        auto* unit = addUnit (std::make_unique<QLSamplerPluginEffect> (QLSamplerPluginEffect::minParameters), name);
        const auto id = name + "_on";
        registry.set (id, { unit, QLSamplerPluginEffect::onIndex, nullptr, juce::Identifier (id) });
        idsByHash[id.hashCode()] = id;
        ids.add (id);
    }
}

QLSamplerFX::~QLSamplerFX() = default;

const QLSamplerFX::Entry* QLSamplerFX::find (const juce::String& id) const
{
    if (! registry.contains (id))
        return nullptr;
    return &registry.getReference (id);
}

void QLSamplerFX::setParameter (const juce::String& id, float x)
{
    const auto* e = find (id);
    if (e == nullptr)
    {
        jassertfalse; // a parameter id no unit of the chain holds
        return;
    }

    e->unit->setParameter (e->index, e->row != nullptr ? samplerParameterFromNormalised (*e->row, x) : x);
}

float QLSamplerFX::getRawParameter (const juce::String& id) const
{
    const auto* e = find (id);
    return e != nullptr ? e->unit->getParameter (e->index) : 0.0f;
}

float QLSamplerFX::getParameter (const juce::String& id) const
{
    const auto* e = find (id);
    if (e == nullptr)
    {
        jassertfalse;
        return 0.0f;
    }

    const float v = e->unit->getParameter (e->index);
    return e->row != nullptr ? samplerParameterToNormalised (*e->row, v) : v;
}

bool QLSamplerFX::containsParameter (const juce::String& id) const
{
    return registry.contains (id);
}

const juce::Identifier* QLSamplerFX::findIdentifier (const juce::String& id) const
{
    const auto* e = find (id);
    return e != nullptr ? &e->name : nullptr;
}

juce::ValueTree QLSamplerFX::getStateTree() const
{
    juce::ValueTree tree ("params");
    for (const auto& id : ids)
        tree.setProperty (id, (double) getParameter (id), nullptr);
    return tree;
}

QLSamplerPluginEffect* QLSamplerFX::getPluginEffect (const juce::String& name) const
{
    return dynamic_cast<QLSamplerPluginEffect*> (getEffect (name));
}

juce::ValueTree QLSamplerFX::getPluginState() const
{
    // No plug-in can be loaded yet, so the tree has no children.
    return juce::ValueTree ("pluginParams");
}

void QLSamplerFX::setPluginState (const juce::ValueTree& state)
{
    jassert (! state.isValid() || state.hasType ("pluginParams"));
    juce::ignoreUnused (state);
}

QLSamplerProcessor* QLSamplerFX::getEffect (const juce::String& name) const
{
    const auto* e = find (name + "_on");
    return e != nullptr ? e->unit : nullptr;
}

float QLSamplerFX::getEffectMeterLevel (const juce::String& name, int index) const
{
    const auto* unit = getEffect (name);
    if (unit == nullptr || ! juce::isPositiveAndBelow (index, unit->getNumMeterOutputs()))
    {
        jassertfalse;
        return 0.0f;
    }
    return unit->getMeterOutput (index);
}

void QLSamplerFX::prepareToPlay (double sampleRate, int blockSize)
{
    for (auto* unit : chain)
        unit->prepareToPlay (sampleRate, blockSize);
}

void QLSamplerFX::applyPendingOrder()
{
    if (! pendingOrder.isValid())
        return;

    // Units named in the order move to the front in that order (after the sound parameters);
    // the rest keep their places behind them.
    std::vector<QLSamplerProcessor*> ordered { chain.front() };
    for (const auto& child : pendingOrder)
        for (auto* unit : chain)
            if (unit != chain.front() && unit->getName() == child["name"].toString()
                && std::find (ordered.begin(), ordered.end(), unit) == ordered.end())
                ordered.push_back (unit);
    for (auto* unit : chain)
        if (std::find (ordered.begin(), ordered.end(), unit) == ordered.end())
            ordered.push_back (unit);

    chain.swap (ordered);
    pendingOrder = {};
}

void QLSamplerFX::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext)
{
    applyPendingOrder();
    for (auto* unit : chain)
        unit->process (buffer, midi, playContext);
}

void QLSamplerFX::reset()
{
    for (auto* unit : chain)
        unit->reset();
}

void QLSamplerFX::closeEditor (const juce::String& name, bool clearVisibility)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* p = getPluginEffect (name))
        p->closeEditor (clearVisibility);
}

void QLSamplerFX::showEditorIfVisible (const juce::String& name, juce::Component* parent)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* p = getPluginEffect (name))
        p->showEditorIfVisible (parent);
}

void QLSamplerFX::showActiveEditors (juce::Component* parent)
{
    JUCE_ASSERT_MESSAGE_THREAD
    for (const auto& name : getPluginEffectNames())
        if (auto* p = getPluginEffect (name); p != nullptr && p->isPluginLoaded() && p->isOn())
            p->attachEditor (parent);
}

void QLSamplerFX::arrangeEditors (juce::Component*)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // Only open editors are arranged; none can be open until plug-ins load.
}

void QLSamplerFX::unloadPlugin (const juce::String& name)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* p = getPluginEffect (name))
        p->unloadPlugin();
}

juce::String QLSamplerFX::loadPlugin (const juce::String& name, const juce::String& format, const juce::String& uniqueId,
                                      juce::Component* parent)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* p = getPluginEffect (name))
        return p->loadPlugin (format, uniqueId, parent);
    return "no plugin";
}
