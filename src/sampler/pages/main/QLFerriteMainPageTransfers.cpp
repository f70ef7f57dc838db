// Transfer rows dragged out of the window become files, and bring the user's DAW forward.

#include "sampler/pages/main/QLFerriteMainPage.h"

#include "app/preferences/QLApplication.h"
#include "sampler/pages/transfers/SamplerTransferTreeViewItem.h"
#include "spotting/connectors/QLDAWSpot.h"

// JUCE asks this when a drag leaves the window: true turns it into a system drag of the collected
// files, false leaves it an internal one.
bool QLFerriteMainPage::shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails& details,
                                                               juce::StringArray& files, bool& canMoveFiles)
{
    files.addArray (SamplerTransferTreeViewItem::filesForExternalDrag (details.description, transferTree.get()));
    if (files.isEmpty())
        return false;

    canMoveFiles = true;
    const auto daw = QLApplication::getInstance()->valuePrefs.getProperty ("daw").toString();
    auto spotter = QLDAWSpot::createSpotter (daw);
    // This is reached only with files in hand, and a missing or dummy spotter does not stop the
    // drag.
    if (spotter != nullptr && ! spotter->isDummy())
        spotter->activate();
    return true;
}
