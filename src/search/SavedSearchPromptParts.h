#pragma once

#include "QLJuce.h"

#include <memory>

/** The pieces that the two saved-search name prompts (PromptForName, PromptForReName) share:
    their children's set-up and layout, their background and their call-out box. */

/** Closes the nearest call-out box above the component (which then deletes its content on a
    later turn of the message loop); does nothing when there is none. */
void dismissEnclosingCallOut (juce::Component* component);

/** Shows a saved-search name prompt in a call-out box over the panel's top-level window,
    pointing at the band 30 pixels below the panel's top, as wide as the panel and as high as
    the prompt. The call-out box owns the prompt. */
void launchSavedSearchPrompt (juce::Component& panel, std::unique_ptr<juce::Component> prompt);

/** Sets up and adds the children of a prompt: the name label ("<caption>:"), the hidden red
    warning "(NAME EXISTS!)", the single-line editor, and "Cancel" (Escape) and "OK" (Return),
    which never take the keyboard focus. The prompt listens to the editor and both buttons. */
template <typename Prompt>
void setUpSavedSearchPrompt (Prompt& prompt, juce::Label& nameLabel, juce::Label& warningLabel, juce::TextEditor& editor,
                             juce::TextButton& cancelButton, juce::TextButton& okButton, const juce::String& caption)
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
    editor.addListener (&prompt);

    cancelButton.setButtonText (juce::translate ("Cancel"));
    cancelButton.addShortcut (juce::KeyPress (juce::KeyPress::escapeKey));
    okButton.setButtonText (juce::translate ("OK"));
    okButton.addShortcut (juce::KeyPress (juce::KeyPress::returnKey));

    for (auto* button : { &cancelButton, &okButton })
    {
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
        button->addListener (&prompt);
    }

    prompt.addAndMakeVisible (nameLabel);
    prompt.addChildComponent (warningLabel);
    prompt.addAndMakeVisible (editor);
    prompt.addAndMakeVisible (cancelButton);
    prompt.addAndMakeVisible (okButton);
}

/** The shared layout, for the prompt's width. */
void layOutSavedSearchPrompt (int width, juce::Label& nameLabel, juce::Label& warningLabel, juce::TextEditor& editor,
                              juce::TextButton& cancelButton, juce::TextButton& okButton);

/** The light grey rounded background. */
void paintSavedSearchPrompt (juce::Graphics& g, juce::Rectangle<int> bounds);
