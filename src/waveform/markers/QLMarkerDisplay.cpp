/*
 * Holds the marker list as a tree and mirrors it in items. Edits change the tree and trigger the
 * asynchronous update, which sorts, rebuilds and emits markersChanged; removing and renaming also
 * rebuild at once, so the strip is right before the update arrives. Loading a sound rebuilds
 * without the signal, so it is not announced as an edit.
 */
#include "waveform/markers/QLMarkerDisplay.h"

#include "foundation/formats/QLJuceXml.h"
#include "foundation/values/QLCFDictionary.h"
#include "search/markerorder/CompareByInpoint.h"
#include "waveform/markers/QLWaveMarkerItem.h"

#include <algorithm>

QLMarkerDisplay::QLMarkerDisplay()
{
    setComponentID ("markers");
    setInterceptsMouseClicks (true, true);
    listenTo (markers);
}

QLMarkerDisplay::~QLMarkerDisplay()
{
    cancelPendingUpdate();
    markers.removeListener (this);
    items.clear();
}

void QLMarkerDisplay::listenTo (const juce::ValueTree& tree)
{
    // The listener is attached to this ValueTree object, not to the data it refers to. It is off
    // during the assignment, so the swap is not reported to the display as a redirected tree.
    markers.removeListener (this);
    markers = tree;
    markers.addListener (this);
}

void QLMarkerDisplay::setPlayerAttributes (const playerAttributes& sound)
{
    if (sound.sourcePath != attributes.sourcePath)
    {
        // An empty list comes first, so missing or unreadable XML cannot leave the previous
        // sound's markers in place.
        listenTo (juce::ValueTree ("markerlist"));
        // The recorded actions refer to the tree just replaced.
        undoManager.clearUndoHistory();

        if (sound.metadata != nullptr && sound.metadata->hasKey ("_MarkerList"))
            if (auto xml = parseJuceXml (sound.metadata->getString ("_MarkerList")))
            {
                const auto parsed = juce::ValueTree::fromXml (*xml);
                if (parsed.isValid())
                    listenTo (parsed);
            }

        rebuildItems();
    }

    // Stored for an unchanged path too: the metadata is refreshed while the edited list stays.
    attributes = sound;
}

void QLMarkerDisplay::addMarker (const juce::String& name, float fraction)
{
    juce::ValueTree mark ("mark");
    // The mark is still outside the list, so its properties need no undo action; the append
    // records it complete.
    mark.setProperty ("id", name, nullptr);
    mark.setProperty ("inpoint", (double) fraction, nullptr);
    markers.appendChild (mark, &undoManager);
    triggerAsyncUpdate();
}

void QLMarkerDisplay::removeMarker (juce::ValueTree mark)
{
    const int before = markers.getNumChildren();
    markers.removeChild (mark, &undoManager);
    // removeChild ignores a tree that is not a child, so only the count shows whether anything was
    // removed.
    if (markers.getNumChildren() != before - 1)
    {
        jassertfalse;
        juce::Logger::writeToLog ("QLMarkerDisplay::removeMarker: the tree was not one of the markers ("
                                  + juce::String (__FILE__) + ":" + juce::String (__LINE__) + ")");
    }
    rebuildItems();
    triggerAsyncUpdate();
}

void QLMarkerDisplay::markerRenamed (juce::ValueTree)
{
    rebuildItems();
    triggerAsyncUpdate();
}

void QLMarkerDisplay::handleAsyncUpdate()
{
    if (markers.isValid())
    {
        QLInpointComparator byInpoint;
        // The false lets marks with equal inpoints end up in any order among themselves.
        markers.sort (byInpoint, nullptr, false);
    }

    rebuildItems();
    markersChanged (markers);
}

void QLMarkerDisplay::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    static const juce::Identifier dirty ("dirty");
    // Removing the property calls this method again; by then the mark no longer has it, so the
    // test fails and the recursion ends.
    if (property == dirty && tree.hasProperty (dirty))
    {
        tree.removeProperty (dirty, nullptr);
        triggerAsyncUpdate();
    }
}

void QLMarkerDisplay::rebuildItems()
{
    removeAllChildren();
    items.clear();

    for (auto mark : markers)
    {
        auto* item = items.add (new QLWaveMarkerItem (mark, &undoManager));
        item->onRemove = [this] (juce::ValueTree t) { removeMarker (t); };
        item->onRename = [this] (juce::ValueTree t) { markerRenamed (t); };
        addAndMakeVisible (item);
        // Must follow addAndMakeVisible, since the item takes its height from its parent.
        item->updateBounds (getWidth());
    }
    repaint();
}

void QLMarkerDisplay::resized()
{
    for (auto* item : items)
        item->updateBounds (getWidth());
}
