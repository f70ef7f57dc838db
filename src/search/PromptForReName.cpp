#include "search/PromptForReName.h"

PromptForReName::PromptForReName (juce::ValueTree node) : search (node) { setSize (300, 100); }
PromptForReName::~PromptForReName() = default;
void PromptForReName::accept() {}
void PromptForReName::cancel() {}
void PromptForReName::paint (juce::Graphics&) {}
void PromptForReName::resized() {}
void PromptForReName::buttonClicked (juce::Button*) {}
void PromptForReName::close() {}
