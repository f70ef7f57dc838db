/*
 * Holds the panel's settings as a deep copy, so edits do not reach the caller's tree until it
 * fetches them with getSettingsTree.
 */
#include "transfer/services/QLMirrorComponent.h"

QLMirrorComponent::QLMirrorComponent (const juce::String& chunk, const juce::ValueTree& stored)
    : luaChunk (chunk), settings (stored.isValid() ? stored.createCopy() : juce::ValueTree ("mirrorSettings"))
{
    setSize (600, 530);
}

const juce::StringArray& QLMirrorComponent::getFileTypes()
{
    static const juce::StringArray types { "wav", "aif", "flac", "mp3", "ogg", "caf" };
    return types;
}

int QLMirrorComponent::getFileTypeChoice() const
{
    // "flac" gives 3; an unknown or missing type has index -1 and so gives 0.
    return getFileTypes().indexOf (settings.getProperty ("fileType").toString()) + 1;
}

void QLMirrorComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}
