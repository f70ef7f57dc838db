/*
 * Provides the caption, editor, warning and buttons that the name prompts share, leaving two
 * decisions to the subclass: isMarkedName() says whether the typed text deserves the warning, and
 * commit() does the work. Return and OK call commit() and then dismiss the enclosing box; Escape
 * and Cancel only dismiss it. commit() has no result, so it cannot keep the prompt open. The
 * launching function passes ownership of the prompt to the call-out box.
 */
#include "search/saved/SavedSearchPrompt.h"

SavedSearchPrompt::SavedSearchPrompt (const juce::String& caption)
{
    nameLabel.setText (juce::translate (caption) + ":", juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centredRight);
    nameLabel.setColour (juce::Label::textColourId, juce::Colours::black);   // readable on the light grey
    warningLabel.setText (juce::translate ("(NAME EXISTS!)"), juce::dontSendNotification);
    warningLabel.setJustificationType (juce::Justification::centredRight);
    warningLabel.setColour (juce::Label::textColourId, juce::Colour (0xffff0000));
    warningLabel.setVisible (false);

    editor.setMultiLine (false);
    editor.setScrollbarsShown (false);
    editor.addListener (this);

    cancelButton.setButtonText (juce::translate ("Cancel"));
    cancelButton.addShortcut (juce::KeyPress (juce::KeyPress::escapeKey));
    okButton.setButtonText (juce::translate ("OK"));
    okButton.addShortcut (juce::KeyPress (juce::KeyPress::returnKey));

    for (auto* button : { &cancelButton, &okButton })
    {
        // The buttons never take the keyboard focus, so clicking one leaves it in the editor.
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
        button->addListener (this);
    }

    addAndMakeVisible (nameLabel);
    // Added without being made visible: the warning appears only once a text change finds a marked
    // name.
    addChildComponent (warningLabel);
    addAndMakeVisible (editor);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (okButton);
    setSize (300, 100);
}

SavedSearchPrompt::~SavedSearchPrompt()
{
    editor.removeListener (this);
}

void SavedSearchPrompt::textEditorTextChanged (juce::TextEditor&)
{
    const auto text = editor.getText();
    if (text.isNotEmpty())
        warningLabel.setVisible (isMarkedName (text));
}

void SavedSearchPrompt::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // The work comes before the dismissal because it still needs the editor's text and the box
    // owns this prompt.
    commit();
    dismissEnclosingCallOut (this);
}

void SavedSearchPrompt::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    dismissEnclosingCallOut (this);
}

void SavedSearchPrompt::buttonClicked (juce::Button* button)
{
    if (button == &okButton)
        commit();
    dismissEnclosingCallOut (this);
}

void SavedSearchPrompt::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xffd3d3d3));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
}

void SavedSearchPrompt::resized()
{
    const int w = getWidth();
    nameLabel.setBounds (5, 15, 60, 30);
    editor.setBounds (65, 15, w - 80, 30);

    // The OK button's width depends on its translated text, so the row is laid out from the right.
    // With a width of 300 and an OK button 40 wide, OK sits at x = 240, Cancel at 140 and the
    // warning at 30.
    okButton.changeWidthToFitText (25);
    okButton.setTopLeftPosition (w - okButton.getWidth() - 20, 55);
    cancelButton.setBounds (okButton.getX() - 90 - 10, 55, 90, 25);
    warningLabel.setBounds (cancelButton.getX() - 110, 52, 100, 30);
}

void SavedSearchPrompt::parentHierarchyChanged()
{
    // A component can take the focus only while it is showing, so this waits until the prompt has
    // been placed in a visible hierarchy.
    if (isShowing() && ! editor.hasKeyboardFocus (false))
        editor.grabKeyboardFocus();
}

//==============================================================================
void dismissEnclosingCallOut (juce::Component* component)
{
    if (component == nullptr)
        return;

    // Outside a call-out box no parent is found and nothing happens.
    if (auto* box = component->findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

void launchSavedSearchPrompt (juce::Component& panel, std::unique_ptr<juce::Component> prompt)
{
    auto* top = panel.getTopLevelComponent();
    // The target is a strip of the panel starting 30 pixels down, converted to the top-level
    // component's coordinates because the box becomes its child. The height is read here, before
    // the prompt is moved away in the next statement.
    const auto area = top->getLocalArea (&panel, juce::Rectangle<int> (0, 30, panel.getWidth(), prompt->getHeight()));
    juce::CallOutBox::launchAsynchronously (std::move (prompt), area, top);
}
