#pragma once

#include "QLJuce.h"

#include <memory>

class QLEnvelopeComponent;
class QLFlexNode;
class QLInterfaceButton;
class QLLayerParameterHolder;
class QLOverviewTimeline;
class QLTimelineAdjuster;
class QLVSEControls;

/**
    The "ENVELOPES" frame of a layer's sound controls. It shows one of the layer's LFO and timed
    envelope editors at a time through a viewport that never scrolls by itself (the owner animates
    getScrollY / setScrollY from one row to the next), with a time ruler and the timed-envelope
    controls for timed envelopes, and a gear menu of presets, copy and paste, the user's presets
    (the "*.xml" files under "Ferrite/Envelopes" of the support folder) and the LFO retrigger
    switches.

    The editors belong to the owner; the holder only places them, one viewport height each.
    Message thread only.
*/
class QLEnvelopeHolder : public juce::Component
{
public:
    explicit QLEnvelopeHolder (QLLayerParameterHolder* layerHolder);
    ~QLEnvelopeHolder() override;

    /** Adds the editor to the content (visible, on top) as the next row. */
    void addEnvelope (QLEnvelopeComponent* editor);
    /** The editor's row; -1 for null or an editor not added. */
    int indexOfEnvelope (const QLEnvelopeComponent* editor) const;

    /** Configures the holder for one envelope: a timed one shows the ruler and the controls
        and has them read and write the properties prefix + "loop", "release", "rnddir", "range"
        and "duration" of the layer tree; an LFO (timed false, empty prefix) hides both. */
    void showEnvelope (bool timed, juce::ValueTree layerTree, const juce::String& prefix);

    /** The viewport's height, which is the height of one editor row. */
    int getViewHeight() const;
    int getScrollY() const;
    /** Keeps the horizontal view position. */
    void setScrollY (int y);

    /** The row node under the body; the owner restyles it and puts its tab labels' nodes in. */
    QLFlexNode* getLabelRowNode() const noexcept  { return labelRow; }

    /** The row of the editor shown (an int), written by the owner; resized and the menu read it. */
    juce::Value currentEnvelopeIndex;

    /** Pops up the gear menu; its result goes to envelopeMenuItemChosen. */
    void showEnvelopeMenu();
    /** Carries out a gear-menu item, user presets found afresh. */
    void envelopeMenuItemChosen (int id);
    /** The same with the user-preset list the menu was built from (item 300 + i is file i). */
    void envelopeMenuItemChosen (int id, const juce::Array<juce::File>& presetFiles);

    /** The gear menu, filling presetFiles with the user presets in the order found. */
    juce::PopupMenu createEnvelopeMenu (juce::Array<juce::File>& presetFiles) const;
    /** "Ferrite/Envelopes" in the support folder. */
    static juce::File getUserPresetFolder();
    /** Every "*.xml" file in the folder and its subfolders, in the order found, hidden ones
        included (their positions keep their numbers); none when the folder is missing. Links
        that lead back into the folder are not followed round. */
    static juce::Array<juce::File> findUserPresets (const juce::File& folder);

    /** The editor at currentEnvelopeIndex, or null when the index is out of range. */
    QLEnvelopeComponent* getCurrentEditor() const;
    const juce::Array<QLEnvelopeComponent*>& getEditors() const noexcept  { return editors; }

    juce::Component& getContent() const noexcept           { return *content; }
    QLOverviewTimeline& getTimeline() const noexcept       { return *timeline; }
    QLTimelineAdjuster& getTimelineAdjuster() const noexcept  { return *timelineAdjuster; }
    QLVSEControls& getControls() const noexcept            { return *controls; }
    QLInterfaceButton& getGearButton() const noexcept      { return *gearButton; }
    juce::Viewport& getViewport() noexcept                 { return viewport; }
    QLLayerParameterHolder* getLayerHolder() const noexcept  { return layerHolder; }

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr float minimumDuration = 0.5f;
    static constexpr float maximumDuration = 300.0f;

private:
    void setDuration (juce::ValueTree tree, const juce::String& prefix, float seconds);

    juce::Array<QLEnvelopeComponent*> editors;
    std::unique_ptr<juce::Component> content;
    std::unique_ptr<QLOverviewTimeline> timeline;
    std::unique_ptr<QLTimelineAdjuster> timelineAdjuster;
    std::unique_ptr<QLVSEControls> controls;
    std::unique_ptr<QLInterfaceButton> gearButton;
    juce::Viewport viewport;
    QLFlexNode* root = nullptr;
    QLFlexNode* labelRow = nullptr;
    QLFlexNode* timelineRow = nullptr;
    QLFlexNode* controlsNode = nullptr;
    QLLayerParameterHolder* const layerHolder;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QLEnvelopeHolder)
    JUCE_DECLARE_NON_COPYABLE (QLEnvelopeHolder)
};
