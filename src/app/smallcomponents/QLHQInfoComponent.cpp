/*
 * Loads the text into its editor once, in the constructor, so a change to the file shows only when
 * a new panel is made; without the file the editor stays empty.
 */
#include "app/smallcomponents/QLHQInfoComponent.h"

#include "app/preferences/QLApplication.h"

QLHQInfoComponent::QLHQInfoComponent()
{
    editor.setMultiLine (true, true);
    editor.setReadOnly (true);
    editor.setCaretVisible (false);
    addAndMakeVisible (editor);

    const auto file = getInfoFile();
    if (file.existsAsFile())
        editor.setText (file.loadFileAsString(), juce::sendNotification);
}

juce::File QLHQInfoComponent::getInfoFile()
{
    return QLApplication::getProgramFolder().getChildFile ("Resources").getChildFile ("info.txt");
}

void QLHQInfoComponent::resized()
{
    editor.setBounds (getLocalBounds());
}
