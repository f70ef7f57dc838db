#include "search/PromptForName.h"

PromptForName::PromptForName (juce::ValueTree tree) : searches (tree) { setSize (300, 100); }
PromptForName::~PromptForName() = default;
void PromptForName::accept() {}
void PromptForName::cancel() {}
void PromptForName::paint (juce::Graphics&) {}
void PromptForName::resized() {}
void PromptForName::textEditorTextChanged (juce::TextEditor&) {}
void PromptForName::buttonClicked (juce::Button*) {}
void PromptForName::close() {}
