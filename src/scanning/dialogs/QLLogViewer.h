#pragma once

#include "QLJuce.h"

/** A window that shows a text file read-only: the scanner dialogs open it on the import log
    after a run with failures, the spot-list transfers on their transfer log. Lives on the message
    thread; loadFile runs it modally until its close button is pressed. */
class QLLogViewer : public juce::DialogWindow
{
public:
    QLLogViewer();
    ~QLLogViewer() override;

    /** Shows the file's text and runs the window modally until it is closed. */
    void loadFile (const juce::File& file);

    juce::TextEditor& getEditor() noexcept  { return editor; }

    void closeButtonPressed() override;

private:
    juce::TextEditor editor;
    JUCE_DECLARE_NON_COPYABLE (QLLogViewer)
};
