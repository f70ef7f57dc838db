/*
 * Builds the marker name form and turns the ways of closing it into a modal result: 1 accepts the
 * name, 0 drops it. The buttons, the editor's key callbacks and a click elsewhere all end in
 * exitModalState, and runForName, which has been waiting in the modal loop, translates the result
 * into the text.
 */
#include "waveform/container/QLMarkerPrompt.h"

#include "widgets/freetype/QLBebasNeue.h"

QLMarkerPrompt::QLMarkerPrompt()
{
    caption.setText ("Marker Name:", juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centredRight);
    caption.setColour (juce::Label::textColourId, juce::Colour (0xff1f1c6b));
    caption.setFont (bebasNeueFont (26.0f));
    // The caption's face is a narrow one; a wider stand-in is squeezed to fit, not cut short.
    caption.setMinimumHorizontalScale (0.4f);
    addAndMakeVisible (caption);

    editor.setMultiLine (false);
    // While the editor has the focus, Return and Escape come through this listener; the button
    // shortcuts below serve the same keys otherwise.
    editor.addListener (this);
    addAndMakeVisible (editor);

    // Neither button takes the focus, so the typed name stays in the editor whatever is clicked.
    cancelButton.setWantsKeyboardFocus (false);
    cancelButton.setMouseClickGrabsKeyboardFocus (false);
    cancelButton.addShortcut (juce::KeyPress (juce::KeyPress::escapeKey));
    cancelButton.setSize (100, 25);
    cancelButton.addListener (this);
    addAndMakeVisible (cancelButton);

    okButton.setWantsKeyboardFocus (false);
    okButton.setMouseClickGrabsKeyboardFocus (false);
    okButton.addShortcut (juce::KeyPress (juce::KeyPress::returnKey));
    okButton.changeWidthToFitText (25);
    okButton.addListener (this);
    addAndMakeVisible (okButton);
}

QLMarkerPrompt::~QLMarkerPrompt()
{
    editor.removeListener (this);
}

void QLMarkerPrompt::setMarkerName (const juce::String& text)
{
    editor.setText (text, true);
}

void QLMarkerPrompt::selectName()
{
    editor.selectAll();
}

juce::String QLMarkerPrompt::runForName()
{
    // Blocks until exitModalState is called, so the name must be filled in beforehand. A result
    // other than 1 gives an empty text.
    const int result = runModalLoop();
    return result == 1 ? editor.getText() : juce::String();
}

void QLMarkerPrompt::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xffd3d3d3));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
}

void QLMarkerPrompt::resized()
{
    caption.setBounds (5, 15, 110, 30);
    editor.setBounds (115, 15, 215, 30);
    // The buttons are placed from the right edge. At a width of 500 with an OK button 40 wide, OK
    // starts at 455 and Cancel at 345, clear of the editor's end at 330.
    okButton.setBounds (getWidth() - okButton.getWidth() - 5, 17, okButton.getWidth(), 25);
    cancelButton.setBounds (okButton.getX() - cancelButton.getWidth() - 10, 17, cancelButton.getWidth(), 25);
}

void QLMarkerPrompt::inputAttemptWhenModal()
{
    exitModalState (0);
}

void QLMarkerPrompt::buttonClicked (juce::Button* button)
{
    exitModalState (button == &okButton ? 1 : 0);
}

void QLMarkerPrompt::textEditorReturnKeyPressed (juce::TextEditor&)
{
    exitModalState (1);
}

void QLMarkerPrompt::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    exitModalState (0);
}
