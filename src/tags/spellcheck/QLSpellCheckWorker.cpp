#include "tags/spellcheck/QLSpellCheckWorker.h"

QLSpellCheckWorker::QLSpellCheckWorker()
{
    status.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (status);
}

QLSpellCheckWorker::~QLSpellCheckWorker() = default;

void QLSpellCheckWorker::startCheck (const juce::Array<int>& rowsToCheck, const juce::String& fieldToCheck)
{
    rows = rowsToCheck;
    field = fieldToCheck;
    status.setText (field.isEmpty() ? juce::String() : TRANS ("Checking") + " " + field, juce::dontSendNotification);
}

void QLSpellCheckWorker::resized()
{
    status.setBounds (getLocalBounds().reduced (8));
}
