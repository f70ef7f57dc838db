/*
 * Describes binding rows as value-tree items and erases them through the index keyed by processor
 * or by controller, which takes a row out of all the store's views at once.
 */
#include "sampler/engine/midi/MidiLearnMappings.h"

namespace
{
juce::String qlMappedParameterName (juce::AudioProcessor& processor, int index)
{
    const auto& parameters = processor.getParameters();
    // The index comes from a stored row and may exceed what the processor has; out of range gives
    // an empty name.
    if (index >= 0 && index < parameters.size())
        return parameters[index]->getName (1024);
    return {};
}
}

juce::ValueTree MidiLearnMappings::itemFor (const MidiLearnMapping& mapping)
{
    juce::ValueTree item ("item");
    item.setProperty ("cc", mapping.controller, nullptr);
    item.setProperty ("plug", mapping.processor != nullptr ? mapping.processor->getName() : juce::String(), nullptr);
    item.setProperty ("ptr", (juce::int64) (juce::pointer_sized_int) mapping.processor, nullptr);
    item.setProperty ("param", mapping.parameterIndex, nullptr);
    item.setProperty ("name", mapping.processor != nullptr ? qlMappedParameterName (*mapping.processor, mapping.parameterIndex)
                                                          : juce::String(), nullptr);
    return item;
}

size_t MidiLearnMappings::eraseProcessor (juce::AudioProcessor* processor)
{
    return get<MidiLearnByProcessor>().erase (processor);
}

size_t MidiLearnMappings::eraseController (int controller, int parameterIndex)
{
    auto& byController = get<MidiLearnByController>();
    auto range = byController.equal_range (controller);
    size_t erased = 0;
    // Erasing invalidates the iterator, so the loop goes on from the one erase returns. With rows
    // for parameters 3, 5 and 3, parameterIndex 3 erases two and keeps the 5.
    for (auto it = range.first; it != range.second;)
    {
        if (parameterIndex < 0 || it->parameterIndex == parameterIndex)
        {
            it = byController.erase (it);
            ++erased;
        }
        else
        {
            ++it;
        }
    }
    return erased;
}
