#pragma once

#include "widgets/lookandfeel/SearchBoxLookAndFeel.h"

class QLUnicodeLabel;

/** The single-line editor inside a QLUnicodeLabel (named "TempWindowsEntry"): selects all when
    it gains focus, shows "Find" in light grey while empty, draws with its own search-box look
    and hands its text, Return and Escape events to the label that owns it. */
class QLUnicodeLabelInternal : public juce::TextEditor,
                               private juce::TextEditor::Listener
{
public:
    explicit QLUnicodeLabelInternal (QLUnicodeLabel& owner);
    ~QLUnicodeLabelInternal() override;

    SearchBoxLookAndFeel& getSearchBoxLook() noexcept  { return look; }

private:
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override {}

    QLUnicodeLabel& owner;
    SearchBoxLookAndFeel look;

    JUCE_DECLARE_NON_COPYABLE (QLUnicodeLabelInternal)
};
