#pragma once

#include "QLJuce.h"

/** The information panel of the content's "Info" command: the read-only text of "info.txt" in
    the Resources folder beside the program, empty when that file is missing. Lives only while
    its call-out box is shown; the box owns it. */
class QLHQInfoComponent : public juce::Component
{
public:
    QLHQInfoComponent();

    /** The file the panel shows: Resources/info.txt in the program's folder. */
    static juce::File getInfoFile();

    juce::String getText() const  { return editor.getText(); }

    void resized() override;

private:
    juce::TextEditor editor;

    JUCE_DECLARE_NON_COPYABLE (QLHQInfoComponent)
};
