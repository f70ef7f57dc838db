#include "search/documents/QLSavedSearches.h"

#include "platform/files/FileReplacement.h"
#include "platform/xml/QLJuceXmlWalk.h"

QLSavedSearches::QLSavedSearches()
{
    tree.addListener (this);
}

QLSavedSearches::QLSavedSearches (const juce::File& supportFolder)
    : folder (supportFolder)
{
    // A missing, unreadable or foreign file leaves the list empty; the next save overwrites it.
    if (auto xml = parseWalkedJuceXml (getFile()))
    {
        auto loaded = juce::ValueTree::fromXml (*xml);
        if (loaded.isValid() && loaded.hasType ("searches"))
            tree = loaded;
    }
    tree.addListener (this);
}

QLSavedSearches::~QLSavedSearches()
{
    tree.removeListener (this);

    // A change made just before quitting is still pending, or one whose save failed (a full
    // disk) waits for the next: write it now rather than lose it.
    if (isUpdatePending() || saveFailure.isFailing())
    {
        cancelPendingUpdate();
        save();
    }
}

juce::File QLSavedSearches::getFile() const
{
    return folder == juce::File() ? juce::File() : folder.getChildFile (fileName);
}

int QLSavedSearches::indexOfSearch (const juce::String& name) const
{
    for (int i = 0; i < tree.getNumChildren(); ++i)
        if (tree.getChild (i).getProperty ("source").toString() == name)
            return i;
    return -1;
}

void QLSavedSearches::addSearch (const juce::String& name, const juce::var& filterList)
{
    if (name.isEmpty())
        return;

    juce::ValueTree search ("search");
    search.setProperty ("source", name, nullptr);
    search.setProperty ("data", juce::JSON::toString (filterList, true), nullptr);

    undoManager.beginNewTransaction ("Save Search");
    const auto existing = indexOfSearch (name);
    if (existing >= 0)
    {
        tree.removeChild (existing, &undoManager);
        tree.addChild (search, existing, &undoManager);
    }
    else
    {
        tree.addChild (search, 0, &undoManager);
    }
}

bool QLSavedSearches::save()
{
    if (folder == juce::File())
        return false;

    // Written whole or not at all: a failed write leaves the previous "savedsearches.xml" as it was.
    const auto text = tree.toXmlString();
    return saveFailure.note (writeFileWhole (getFile(), [&text] (juce::OutputStream& out)
    {
        return out.writeText (text, false, false, "\n");
    }));
}

void QLSavedSearches::handleAsyncUpdate()
{
    save();
}
