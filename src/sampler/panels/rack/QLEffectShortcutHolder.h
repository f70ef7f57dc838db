#pragma once

#include "QLJuce.h"
#include "waveform/animation/QLAnimatable.h"

#include <boost/signals2/signal.hpp>

#include <map>

class QLEffectShortcut;

/**
    The row of effect shortcuts of a layer's rack: one QLEffectShortcut per effect panel, in the
    layer's effect order. It mirrors the "_on" properties of the layer's parameter tree into the
    shortcuts' toggle states, reports clicks (`shortcutClicked`) and finished reorders
    (`orderChanged`) to the rack, and turns the order into and out of an "fxorder" tree (one
    "item" per shortcut, "name" = its on-parameter id).

    The shortcuts are dragged sideways to reorder them: the row is both the drag container and
    the drop target; passing the centre of a neighbour swaps the two, and the shortcuts slide to
    their places over 0.3 s on the shared component juggler. The row owns its shortcuts, never
    the panels. Message thread only.
*/
class QLEffectShortcutHolder : public juce::Component,
                               public juce::Button::Listener,
                               public juce::ValueTree::Listener,
                               public juce::DragAndDropTarget,
                               public juce::DragAndDropContainer,
                               public juce::Value::Listener
{
public:
    QLEffectShortcutHolder();
    ~QLEffectShortcutHolder() override;

    /** (shortcut, its panel, its on-parameter id, forceToggle). */
    boost::signals2::signal<void (juce::Button*, juce::Component*, juce::String, bool)> shortcutClicked;
    /** The panel of the shortcut a drag has moved, once it is dropped. */
    boost::signals2::signal<void (juce::Component*)> orderChanged;

    /** Adds a shortcut at the end (a visible child, on top) for the panel; the caller sizes the
        row afterwards. */
    QLEffectShortcut* addShortcut (const juce::String& name, juce::Component* panel, const juce::String& onParameterId,
                                   bool isOn);

    int getNumShortcuts() const noexcept  { return shortcuts.size(); }
    QLEffectShortcut* getShortcut (int index) const noexcept  { return shortcuts[index]; }
    /** The panel of the shortcut at that place in the row; null outside the row. */
    juce::Component* getEffectComponent (int index) const;
    /** Every shortcut's width plus the gap after it. */
    int getTotalWidth() const;

    /** Puts the shortcuts in a row from x 0, `spacing` apart; animated, those not in place
        slide there. */
    void layoutShortcuts (bool animate);
    /** The shortcuts the tree names come first, in its order; the others follow as they were;
        unknown names are skipped. */
    void restoreOrder (juce::ValueTree orderTree);
    juce::ValueTree getOrderTree() const;

    void resized() override;
    void paint (juce::Graphics&) override;

    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueChanged (juce::Value&) override {}

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    bool isDragInProgress() const noexcept  { return dragInProgress; }

    static constexpr juce::uint32 backgroundColour = 0xff23242c;
    static constexpr double slideSeconds = 0.3;

private:
    using Juggler = QLAnimatableJuggler<juce::Component>;

    std::map<juce::String, juce::Component*> panelsByName;
    std::map<juce::String, juce::Component*> panelsByParameter;
    int lastDragX = 0;
    Juggler::Ptr juggler;
    juce::OwnedArray<QLEffectShortcut> shortcuts;
    bool dragInProgress = false;
    bool orderMoved = false;
    const int spacing = 3;

    JUCE_DECLARE_NON_COPYABLE (QLEffectShortcutHolder)
};
