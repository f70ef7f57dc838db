#include "sampler/engine/services/QLMidiLearn.h"

QLMidiLearn& QLMidiLearn::getInstance()
{
    static QLMidiLearn registry;
    return registry;
}

void QLMidiLearn::handleMidiMessage (const juce::MidiMessage&)
{
    ++handled;
}
