/*
 * Shows one region of a regions tree and turns mouse gestures on it into edits of that tree. A
 * handle drag writes "in" or "out"; the change comes back through the list to
 * regionPropertyChanged, which refreshes the cached ends and has the parent lay the widgets out
 * again. The widget and its handles refer to the same tree node, and a handle's role decides which
 * end it measures and writes. Removal goes through the tree too, and ends with the list deleting
 * this widget.
 */
#include "waveform/regions/FerriteRegion.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "waveform/container/QLOverviewContainer.h"
#include "waveform/regions/FerriteRegionList.h"

namespace
{
    const juce::Identifier regionInId ("in");
    const juce::Identifier regionOutId ("out");
}

//==============================================================================
FerriteRegion::RegionMarker::RegionMarker (const juce::ValueTree& regionTree, const juce::Identifier& propertyName,
                                           int initialRole)
    : state (regionTree), property (propertyName), role (initialRole)
{
}

FerriteRegion::RegionMarker::~RegionMarker() = default;

void FerriteRegion::RegionMarker::toggleRole()
{
    // mouseDrag picks the edge to measure by role and the end to write by property, so the two
    // must change together.
    if (role == 0)
    {
        role = 1;
        property = regionOutId;
    }
    else
    {
        role = 0;
        property = regionInId;
    }
    repaint();
}

FerriteRegion* FerriteRegion::RegionMarker::findRegion() const
{
    return findParentComponentOfClass<FerriteRegion>();
}

void FerriteRegion::RegionMarker::mouseDown (const juce::MouseEvent& e)
{
    pressX = e.x;
}

void FerriteRegion::RegionMarker::mouseDrag (const juce::MouseEvent& e)
{
    // The fractions are relative to the overview container, so under any other parent a drag does
    // nothing.
    auto* container = findParentComponentOfClass<QLOverviewContainer>();
    if (container == nullptr || container->getWidth() <= 0)
        return;

    // The handle's new left edge follows the pointer by the offset of the press inside it.
    const int left = container->getLocalPoint (this, juce::Point<int> (e.x - pressX, 0)).x;
    const float width = (float) container->getWidth();
    // The start handle measures its left edge and the end handle its right one. In a container
    // 1000 wide, a 7 pixel handle whose left edge is at 300 gives 0.3 as start and 0.307 as end.
    const float f = juce::jlimit (0.0f, 1.0f, role == 0 ? (float) left / width
                                                        : (float) (left + getWidth()) / width);

    const float in = (float) (double) state.getProperty (regionInId, 0.0);
    const float out = (float) (double) state.getProperty (regionOutId, 0.0);

    // Crossing the other end exchanges the handles' roles rather than making in > out: the
    // region closes on the other end for this event, and from the next one the dragged handle
    // writes the other property.
    if (role == 0 && f >= out)
    {
        // The roles are exchanged before the write, because the write lays the widgets out at
        // once. With in 0.2 and out 0.5, dragging the start handle to 0.6 stores in = 0.5; the
        // next event then moves "out" with the same handle.
        if (auto* region = findRegion())
            region->swapMarkers();
        state.setProperty (regionInId, (double) out, nullptr);
        return;
    }
    if (role == 1 && in >= f)
    {
        if (auto* region = findRegion())
            region->swapMarkers();
        state.setProperty (regionOutId, (double) in, nullptr);
        return;
    }

    state.setProperty (property, (double) f, nullptr);
}

void FerriteRegion::RegionMarker::paint (juce::Graphics& g)
{
    if (shape.isEmpty())
        return;

    g.setColour (juce::Colour (0xffd7d7d7));
    // The stored triangle points right, as the start handle needs; the end handle draws it turned
    // half a circle about its centre.
    if (role == 0)
        g.fillPath (shape);
    else
        g.fillPath (shape, juce::AffineTransform::rotation (juce::MathConstants<float>::pi,
                                                           (float) getWidth() * 0.5f, (float) getHeight() * 0.5f));
}

void FerriteRegion::RegionMarker::resized()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    shape.clear();
    shape.startNewSubPath (0.0f, 0.0f);
    shape.lineTo (w, h * 0.5f);
    shape.lineTo (0.0f, h);
    shape.closeSubPath();
}

//==============================================================================
FerriteRegion::FerriteRegion (const juce::ValueTree& regionTree, bool isEditable)
    : state (regionTree), editable (isEditable ? 1 : 0)
{
    // A region that is not editable leaves both handle pointers null, which is why swapMarkers and
    // resized test them.
    if (editable)
    {
        inHandle = std::make_unique<RegionMarker> (state, regionInId, 0);
        outHandle = std::make_unique<RegionMarker> (state, regionOutId, 1);
        addAndMakeVisible (*inHandle);
        addAndMakeVisible (*outHandle);
    }
    // The list places a new widget from the cached ends before any property change arrives, so
    // they are read here.
    readCachedValues();
}

FerriteRegion::~FerriteRegion() = default;

void FerriteRegion::readCachedValues()
{
    cachedStart = (double) state.getProperty (regionInId, 0.0);
    cachedEnd = (double) state.getProperty (regionOutId, 0.0);
}

void FerriteRegion::regionPropertyChanged (const juce::ValueTree&, const juce::Identifier& property)
{
    if (property == regionInId)
        cachedStart = (double) state.getProperty (regionInId, 0.0);
    else if (property == regionOutId)
        cachedEnd = (double) state.getProperty (regionOutId, 0.0);

    // The parent (the container) places every region in its resized.
    if (auto* p = getParentComponent())
        p->resized();
}

void FerriteRegion::swapMarkers()
{
    if (inHandle != nullptr)
        inHandle->toggleRole();
    if (outHandle != nullptr)
        outHandle->toggleRole();
    readCachedValues();
    // Exchanging roles does not alter this widget's size, so the handles must be laid out by an
    // explicit call.
    resized();
}

void FerriteRegion::mouseDown (const juce::MouseEvent& e)
{
    if (! editable || ! e.mods.isPopupMenu())
        return;

    juce::PopupMenu menu;
    menu.addItem (1, "REMOVE REGION");
    menu.addItem (2, "REMOVE ALL REGIONS");

    // The menu answers later, and the region may have been removed from the tree by then; the weak
    // reference turns null in that case.
    juce::WeakReference<FerriteRegion> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                        [self] (int result)
                        {
                            if (auto* region = self.get())
                                region->performMenuItem (result);
                        });
}

void FerriteRegion::performMenuItem (int result)
{
    // This local handle keeps the parent tree usable after the removal has deleted the widget and
    // its state member with it.
    auto parentTree = state.getParent();
    if (! parentTree.isValid())
        return;

    if (result == 1)
    {
        // Deletes this widget through the list: nothing may touch `this` afterwards.
        parentTree.removeChild (state, nullptr);
    }
    else if (result == 2)
    {
        if (QLAlertPresenter::askOkCancel ("Remove All Regions", "This will remove all the regions, are you sure?",
                                           QLAlert::Icon::none))
            parentTree.removeAllChildren (nullptr);
    }
}

void FerriteRegion::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (editable ? editableColour : fixedColour));
}

void FerriteRegion::resized()
{
    if (inHandle == nullptr || outHandle == nullptr)
        return;

    // Whichever handle is the start now sits at the left edge.
    auto* start = inHandle->getRole() == 0 ? inHandle.get() : outHandle.get();
    // The end is whichever handle is not the start, so the two never get the same bounds. A region
    // 100 pixels wide has them at 0 and 93.
    auto* end = start == inHandle.get() ? outHandle.get() : inHandle.get();
    start->setBounds (0, 0, handleWidth, getHeight());
    end->setBounds (getWidth() - handleWidth, 0, handleWidth, getHeight());
}
