/*
 * Mirrors a regions tree as widgets on a container and offers the edits that add, replace or clear
 * its regions. The edits touch the tree alone; the base class hears the change during the call and
 * makes or destroys the widget through the overrides here. Positions run the same way, from a
 * property change to the widget's cached ends and on to placeRegion.
 */
#include "waveform/regions/FerriteRegionList.h"

const juce::Identifier FerriteRegionList::regionsType ("regions");
const juce::Identifier FerriteRegionList::regionType ("region");
const juce::Identifier FerriteRegionList::inProperty ("in");
const juce::Identifier FerriteRegionList::outProperty ("out");
const juce::Identifier FerriteRegionList::recallProperty ("recall");

FerriteRegionList::FerriteRegionList (const juce::ValueTree& regionsTree, juce::Component* containerComponent,
                                      bool isEditable)
    : ValueTreeObjectList<FerriteRegion> (regionsTree),
      regions (regionsTree),
      container (containerComponent),
      editable (isEditable ? 1 : 0)
{
    buildObjects();

    // buildObjects fills the array without calling onObjectAdded, so the first widgets are shown
    // and placed here.
    for (auto* region : objects)
        onObjectAdded (region);
}

FerriteRegionList::~FerriteRegionList()
{
    // Listening stops first, so that no tree change can reach the list while its widgets are being
    // deleted.
    regions.removeListener (this);
    releaseObjects();
}

bool FerriteRegionList::acceptsTree (const juce::ValueTree& tree) const
{
    return tree.hasType (regionType);
}

FerriteRegion* FerriteRegionList::makeObjectFor (const juce::ValueTree& tree)
{
    return new FerriteRegion (tree, editable != 0);
}

void FerriteRegionList::destroyObject (FerriteRegion* region)
{
    delete region;
}

void FerriteRegionList::onObjectAdded (FerriteRegion* region)
{
    if (container == nullptr)
        return;

    container->addAndMakeVisible (region);
    placeRegion (*region);
}

void FerriteRegionList::onObjectRemoved (FerriteRegion* region)
{
    if (container != nullptr)
        container->removeChildComponent (region);
}

void FerriteRegionList::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // A listener also hears changes to the regions tree itself, such as "recall", and to deeper
    // descendants; just direct region children pass.
    if (! tree.hasType (regionType) || tree.getParent() != regions)
        return;

    if (auto* region = findRegion (tree))
        region->regionPropertyChanged (tree, property);
}

FerriteRegion* FerriteRegionList::findRegion (const juce::ValueTree& regionTree) const
{
    jassert (regionTree.hasType (regionType));
    // The child index serves directly as the array index, which relies on every child having a
    // widget in the same order.
    const int index = regionTree.getParent().indexOf (regionTree);
    return juce::isPositiveAndBelow (index, objects.size()) ? objects.getUnchecked (index) : nullptr;
}

void FerriteRegionList::addRegion (float in, float out)
{
    // Both ends are set before the tree is attached, because addChild makes the widget at once and
    // it reads them in its constructor.
    juce::ValueTree region (regionType);
    region.setProperty (inProperty, (double) in, nullptr);
    region.setProperty (outProperty, (double) out, nullptr);

    // Before the first region that starts at or after the new one: a new region goes before
    // those with the same start.
    int index = 0;
    // With starts 0.25, 0.5 and 0.5, a new region at 0.5 stops at index 1, ahead of its equals.
    while (index < regions.getNumChildren()
           && (double) regions.getChild (index).getProperty (inProperty, 0.0) < (double) in)
        ++index;

    regions.addChild (region, index, nullptr);
}

void FerriteRegionList::layoutRegions()
{
    if (container == nullptr)
        return;

    for (auto* region : objects)
        placeRegion (*region);
}

// Callers check the container for null first. Each edge is rounded by itself, so regions that
// share an end meet without a gap: 0.333 to 0.667 of 100 pixels gives x 33 and width 34.
void FerriteRegionList::placeRegion (FerriteRegion& region) const
{
    const double w = (double) container->getWidth();
    const int x = juce::roundToInt (w * region.getStart());
    region.setBounds (x, 0, juce::roundToInt (w * region.getEnd()) - x, FerriteRegion::height);
}

// The target is emptied before the source is read, so they must be different trees. The source's
// order is kept as it is.
void FerriteRegionList::replaceRegions (juce::ValueTree target, const juce::ValueTree& source)
{
    target.setProperty (recallProperty, true, nullptr);
    target.removeAllChildren (nullptr);

    for (const auto& child : source)
    {
        const double in = child.getProperty (inProperty, 0.0);
        const double out = child.getProperty (outProperty, 0.0);
        if (in == 0.0 && out == 0.0)
            continue;   // an empty region left at the origin by an older writer

        // A tree node can have just one parent, so a copy is added and the source keeps its own
        // child.
        target.appendChild (child.createCopy(), nullptr);
    }

    target.removeProperty (recallProperty, nullptr);
}

void FerriteRegionList::clearRegions (juce::ValueTree target)
{
    target.setProperty (recallProperty, true, nullptr);
    target.removeAllChildren (nullptr);
    target.removeProperty (recallProperty, nullptr);
}
