#pragma once

#include "QLJuce.h"
#include "sampler/pages/modulation/ModulationTargetTable.h"

#include <memory>

class QLFlexNode;
class QLInterfaceButton;
class QLLookupSlider;
class QLModulationPowerButton;
class QLModulationTreeViewItem;
class QLPopupSlider;

/**
    The editor of one modulation routing (a "mod" child of a layer's "modsettings" tree), the
    row of its item in the modulation page's list. From left to right: the power sphere, the
    source chooser, the destination picker, the invert button, the glide and rate knobs, the
    jitter and multiplier knobs, the range slider and the trash button, laid out by flexbox.
    Which controls show, which destinations are offered and how the range behaves follow the
    routing's source. The row keeps no values of its own: every control refers to a property of
    the routing, written without an undo manager; the engine's listener on the tree moves a
    chosen "newcc" into "cc" inside the write, before the row reads it back.

    Rows are made by their tree items and made anew whenever a routing is added, removed or
    moved. Message thread only.
*/
class QLModulationTreeViewComponent : public juce::Component,
                                      private juce::Value::Listener
{
public:
    QLModulationTreeViewComponent (const juce::ValueTree& routing, QLModulationTreeViewItem* ownerItem);
    ~QLModulationTreeViewComponent() override;

    /** The menu of a right-click on the row (1 "Duplicate", 2 "Delete") and what its items do:
        a deep copy of the routing appended at the end of the list, or the routing removed. */
    juce::PopupMenu createContextMenu() const;
    void contextMenuItemChosen (int result);

    /** Applies the rules of the routing's current source ("cc") to the row's controls. */
    void sourceChanged();
    /** What choosing a destination menu item does. */
    void destinationChosen (int itemId);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    const juce::ValueTree& getRouting() const noexcept  { return routing; }
    juce::Button& getPowerButton() const noexcept;
    QLInterfaceButton& getInvertButton() const noexcept       { return *invertButton; }
    QLLookupSlider& getSourceChooser() const noexcept         { return *sourceChooser; }
    QLPopupSlider& getDestinationPicker() const noexcept      { return *destPicker; }
    juce::Slider& getRangeSlider() const noexcept             { return *rangeSlider; }
    juce::Slider& getFrequencyKnob() const noexcept           { return *freqKnob; }
    juce::Slider& getSmoothingKnob() const noexcept           { return *smoothKnob; }
    juce::Slider& getMultiplierKnob() const noexcept          { return *multiplierKnob; }
    juce::Slider& getJitterKnob() const noexcept              { return *jitterKnob; }
    QLInterfaceButton& getTrashButton() const noexcept        { return *trashButton; }

private:
    void valueChanged (juce::Value&) override;
    void slotCountChanged();
    void buildLayout();
    void applyRandomGeneratorRule();
    /** Moves the chooser to an entry now and lets it write "newcc" (and run onChange) on a later
        message-loop turn, once for any number of moves in one turn; nothing when it is there. */
    void setChooserValueLater (int index);

    std::unique_ptr<QLModulationPowerButton> powerButton;
    std::unique_ptr<QLInterfaceButton> invertButton;
    std::unique_ptr<QLLookupSlider> sourceChooser;
    std::unique_ptr<QLPopupSlider> destPicker;
    std::unique_ptr<juce::Slider> rangeSlider;
    std::unique_ptr<juce::Slider> freqKnob;
    std::unique_ptr<juce::Slider> smoothKnob;
    std::unique_ptr<juce::Slider> multiplierKnob;
    std::unique_ptr<juce::Slider> jitterKnob;
    std::unique_ptr<QLInterfaceButton> trashButton;
    juce::ValueTree routing;
    QLFlexNode* layoutRoot = nullptr;
    QLFlexNode* sourceNode = nullptr;
    ModulationTargetTable::Holder table;
    QLModulationTreeViewItem* ownerItem = nullptr;
    juce::Value slotCount;
    bool chooserWritePending = false;

    JUCE_DECLARE_NON_COPYABLE (QLModulationTreeViewComponent)
};
