#pragma once

#include "QLJuce.h"

/** A toggle and a single-line text editor side by side, a row of script alert windows: typing
    into the editor while the toggle is off switches it on. Owned by its LuaAlertWindow. */
class ToggleEditor : public juce::Component, private juce::TextEditor::Listener
{
public:
    ToggleEditor (const juce::String& name, const juce::String& text, bool toggled);
    ~ToggleEditor() override;

    void resized() override;

    juce::ToggleButton toggle;
    juce::TextEditor editor;

private:
    void textEditorTextChanged (juce::TextEditor&) override;
};
