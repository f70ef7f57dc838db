#include "waveform/markers/QLMarkerDisplay.h"

#include "foundation/values/QLCFDictionary.h"

QLMarkerDisplay::QLMarkerDisplay()
{
    setComponentID ("markers");
    setInterceptsMouseClicks (false, false);
}

QLMarkerDisplay::~QLMarkerDisplay()
{
    cancelPendingUpdate();
}

void QLMarkerDisplay::setSound (const playerAttributes& sound)
{
    if (sound.sourcePath == shownPath && shownPath.isNotEmpty())
        return;

    shownPath = sound.sourcePath;
    markerList = juce::ValueTree ("markerlist");
    undoManager.clearUndoHistory();

    if (sound.metadata != nullptr && sound.metadata->hasKey ("_MarkerList"))
        if (auto xml = juce::parseXML (sound.metadata->getString ("_MarkerList")))
        {
            const auto parsed = juce::ValueTree::fromXml (*xml);
            for (const auto& mark : parsed)
                if (mark.hasType ("mark"))
                    markerList.appendChild (mark.createCopy(), nullptr);
        }

    repaint();
}

void QLMarkerDisplay::addMarker (const juce::String& name, float fraction)
{
    juce::ValueTree mark ("mark");
    mark.setProperty ("id", name, nullptr);
    mark.setProperty ("inpoint", (double) fraction, nullptr);
    markerList.appendChild (mark, &undoManager);
    triggerAsyncUpdate();
    repaint();
}

void QLMarkerDisplay::handleAsyncUpdate()
{
    markersChanged (markerList);
}

void QLMarkerDisplay::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xffffd700));
    const float w = (float) getWidth(), h = (float) getHeight();
    for (const auto& mark : markerList)
    {
        const float x = w * (float) (double) mark.getProperty ("inpoint", 0.0);
        juce::Path flag;
        flag.addTriangle (x, 0.0f, x + 6.0f, h * 0.5f, x, h);
        g.fillPath (flag);
    }
}
