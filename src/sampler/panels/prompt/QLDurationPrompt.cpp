/*
 * Builds the form and brings its ways of answering together in deliver(), which passes one number
 * to the owner. While the editor has the focus its own key callbacks answer Return and Escape; the
 * buttons' shortcuts cover the case where the focus is elsewhere in the window.
 */
#include "sampler/panels/prompt/QLDurationPrompt.h"

QLDurationPrompt::QLDurationPrompt()
{
    label = std::make_unique<juce::Label> (juce::String(), juce::translate ("Duration") + ":");
    label->setJustificationType (juce::Justification::centredRight);
    label->setFont (juce::Font (14.0f));
    label->setColour (juce::Label::textColourId, juce::Colours::lightgrey);
    addAndMakeVisible (label.get());

    editor = std::make_unique<juce::TextEditor> (juce::String(), 0);
    editor->setMultiLine (false);
    // The editor keeps a plain pointer to the filter, and false tells it not to delete it. The
    // filter is a member declared before the editor, so it is destroyed after it.
    editor->setInputFilter (&inputFilter, false);
    editor->addListener (this);
    addAndMakeVisible (editor.get());

    cancelButton = std::make_unique<juce::TextButton> (juce::translate ("Cancel"));
    okButton = std::make_unique<juce::TextButton> (juce::translate ("OK"));
    const auto setUp = [this] (juce::TextButton& button, int keyCode, int width)
    {
        // Neither button takes the focus when clicked, so the user can go on typing in the editor.
        button.setWantsKeyboardFocus (false);
        button.setMouseClickGrabsKeyboardFocus (false);
        button.addShortcut (juce::KeyPress (keyCode));
        button.addListener (this);
        button.setSize (width, 20);
        button.changeWidthToFitText (20);
        addAndMakeVisible (button);
    };
    setUp (*cancelButton, juce::KeyPress::escapeKey, 70);
    setUp (*okButton, juce::KeyPress::returnKey, 60);
}

QLDurationPrompt::~QLDurationPrompt()
{
    onDurationEntered = nullptr;
    if (editor != nullptr)
        editor->removeListener (this);
}

float QLDurationPrompt::getDuration() const
{
    // Empty text reads as 0, so OK on an empty editor delivers 0, which an owner can tell from the
    // -1 of a cancel.
    return editor != nullptr ? editor->getText().getFloatValue() : -1.0f;
}

void QLDurationPrompt::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff2f3030));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
}

void QLDurationPrompt::resized()
{
    const int w = getWidth();
    label->setBounds (5, 15, 110, 30);
    editor->setBounds (115, 15, w - 120, 25);
    // Placed from the right by the buttons' actual widths, which depend on the translated text. In
    // a form 300 wide, an OK of 50 sits at x = 240 and a Cancel of 60 at 170.
    okButton->setTopLeftPosition (w - okButton->getWidth() - 10, 50);
    cancelButton->setTopLeftPosition (okButton->getX() - cancelButton->getWidth() - 10, 50);
}

void QLDurationPrompt::visibilityChanged()
{
    if (! isVisible())
        return;
    // The selection waits for a later message, after the code that shows the form has finished.
    // The form may be deleted before then, hence the weak reference.
    juce::WeakReference<QLDurationPrompt> self (this);
    juce::MessageManager::callAsync ([self]
    {
        if (self != nullptr && self->editor != nullptr)
            self->editor->selectAll();
    });
}

void QLDurationPrompt::deliver (float duration)
{
    if (onDurationEntered)
        onDurationEntered (duration);
}

void QLDurationPrompt::buttonClicked (juce::Button* button)
{
    if (button == okButton.get())
        deliver (getDuration());
    else if (button == cancelButton.get())
        deliver (-1.0f);
}

void QLDurationPrompt::textEditorReturnKeyPressed (juce::TextEditor&)
{
    deliver (getDuration());
}

void QLDurationPrompt::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    deliver (-1.0f);
}
