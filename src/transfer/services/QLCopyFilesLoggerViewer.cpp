/*
 * Shows a process log's errors in a list box that uses this component as its model; rows are read
 * from the log whenever they are painted, so no text is cached here.
 */
#include "transfer/services/QLCopyFilesLoggerViewer.h"

#include "foundation/values/QLCFDictionary.h"

QLCopyFilesLoggerViewer::QLCopyFilesLoggerViewer (QLLuaProcessLogger::Ptr logToShow)
    : log (std::move (logToShow)), list ("Errors", this)
{
    addAndMakeVisible (list);
    list.setRowHeight (22);
    setSize (600, 600);
    list.updateContent();
}

int QLCopyFilesLoggerViewer::getNumRows()
{
    return log != nullptr ? log->getErrorCount() : 0;
}

// Text "disk full" with type "copy" reads "disk full (copy)"; a null log or a missing error gives
// an empty row.
juce::String QLCopyFilesLoggerViewer::getRowText (int row)
{
    auto error = log != nullptr ? log->getError (row) : nullptr;
    return error != nullptr ? error->getString ("error") + " (" + error->getString ("type") + ")" : juce::String();
}

void QLCopyFilesLoggerViewer::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (selected)
        g.fillAll (list.findColour (juce::TextEditor::highlightColourId));
    g.setColour (list.findColour (juce::ListBox::textColourId));
    g.drawText (getRowText (row), 4, 0, width - 8, height, juce::Justification::centredLeft, true);
}

void QLCopyFilesLoggerViewer::resized()
{
    list.setBounds (getLocalBounds());
    list.updateContent();
}
