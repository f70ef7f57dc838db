/*
 * Fills the grid's cells with rendered images and queues the ids that have none. A refresh queues
 * the id and calls the owner's callback; the renderer takes ids with takePendingID() and returns
 * images through setImage(), for a later refresh to show. The lock covers the images and the
 * queue, not the id list.
 */
#include "search/browser/NewReleasesModel.h"

#include "search/browser/NewReleasesComponent.h"

void NewReleasesModel::setRecordIDs (RecordIDs ids)
{
    recordIDs = std::move (ids);
}

int NewReleasesModel::getRecordIDAt (int index) const
{
    return recordIDs != nullptr ? (*recordIDs)[index] : 0;
}

void NewReleasesModel::setImage (int recid, const juce::Image& image)
{
    const juce::ScopedLock sl (lock);
    images[recid] = image;
    pending.removeFirstMatchingValue (recid);
}

juce::Image NewReleasesModel::getImage (int recid) const
{
    const juce::ScopedLock sl (lock);
    const auto found = images.find (recid);
    return found != images.end() ? found->second : juce::Image();
}

juce::Array<int> NewReleasesModel::getPendingIDs() const
{
    const juce::ScopedLock sl (lock);
    return pending;
}

bool NewReleasesModel::takePendingID (int& recid)
{
    const juce::ScopedLock sl (lock);

    if (pending.isEmpty())
        return false;

    // Once taken, the id no longer counts as waiting: a refresh before its image arrives queues it
    // again, and setImage() removes that entry.
    recid = pending.removeAndReturn (0);
    return true;
}

int NewReleasesModel::getNumItems()
{
    return recordIDs != nullptr ? recordIDs->size() : 0;
}

juce::Component* NewReleasesModel::refreshComponentForItem (int index, bool, juce::Component* existing)
{
    if (recordIDs == nullptr || ! juce::isPositiveAndBelow (index, recordIDs->size()))
        return nullptr;

    auto* cell = dynamic_cast<NewReleasesComponent*> (existing);
    if (cell == nullptr)
        cell = new NewReleasesComponent();

    cell->setColour (juce::ListBox::backgroundColourId, juce::Colour (cellColour).withAlpha ((index % 2) != 0 ? 0.2f : 0.4f));

    const auto recid = (*recordIDs)[index];
    const auto image = getImage (recid);
    cell->setImage (image);

    if (! image.isValid())
    {
        {
            const juce::ScopedLock sl (lock);
            pending.addIfNotAlreadyThere (recid);
        }

        // Called with the lock released, so a slow callback does not hold up a renderer in
        // takePendingID(). It is called even when the id was already queued.
        if (rendererWanted != nullptr)
            rendererWanted();
    }

    return cell;
}
