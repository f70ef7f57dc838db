#pragma once

#include "QLJuce.h"

/** The "Lyrics" window: the lyrics of the sound being auditioned, in a text view. The main
    content owns it; it is not one of the content's children and is shown on request. */
class LyricWindow : public juce::DocumentWindow
{
public:
    LyricWindow();

    void setText (const juce::String& text);
    juce::String getText() const  { return view.getText(); }

    void closeButtonPressed() override  { setVisible (false); }

private:
    juce::TextEditor view;

    JUCE_DECLARE_NON_COPYABLE (LyricWindow)
};
