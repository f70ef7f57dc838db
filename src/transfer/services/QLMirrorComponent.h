#pragma once

#include "QLJuce.h"

/**
    The mirror (batch convert) settings panel: the file type, format and naming of a batch
    conversion, edited on a copy of the stored "mirrorSettings" tree. What the controller needs
    of it so far: the settings tree it edits and whether a file type is chosen; the panel's
    controls come with the transfer subsystem's own work. Owned by whoever shows it.
*/
class QLMirrorComponent : public juce::Component
{
public:
    /** luaChunk loads the mirror module that offers the panel's choices ("require 'mirror'"). */
    QLMirrorComponent (const juce::String& luaChunk, const juce::ValueTree& settings);

    /** 1 + the index of the chosen file type among the known ones; 0 when none is chosen. */
    int getFileTypeChoice() const;
    juce::ValueTree getSettingsTree() const  { return settings; }
    const juce::String& getLuaChunk() const noexcept  { return luaChunk; }

    /** The file types the panel offers. */
    static const juce::StringArray& getFileTypes();

    void paint (juce::Graphics&) override;

private:
    juce::String luaChunk;
    juce::ValueTree settings;

    JUCE_DECLARE_NON_COPYABLE (QLMirrorComponent)
};
