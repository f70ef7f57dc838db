#pragma once

#include "waveform/regions/FerriteRegion.h"
#include "waveform/regions/ValueTreeObjectList.h"

/**
    Keeps one FerriteRegion widget per "region" child of a regions tree and places them on a
    container (the overview container, or any component standing for the sound's length): the
    widgets come and go with the trees, follow their "in" and "out", and are deleted with the
    list. The overview container owns one list at a time and replaces it when its regions tree
    changes. Message thread only.

    Regions tree: type "regions", children of type "region" with the doubles "in" and "out"
    (fractions of the sound); "recall" is set on it while the whole set is being replaced, so
    that the listeners that store regions can tell a reload from an edit.
*/
class FerriteRegionList : public ValueTreeObjectList<FerriteRegion>
{
public:
    static const juce::Identifier regionsType, regionType, inProperty, outProperty, recallProperty;

    /** Builds and places a widget per region on `container` (which may be null: then the list
        keeps widgets that nobody shows). */
    FerriteRegionList (const juce::ValueTree& regionsTree, juce::Component* container, bool editable);
    ~FerriteRegionList() override;

    /** Inserts a region before the first one that starts at or after `in`, so additions keep
        the children ordered by start. Written without undo; the widget follows. */
    void addRegion (float in, float out);
    /** Places every widget over the container's top 20 pixels; nothing without a container. */
    void layoutRegions();
    /** The widget of a region tree (by its child index), null when there is none. */
    FerriteRegion* findRegion (const juce::ValueTree& regionTree) const;

    juce::ValueTree getRegionsTree() const  { return regions; }
    bool isEditable() const noexcept  { return editable != 0; }
    int getNumRegions() const noexcept  { return objects.size(); }

    /** Replaces every child of `regions` by a copy of each region of `source` except those whose
        "in" and "out" are both 0, with "recall" set while it happens. */
    static void replaceRegions (juce::ValueTree regions, const juce::ValueTree& source);
    /** Empties `regions` with "recall" set while it happens. */
    static void clearRegions (juce::ValueTree regions);

    bool acceptsTree (const juce::ValueTree& tree) const override;
    FerriteRegion* makeObjectFor (const juce::ValueTree& tree) override;
    void destroyObject (FerriteRegion* region) override;
    void onObjectAdded (FerriteRegion* region) override;
    void onObjectRemoved (FerriteRegion* region) override;
    void onOrderChanged() override {}
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

private:
    void placeRegion (FerriteRegion& region) const;

    juce::ValueTree regions;
    juce::Component::SafePointer<juce::Component> container;
    int editable = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FerriteRegionList)
};
