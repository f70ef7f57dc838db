#include "app/content/TrellisContent.h"

#include "transfer/services/QLTransferViewer.h"
#include "waveform/area/QLOverviewArea.h"

juce::Component* TrellisContent::getTransferPathLabel()
{
    return getXferLabel();
}

void TrellisContent::refreshTransferViewer()
{
    if (transferViewer != nullptr)
        transferViewer->refreshCurrentPath();
}

void TrellisContent::selectOverviewRegion (double inPoint, double outPoint)
{
    if (auto* area = getOverviewArea())
    {
        area->setInPoint ((float) inPoint, true);
        area->setOutPoint ((float) outPoint, true);
    }
}
