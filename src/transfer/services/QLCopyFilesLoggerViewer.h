#pragma once

#include "QLJuce.h"

#include "scripting/stores/QLLuaProcessLogger.h"

/**
    Lists the errors of a process log (the mirror batch's, for instance), one row per error with
    its text and type. Holds a counted reference to the log. Owned by the window that shows it.
*/
class QLCopyFilesLoggerViewer : public juce::Component,
                                private juce::ListBoxModel
{
public:
    explicit QLCopyFilesLoggerViewer (QLLuaProcessLogger::Ptr log);

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    juce::String getRowText (int row);
    void resized() override;

private:
    QLLuaProcessLogger::Ptr log;
    juce::ListBox list;

    JUCE_DECLARE_NON_COPYABLE (QLCopyFilesLoggerViewer)
};
