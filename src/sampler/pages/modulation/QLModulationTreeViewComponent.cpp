/*
 * Runs the row of controls that edits one modulation routing. The knobs and the range slider are
 * bound to properties of the routing's tree, so a drag writes there directly. The source chooser
 * leads the rest: its onChange calls sourceChanged, which reads "cc" and decides which controls
 * show and which targets the picker offers. A picked menu item goes through destinationChosen into
 * "dest". A change of the parent's "slotcount" rebuilds the chooser's list and then takes the same
 * path. Removal by the trash button and the chooser's own write are posted to the message loop, so
 * that the current call can finish first.
 */
#include "sampler/pages/modulation/QLModulationTreeViewComponent.h"

#include "app/branding/QLCustomization.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/flex/QLFlexNode.h"
#include "sampler/pages/look/QLSamplerStepSliderLookAndFeel.h"
#include "sampler/pages/modulation/QLModulationPowerButton.h"
#include "sampler/pages/modulation/QLModulationTreeViewItem.h"
#include "sampler/pages/modulation/QLPopupSlider.h"
#include "sampler/pages/theme/QLDefaultLookAndFeel.h"
#include "sampler/pages/theme/QLSamplerFonts.h"
#include "sampler/pages/slider/QLLookupSlider.h"
#include "sampler/panels/layer/QLSamplerLayerComponent.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/layout/QLYogaLayout.h"

namespace
{
using RowEdge = QLFlexNode::Edge;
using RowAlign = QLFlexNode::Align;

QLInterfaceButtonStyle routingButtonStyle (const juce::String& iconName, juce::uint32 onColour, int size, int inset)
{
    QLInterfaceButtonStyle style;
    style.normalPath = QLCustomization::getInstance()->getPath (iconName);
    style.toggledPath = style.normalPath;
    style.toggledOnColour = onColour;
    style.fillColour = 0xff999999;
    style.outlineColour = 0;
    style.width = style.height = size;
    style.insetTop = style.insetLeft = style.insetBottom = style.insetRight = inset;
    style.placement = juce::Justification::centred;
    return style;
}

void setUpRoutingKnob (juce::Slider& knob, juce::Component& row)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    knob.setPopupDisplayEnabled (true, true, &row);
}

/** Shows the message box once the handler that found the fault has finished. */
void postRoutingError (const char* text)
{
    const juce::String message (text);
    juce::MessageManager::callAsync ([message] { QLAlertPresenter::showMessage (TRANS ("Error"), TRANS (message)); });
}

QLFlexNode* addRoutingNode (QLFlexNode* parent, juce::Component* component, float width = QLFlexNode::undefined,
                            float height = QLFlexNode::undefined)
{
    return parent->appendNewChild (component, width, height);
}
}

//==============================================================================
QLModulationTreeViewComponent::QLModulationTreeViewComponent (const juce::ValueTree& tree, QLModulationTreeViewItem* item)
    : routing (tree), ownerItem (item)
{
    setWantsKeyboardFocus (false);
    setLookAndFeel (&QLDefaultLookAndFeel::getInstance());

    powerButton = std::make_unique<QLModulationPowerButton> (routing);
    addAndMakeVisible (*powerButton);

    invertButton = std::make_unique<QLInterfaceButton> ("phase", true);
    invertButton->setStyle (routingButtonStyle ("polarity", 0xff99c954, 25, 3), false);
    invertButton->setToggleState ((bool) routing["invert"], juce::dontSendNotification);
    invertButton->clicked.connect ([this] (bool on) { routing.setProperty ("invert", on, nullptr); });
    addAndMakeVisible (*invertButton);

    multiplierKnob = std::make_unique<juce::Slider>();
    setUpRoutingKnob (*multiplierKnob, *this);
    multiplierKnob->setTooltip (TRANS ("Multiplier"));
    multiplierKnob->setRange (0.25, 6.0, 0.0);
    multiplierKnob->setDoubleClickReturnValue (true, 1.0);
    multiplierKnob->setTextValueSuffix (" x");
    // The default goes in before the binding: a missing property reads as 0, below the knob's
    // minimum of 0.25, instead of the neutral 1.
    if (! routing.hasProperty ("multiplier"))
        routing.setProperty ("multiplier", 1.0, nullptr);
    multiplierKnob->getValueObject().referTo (routing.getPropertyAsValue ("multiplier", nullptr));
    addAndMakeVisible (*multiplierKnob);

    jitterKnob = std::make_unique<juce::Slider>();
    setUpRoutingKnob (*jitterKnob, *this);
    jitterKnob->setTooltip (TRANS ("Jitter(Randomness)"));
    jitterKnob->setRange (0.0, 4.0, 1.0);
    jitterKnob->setDoubleClickReturnValue (true, 0.0);
    if (! routing.hasProperty ("jitter"))
        routing.setProperty ("jitter", 0, nullptr);
    jitterKnob->getValueObject().referTo (routing.getPropertyAsValue ("jitter", nullptr));
    addAndMakeVisible (*jitterKnob);

    freqKnob = std::make_unique<juce::Slider>();
    setUpRoutingKnob (*freqKnob, *this);
    freqKnob->setRange (0.00001, 20.0, 0.0);
    // Gives the low rates most of the travel: 1 Hz sits at (1/20)^0.3, about 41 % of the way, and
    // the middle of the knob is about 2 Hz.
    freqKnob->setSkewFactor (0.3);
    freqKnob->setDoubleClickReturnValue (true, 1.0);
    freqKnob->setTextValueSuffix ("Hz");
    freqKnob->getValueObject().referTo (routing.getPropertyAsValue ("freq", nullptr));
    addAndMakeVisible (*freqKnob);

    smoothKnob = std::make_unique<juce::Slider>();
    setUpRoutingKnob (*smoothKnob, *this);
    smoothKnob->setRange (0.0, 1.0, 0.0);
    smoothKnob->setDoubleClickReturnValue (true, 0.0);
    smoothKnob->setTextValueSuffix ("Secs");
    smoothKnob->setTooltip (TRANS ("Smoothing"));
    smoothKnob->getValueObject().referTo (routing.getPropertyAsValue ("smooth", nullptr));
    addAndMakeVisible (*smoothKnob);

    // The slot envelopes join the sources in the slot-count handler below.
    sourceChooser = std::make_unique<QLLookupSlider> ("newcc", routing);
    addAndMakeVisible (*sourceChooser);
    sourceChooser->onChange = [this] { sourceChanged(); };
    // Shares the parent's property, so the routing must already have its parent when the row is
    // made.
    slotCount.referTo (routing.getParent().getPropertyAsValue ("slotcount", nullptr));
    slotCount.addListener (this);
    sourceChooser->setLookupItems (table->sourceNames);
    sourceChooser->setLookupValues (juce::var (*table->sourceCodes.getArray()));

    destPicker = std::make_unique<QLPopupSlider> ("dest", routing);
    addAndMakeVisible (*destPicker);
    destPicker->menu = table->targetsMenu;
    destPicker->menu.setLookAndFeel (&QLDefaultLookAndFeel::getInstance());
    destPicker->onChoose = [this] (int itemId) { destinationChosen (itemId); };
    // The label is not bound to "dest", so it is set here and again in destinationChosen. An empty
    // "dest" shows "NONE".
    destPicker->labelText = table->getShortLabel (routing["dest"].toString());
    destPicker->repaint();

    rangeSlider = std::make_unique<juce::Slider> (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox);
    rangeSlider->setLookAndFeel (&QLSamplerStepSliderLookAndFeel::getInstance());
    rangeSlider->setRange (0.0, 1.0, 0.0);
    // All three values are bound at once; the slider's style decides which count: "min" and "max"
    // with two thumbs, "amount" as a bar.
    rangeSlider->getMinValueObject().referTo (routing.getPropertyAsValue ("min", nullptr));
    rangeSlider->getMaxValueObject().referTo (routing.getPropertyAsValue ("max", nullptr));
    rangeSlider->getValueObject().referTo (routing.getPropertyAsValue ("amount", nullptr));
    addAndMakeVisible (*rangeSlider);

    trashButton = std::make_unique<QLInterfaceButton> ("trash", false);
    trashButton->setStyle (routingButtonStyle ("trash", 0xff89b944, 15, 2), true);
    trashButton->clicked.connect ([this] (bool)
    {
        // Removing the routing rebuilds every row, this one and its button included: it is done
        // once the click has been delivered.
        juce::ValueTree removed (routing);
        juce::MessageManager::callAsync ([removed]() mutable
        {
            // The parent is looked up when the message runs; if the routing has left it by then,
            // nothing is removed. The captured tree keeps the data alive meanwhile.
            auto parent = removed.getParent();
            if (parent.isValid())
                parent.removeChild (removed, nullptr);
        });
    });
    addAndMakeVisible (*trashButton);

    // These two come last and in this order: slotCountChanged ends in sourceChanged, which uses
    // the controls made above and calls resized, and resized needs layoutRoot.
    buildLayout();
    slotCountChanged();
}

QLModulationTreeViewComponent::~QLModulationTreeViewComponent()
{
    QLFlexNode::freeRecursive (layoutRoot);
    slotCount.removeListener (this);
    rangeSlider->setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

juce::Button& QLModulationTreeViewComponent::getPowerButton() const noexcept
{
    return *powerButton;
}

//==============================================================================
void QLModulationTreeViewComponent::buildLayout()
{
    layoutRoot = QLFlexNode::create();
    layoutRoot->setFlexGrow (1.0f);

    auto* row = layoutRoot->appendNewChild();
    row->setFlexDirection (QLFlexNode::Direction::Row);
    row->setFlexGrow (1.0f);
    row->setJustifyContent (QLFlexNode::Justify::SpaceBetween);

    addRoutingNode (row, powerButton.get(), 13.0f, 13.0f)->setAlignSelf (RowAlign::Center);
    sourceNode = addRoutingNode (row, sourceChooser.get());
    // An aspect ratio is width over height, so the row's height sets the width: at 20 high the
    // chooser is 104 wide and the picker, at 8.2, 164.
    sourceNode->setAspectRatio (5.2f);
    sourceNode->setMargin (RowEdge::Left, 5.0f);
    auto* destNode = addRoutingNode (row, destPicker.get());
    destNode->setAspectRatio (8.2f);
    destNode->setMargin (RowEdge::Left, 10.0f);

    auto* group = row->appendNewChild();
    group->setFlexGrow (1.0f);
    // The group and the range slider both grow into the free width; at 280 the group stops and the
    // slider takes the rest.
    group->setMaxWidth (280.0f);
    group->setFlexDirection (QLFlexNode::Direction::Row);

    auto* range = addRoutingNode (row, rangeSlider.get(), QLFlexNode::undefined, 13.0f);
    range->setFlexGrow (1.0f);
    range->setMargin (RowEdge::Left, 5.0f);
    range->setAlignSelf (RowAlign::Center);
    addRoutingNode (row, trashButton.get(), 15.0f, 15.0f)->setAlignSelf (RowAlign::Center);

    auto* invert = addRoutingNode (group, invertButton.get(), 13.0f);
    invert->setAspectRatio (1.0f);
    invert->setMargin (RowEdge::Left, 5.0f);
    invert->setAlignSelf (RowAlign::Center);
    auto* smooth = addRoutingNode (group, smoothKnob.get(), 20.0f, 20.0f);
    smooth->setMargin (RowEdge::Left, 5.0f);
    smooth->setAlignSelf (RowAlign::Center);
    auto* freq = addRoutingNode (group, freqKnob.get(), 20.0f, 20.0f);
    freq->setMargin (RowEdge::Left, 15.0f);
    freq->setAlignSelf (RowAlign::Center);
    group->appendNewChild()->setFlexGrow (1.0f);
    for (auto* knob : { jitterKnob.get(), multiplierKnob.get() })
    {
        auto* node = addRoutingNode (group, knob, 20.0f, 20.0f);
        node->setJustifyContent (QLFlexNode::Justify::FlexEnd);
        node->setMargin (RowEdge::Right, 5.0f);
    }
}

void QLModulationTreeViewComponent::resized()
{
    layoutRoot->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyRootLayout (layoutRoot);
}

//==============================================================================
void QLModulationTreeViewComponent::valueChanged (juce::Value& changed)
{
    if (changed.refersToSameSourceAs (slotCount))
        slotCountChanged();
}

// Offers the slot envelopes ahead of the shared sources and puts the chooser back on the routing's
// source. With "slotcount" 3 the list starts Slot Envelope 1, 2, 3, "-", "LFO 1" and the codes
// 500, 501, 502, 0, 130. Names and codes are inserted in pairs, because the chooser's position
// indexes both.
void QLModulationTreeViewComponent::slotCountChanged()
{
    auto names = table->sourceNames;
    juce::Array<juce::var> codes (*table->sourceCodes.getArray());
    names.insert (0, "-");
    codes.insert (0, 0);
    for (int n = (int) routing.getParent()["slotcount"]; n >= 1; --n)
    {
        names.insert (0, "Slot Envelope " + juce::String (n));
        codes.insert (0, 499 + n);
    }
    sourceChooser->setLookupItems (names);
    sourceChooser->setLookupValues (juce::var (codes));

    // The list moves when the count changes, so the position is looked up again from the code: LFO
    // 1 is at index 1 without slots and at 4 with three. A routing without "cc" reads as 0 and
    // lands on the first separator.
    const int code = (int) routing["cc"];
    int index = -1;
    for (int i = 0; i < codes.size() && index < 0; ++i)
        if ((int) codes.getReference (i) == code)
            index = i;
    if (index < 0)
    {
        jassertfalse; // the routing's source is not offered (a slot envelope above "slotcount")
        index = 0;
    }
    setChooserValueLater (index);

    // Called directly, as setChooserValueLater either does nothing or puts its notification off,
    // and the row must show the right controls now.
    if (sourceChooser->onChange)
        sourceChooser->onChange();
}

void QLModulationTreeViewComponent::setChooserValueLater (int index)
{
    // A slider calls its valueChanged inside setValue, which would write "newcc" (and so "cc")
    // while the rows are still being made: the other rows must see the sources as they stood.
    if ((int) sourceChooser->getValue() == index)
        return;
    sourceChooser->setValue ((double) index, juce::dontSendNotification);
    // One posted call is enough: it works on whatever value the chooser holds when it runs, so
    // later moves are carried by it.
    if (chooserWritePending)
        return;
    chooserWritePending = true;
    juce::Component::SafePointer<QLModulationTreeViewComponent> safe (this);
    juce::MessageManager::callAsync ([safe]
    {
        if (safe == nullptr)
            return;
        // Cleared first, so that a move made during valueChanged can post a message of its own.
        safe->chooserWritePending = false;
        safe->sourceChooser->valueChanged();
    });
}

// Starts from the full menu and the common controls shown, then takes away what the source has no
// use for, so that nothing hidden for the former source stays hidden by mistake. The branches are
// tested in order, and the later, wider ones rely on the earlier ones having taken their codes.
void QLModulationTreeViewComponent::sourceChanged()
{
    destPicker->menu = table->targetsMenu;
    destPicker->menu.setLookAndFeel (&QLDefaultLookAndFeel::getInstance());

    const int code = (int) routing["cc"];
    const auto modulation = routing.getParent();

    // A per-note random source drives one routing only.
    if (code >= 140 && code <= 149)
        for (const auto& other : modulation)
            if (other != routing && (int) other["cc"] == code)
            {
                // This routing gives way: its chooser goes back to entry 0, with the write
                // following in a later message. The method goes on meanwhile and lays the row out
                // for the code still in the tree.
                postRoutingError ("This random modulator has already been used");
                setChooserValueLater (0);
                break;
            }

    for (auto* c : std::initializer_list<juce::Component*> { destPicker.get(), invertButton.get(), smoothKnob.get(),
                                                             freqKnob.get(), rangeSlider.get() })
        c->setVisible (true);
    rangeSlider->setRange (0.0, 1.0, 0.0);
    jitterKnob->setVisible (false);
    multiplierKnob->setVisible (false);

    const auto twoValue = [this] { rangeSlider->setSliderStyle (juce::Slider::TwoValueHorizontal); };

    if (code == 130 || code == 133)
    {
        smoothKnob->setVisible (false);
        twoValue();
    }
    else if (code >= 134 && code <= 137)
    {
        invertButton->setVisible (false);
        twoValue();
        applyRandomGeneratorRule();
    }
    else if (code == 139)
    {
        smoothKnob->setVisible (false);
        freqKnob->setVisible (false);
        rangeSlider->setVisible (false);
        // Note release offers just the power switches. The look-and-feel belongs to the menu
        // object that the assignment replaces, so it is set again after the copy.
        destPicker->menu = table->powerTargetsMenu;
        destPicker->menu.setLookAndFeel (&QLDefaultLookAndFeel::getInstance());
    }
    else if (code >= 500 && code <= 550)
    {
        // Slot envelope n has code 499 + n, so up to 51 slots fall in this range. No other branch
        // shows the multiplier.
        freqKnob->setVisible (false);
        twoValue();
        multiplierKnob->setVisible (true);
    }
    else if (code == 150 || code == 151)
    {
        smoothKnob->setVisible (false);
        freqKnob->setVisible (false);
        twoValue();
    }
    else if (code >= 160 && code <= 162)
    {
        invertButton->setVisible (false);
        smoothKnob->setVisible (false);
        rangeSlider->setVisible (false);
        jitterKnob->setVisible (true);
    }
    else if (code == 163 || code == 164)
    {
        freqKnob->setVisible (false);
    }
    else if (code == 131 || code == 132)
    {
        freqKnob->setVisible (false);
        twoValue();
        // Envelopes 1 and 2 may not be sent to the rack. The iterator walks the top level of the
        // picker's copy and disables the submenu by its text, which must stay equal to the one in
        // buildMenus.
        for (juce::PopupMenu::MenuItemIterator it (destPicker->menu); it.next();)
            if (it.getItem().text == "DSP Rack")
                it.getItem().isEnabled = false;
    }
    else if (code < 140 || code == 155)
    {
        // Of the offered codes, those below 140 that get here are the MIDI controllers 1 to 125
        // and the separators' 0, the rest having matched above; 155 is channel pressure.
        smoothKnob->setVisible (false);
        freqKnob->setVisible (false);
        twoValue();
    }
    else if (code == 148)
    {
        for (auto* c : std::initializer_list<juce::Component*> { destPicker.get(), invertButton.get(), smoothKnob.get(),
                                                                 freqKnob.get(), rangeSlider.get() })
            c->setVisible (false);
    }
    else
    {
        // A one-shot random source: one value, "amount", on a bar.
        for (auto* c : std::initializer_list<juce::Component*> { destPicker.get(), invertButton.get(), smoothKnob.get(),
                                                                 freqKnob.get() })
            c->setVisible (false);
        // Of the offered codes, 140 to 147 and 149 end here. Playback chance, 149, gets a minimum
        // just above 0, which the setRange near the top undoes for the next source.
        rangeSlider->setSliderStyle (juce::Slider::LinearBar);
        if (code == 149)
            rangeSlider->setRange (0.00001, 1.0, 0.0);
    }

    // The row's own size has not changed, so JUCE would not call this by itself after the controls
    // were shown or hidden.
    resized();
}

void QLModulationTreeViewComponent::applyRandomGeneratorRule()
{
    // Routings of one random generator share it: the first leader found leads, the others follow.
    const int code = (int) routing["cc"];
    // A missing "duplicate" counts as leading. With two routings on 134, the first finds no other
    // and becomes leader; the second finds it, hides its own freq and smooth knobs and is marked.
    // The leader, run again, meets only a marked one and keeps leading.
    for (const auto& other : routing.getParent())
        if (other != routing && (int) other["cc"] == code && ! (bool) other.getProperty ("duplicate", false))
        {
            freqKnob->setVisible (false);
            smoothKnob->setVisible (false);
            routing.setProperty ("duplicate", true, nullptr);
            return;
        }
    freqKnob->setVisible (true);
    smoothKnob->setVisible (true);
    routing.setProperty ("duplicate", false, nullptr);
}

void QLModulationTreeViewComponent::destinationChosen (int itemId)
{
    const auto modulation = routing.getParent();
    if (itemId >= 1500 && itemId <= 1599)
    {
        static const juce::String rackPrefix ("layer_rackctl_");
        for (const auto& other : modulation)
        {
            const auto dest = other["dest"].toString();
            if (other == routing || ! dest.startsWith (rackPrefix))
                continue;
            // The id is rebuilt from the stored name: "layer_rackctl_3" gives 3, so item 1503 is
            // taken. The return leaves "dest" and the label as they were.
            const int control = dest.substring (rackPrefix.length()).getIntValue();
            jassert (control > 0);
            if (itemId == 1500 + control)
            {
                postRoutingError ("This destination has been used already");
                return;
            }
        }
    }

    juce::String target;
    const auto found = table->menuIdToTarget.find (itemId);
    if (found != table->menuIdToTarget.end())
        target = found->second;
    else
        jassertfalse; // a menu item without a target

    routing.setProperty ("dest", target, nullptr);
    destPicker->labelText = table->getShortLabel (target);
    destPicker->repaint();

    // Grouped targets have ids below 1000 and pass on the prefix of their name: "stcomp_ratio"
    // highlights "stcomp". Ids from 1001 on are skipped, and a row outside a layer panel
    // highlights nothing.
    if (itemId < 1000 && target.isNotEmpty())
        if (auto* layerPanel = findParentComponentOfClass<QLSamplerLayerComponent>())
            layerPanel->highlightEffect (target.upToFirstOccurrenceOf ("_", false, false));
}

//==============================================================================
juce::PopupMenu QLModulationTreeViewComponent::createContextMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&QLDefaultLookAndFeel::getInstance());
    menu.addItem (1, "Duplicate");
    menu.addItem (2, "Delete");
    return menu;
}

void QLModulationTreeViewComponent::contextMenuItemChosen (int result)
{
    // Either change rebuilds every row, this one included: nothing of the row is used after it.
    juce::ValueTree chosen (routing);
    auto modulation = chosen.getParent();
    if (! modulation.isValid())
        return;
    // A dismissed menu gives 0 and changes nothing. A tree can have one parent only, so
    // duplicating appends a copy, at the end of the list.
    if (result == 1)
        modulation.appendChild (chosen.createCopy(), nullptr);
    else if (result == 2)
        modulation.removeChild (chosen, nullptr);
}

void QLModulationTreeViewComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        return;
    // The menu call returns at once and answers later, when the row may already have been rebuilt.
    juce::Component::SafePointer<QLModulationTreeViewComponent> safe (this);
    createContextMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (getParentComponent()), [safe] (int result)
    {
        if (safe != nullptr)
            safe->contextMenuItemChosen (result);
    });
}

void QLModulationTreeViewComponent::paint (juce::Graphics& g)
{
    // Draws the text right-aligned, ending 2 pixels left of its knob: for a knob at x 300 the text
    // area is 0 to 298. The jmax keeps the width from going negative for a knob at the left edge.
    const auto label = [this, &g] (const juce::Slider& knob, const juce::String& text)
    {
        if (! knob.isVisible())
            return;
        g.setFont (QLSamplerFonts::getInstance()->ralewayBold.withHeight (10.0f));
        g.setColour (juce::Colour (0xffd3d3d3));
        g.drawText (text, 0, 0, juce::jmax (0, knob.getX() - 2), getHeight(), juce::Justification::centredRight, true);
    };
    // sourceChanged never leaves both knobs visible, so the two texts cannot overlap.
    label (*multiplierKnob, TRANS ("MULT:"));
    label (*jitterKnob, TRANS ("JITTER:"));

    // Under the controls, over the two labels.
    if (routing.isValid() && ownerItem != nullptr && ownerItem->isSelected())
        g.fillAll (juce::Colour (0xff496173));
}
