/*
 * Fills its whole area with one results table; the filter operations here do nothing.
 */
#include "app/TrellisContent.h"

TrellisContent::TrellisContent()
{
    addAndMakeVisible (resultsTable);
    // The size change calls resized() synchronously, giving the table its first bounds.
    setSize (1500, 1000);
}

TrellisContent::~TrellisContent() = default;

juce::TableListBox* TrellisContent::getResultsTable()  { return &resultsTable; }

void TrellisContent::refreshResults()
{
    // Repainting alone would keep the old row count.
    resultsTable.updateContent();
    resultsTable.repaint();
}

bool TrellisContent::hasPlaylistFilter()  { return false; }
bool TrellisContent::isFilterBrowserShown()  { return false; }
void TrellisContent::handOverFilter (const juce::var&, bool) {}

void TrellisContent::resized()
{
    resultsTable.setBounds (getLocalBounds());
}
