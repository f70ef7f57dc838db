#pragma once

#include "QLJuce.h"
#include "controller/services/playerAttributes.h"

#include <functional>

/**
    The combine dialog ("Combine Files to a New File"): it takes the sounds its owner hands it
    (their metadata gives BitDepth, Channels and SampleRate), writes them into one new file and
    reports the file through the done function.

    This is the dialog's face as the application controller uses it; the combining itself
    comes with the transfer work. Owned by the controller's combine window; message thread only.
*/
class QLCompositeComponent : public juce::Component
{
public:
    QLCompositeComponent();
    ~QLCompositeComponent() override;

    /** The sounds to combine, asked for when the dialog starts a run. */
    std::function<juce::Array<playerAttributes>()> soundsFunction;
    /** Called when a run has ended: whether it succeeded and the file written. */
    std::function<void (bool succeeded, const juce::File& file)> doneFunction;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLCompositeComponent)
};
