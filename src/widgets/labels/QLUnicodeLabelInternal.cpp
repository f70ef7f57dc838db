#include "widgets/labels/QLUnicodeLabelInternal.h"

#include "widgets/labels/QLUnicodeLabel.h"

QLUnicodeLabelInternal::QLUnicodeLabelInternal (QLUnicodeLabel& ownerLabel)
    : juce::TextEditor ("TempWindowsEntry", 0),
      owner (ownerLabel)
{
    addListener (this);
    setWantsKeyboardFocus (true);
    setMultiLine (false);
    setReturnKeyStartsNewLine (false);
    setSelectAllWhenFocused (true);
    setTextToShowWhenEmpty ("Find", juce::Colours::lightgrey);
    setLookAndFeel (&look);
    setIndents (6, 4);
}

QLUnicodeLabelInternal::~QLUnicodeLabelInternal()
{
    setLookAndFeel (nullptr);
    removeListener (this);
}

void QLUnicodeLabelInternal::textEditorTextChanged (juce::TextEditor&)      { owner.editorTextChanged(); }
void QLUnicodeLabelInternal::textEditorReturnKeyPressed (juce::TextEditor&) { owner.editorReturnPressed(); }
void QLUnicodeLabelInternal::textEditorEscapeKeyPressed (juce::TextEditor&) { owner.escapeSignal(); }
