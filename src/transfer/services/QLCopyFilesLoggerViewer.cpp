#include "transfer/services/QLCopyFilesLoggerViewer.h"

#include "foundation/values/QLCFDictionary.h"

QLCopyFilesLoggerViewer::QLCopyFilesLoggerViewer (QLLuaProcessLogger::Ptr logToShow)
    : log (std::move (logToShow)), list ("Errors", this)
{
    addAndMakeVisible (list);
    setSize (600, 600);
}

int QLCopyFilesLoggerViewer::getNumRows()
{
    return log != nullptr ? log->getErrorCount() : 0;
}

juce::String QLCopyFilesLoggerViewer::getRowText (int row)
{
    auto error = log != nullptr ? log->getError (row) : nullptr;
    return error != nullptr ? error->getString ("error") + " (" + error->getString ("type") + ")" : juce::String();
}

void QLCopyFilesLoggerViewer::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (selected)
        g.fillAll (juce::Colours::lightblue);
    g.setColour (juce::Colours::black);
    g.drawText (getRowText (row), 4, 0, width - 8, height, juce::Justification::centredLeft, true);
}

void QLCopyFilesLoggerViewer::resized()
{
    list.setBounds (getLocalBounds());
}
