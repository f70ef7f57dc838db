/*
 * Shows a text file in a modal window whose editor is a member, lent to the window as its content
 * and not owned by it.
 */
#include "scanning/dialogs/QLLogViewer.h"

QLLogViewer::QLLogViewer() : juce::DialogWindow ("Quillon Log Window", juce::Colour (0xfffffaf0), false, true)
{
    editor.setMultiLine (true, true);
    editor.setReadOnly (true);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xffffffff));
    editor.setSize (500, 500);
    setContentNonOwned (&editor, false);
    setResizable (true, true);
    setUsingNativeTitleBar (false);
}

QLLogViewer::~QLLogViewer()
{
    // The editor member is destroyed before the base window, so the window must let go of it
    // first.
    clearContentComponent();
}

void QLLogViewer::loadFile (const juce::File& file)
{
    editor.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::plain));
    editor.setText (file.loadFileAsString(), false);
    setVisible (true);
    runModalLoop();
}

void QLLogViewer::closeButtonPressed()
{
    exitModalState (0);
}
