#pragma once

#include "QLJuce.h"

/**
    The widget of one region on the overview container: a band over the container's top 20
    pixels from the region's "in" to its "out" (fractions of the sound). An editable region has
    two drag handles and a context menu ("REMOVE REGION", "REMOVE ALL REGIONS"); a region of a
    sampler sound is shown only. The region is its tree: the widget keeps no value of its own
    beyond a cached copy of "in" and "out", and every edit is written to the tree, whose list
    (FerriteRegionList) creates, places and deletes the widgets.
*/
class FerriteRegion : public juce::Component
{
public:
    /** One of a region's two drag handles. Role 0 is the start handle, which writes "in"; role 1
        the end handle, which writes "out". The handles exchange roles when they cross, so a
        drag never makes "in" greater than "out". */
    class RegionMarker : public juce::Component
    {
    public:
        RegionMarker (const juce::ValueTree& regionTree, const juce::Identifier& propertyName, int initialRole);
        ~RegionMarker() override;

        void toggleRole();
        int getRole() const noexcept  { return role; }
        juce::Identifier getProperty() const  { return property; }
        /** The nearest FerriteRegion ancestor, or null. */
        FerriteRegion* findRegion() const;

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        juce::ValueTree state;
        juce::Identifier property;
        int pressX = 0;
        int role = 0;
        juce::Path shape;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RegionMarker)
    };

    static constexpr int height = 20;
    static constexpr int handleWidth = 7;
    static constexpr juce::uint32 editableColour = 0x46bebebe;
    static constexpr juce::uint32 fixedColour = 0xaf35ae13;

    FerriteRegion (const juce::ValueTree& regionTree, bool isEditable);
    ~FerriteRegion() override;

    /** A property of the region's tree changed: rereads the cached ends and has the parent
        place every region again. */
    void regionPropertyChanged (const juce::ValueTree& tree, const juce::Identifier& property);
    /** Both handles exchange roles; the cached ends are reread. */
    void swapMarkers();

    bool isEditable() const noexcept  { return editable != 0; }
    double getStart() const noexcept  { return cachedStart; }
    double getEnd() const noexcept    { return cachedEnd; }
    RegionMarker* getInHandle() const noexcept   { return inHandle.get(); }
    RegionMarker* getOutHandle() const noexcept  { return outHandle.get(); }

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The region tree; the list finds a widget by it. */
    juce::ValueTree state;

    /** The context menu's answer: 1 removes this region (and deletes this widget through the
        list), 2 asks before removing every region; anything else does nothing. */
    void performMenuItem (int result);

private:
    void readCachedValues();

    double cachedStart = 0.0, cachedEnd = 0.0;
    int editable = 0;
    std::unique_ptr<RegionMarker> inHandle, outHandle;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FerriteRegion)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FerriteRegion)
};
