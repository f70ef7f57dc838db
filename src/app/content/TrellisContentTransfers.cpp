#include "app/content/TrellisContent.h"

#include "transfer/views/QLTransferViewer.h"
#include "waveform/area/QLOverviewArea.h"

juce::Component* TrellisContent::getTransferPathLabel()
{
    return getXferLabel();
}

void TrellisContent::refreshTransferViewer()
{
    // Asked just before a transfer or spot starts: the reload after it selects what is new.
    if (transferViewer != nullptr)
        transferViewer->rememberNewestRow();
}

void TrellisContent::selectOverviewRegion (double inPoint, double outPoint)
{
    if (auto* area = getOverviewArea())
    {
        area->setInPoint ((float) inPoint, true);
        area->setOutPoint ((float) outPoint, true);
        // A captured region is the player's range, as a selection drawn by hand is.
        area->announcePlayRange();
    }
}
