#include "search/SearchBox.h"

SearchBox::SearchBox (juce::ApplicationCommandManager* manager) : commandManager (manager)
{
    field = std::make_unique<QLUnicodeLabel>();
    field->setName ("searchField");
    addAndMakeVisible (*field);
}
SearchBox::~SearchBox() = default;
juce::String SearchBox::getText() const { return field != nullptr ? field->getText() : juce::String(); }
void SearchBox::setText (const juce::String& text, bool notify) { field->setText (text, notify); }
void SearchBox::selectAll() {}
void SearchBox::submit() {}
void SearchBox::setPlaceholder (const juce::String&) {}
void SearchBox::resized() {}
juce::ApplicationCommandTarget* SearchBox::getNextCommandTarget() { return findFirstTargetParentComponent(); }
void SearchBox::getAllCommands (juce::Array<juce::CommandID>&) {}
void SearchBox::getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) {}
bool SearchBox::perform (const InvocationInfo&) { return false; }
void SearchBox::unicodeLabelTextChanged (QLUnicodeLabel&) {}
void SearchBox::unicodeLabelReturnPressed (QLUnicodeLabel&) {}
void SearchBox::escapePressed() {}
void SearchBox::invokeFromField (juce::CommandID) {}
