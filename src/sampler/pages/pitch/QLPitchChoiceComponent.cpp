/*
 * Binds the pitch controls of a layer to their parameters and lays them out with a flex tree
 * holding a bend group, a scrub group and a lag row. The "layer_scrub" property decides the mode:
 * a change to it reaches valueChanged, and applyMode then folds one group, opens the other and
 * lays the panel out again. The flex tree has to exist before applyMode or resized runs, and the
 * destructor frees it by hand.
 */
#include "sampler/pages/pitch/QLPitchChoiceComponent.h"

#include "platform/flex/QLFlexNode.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/pages/look/QLSamplerDragTextLookAndFeel.h"
#include "sampler/pages/look/QLSamplerTextLookAndFeel.h"
#include "sampler/pages/theme/QLSamplerFonts.h"
#include "sampler/pages/slider/QLTextSelector.h"
#include "sampler/presets/widgets/QLScrubToggleButton.h"
#include "widgets/layout/QLYogaLayout.h"

namespace
{
using Edge = QLFlexNode::Edge;

/** A row laid out from its right end, growing, with its two leaves. */
QLFlexNode* addPitchRow (QLFlexNode* group, juce::Component& label, float labelWidth, juce::Component& control)
{
    auto* row = group->appendNewChild();
    row->setFlexDirection (QLFlexNode::Direction::Row);
    // Packing from the end keeps the controls aligned at the right edge. With a 35 pixel control
    // and the 5 pixel margin, each label ends 40 pixels from that edge.
    row->setJustifyContent (QLFlexNode::Justify::FlexEnd);
    row->setFlexGrow (1.0f);
    auto* labelNode = row->appendNewChild (&label, labelWidth);
    labelNode->setMargin (Edge::Right, 5.0f);
    labelNode->setMaxHeight (20.0f);
    auto* controlNode = row->appendNewChild (&control, 35.0f);
    controlNode->setMaxHeight (20.0f);
    return row;
}
}

QLPitchChoiceComponent::QLPitchChoiceComponent (QLLayerParameterHolder& l) : QLFXBase (l)
{
    setComponentID ("pitch");
    setBufferedToImage (true);
    labelFont = QLSamplerFonts::lookRaleway (*this, 10.0f, 10.0f);

    // Pointed at the tree before the listener is added: referTo calls existing listeners at once,
    // and applyMode would then run without a layout or a toggle.
    scrubValue.referTo (holder->effectTree.getPropertyAsValue ("layer_scrub", nullptr));
    scrubValue.addListener (this);

    scrubToggle = std::make_unique<QLScrubToggleButton> ("layer_scrub");
    scrubToggle->setSize (78, 16);
    // Shows the stored state without notifying, so opening the panel does not count as an edit.
    scrubToggle->setToggleState ((double) scrubValue.getValue() > 0.5, juce::dontSendNotification);
    addButton (scrubToggle.get(), true);

    const std::pair<juce::Label*, const char*> labels[] = { { &upLabel, "UP" }, { &downLabel, "DOWN" }, { &lagLabel, "LAG" },
                                                            { &forwardLabel, "FWD MAX SPEED" }, { &backLabel, "RVS MAX SPEED" } };
    for (auto& [label, text] : labels)
    {
        label->setText (text, juce::dontSendNotification);
        label->setBorderSize ({});
        label->setJustificationType (juce::Justification::centredRight);
        label->setFont (labelFont);
        label->setColour (juce::Label::textColourId, juce::Colour (0xffc7c7c7));
        // The lag label alone takes mouse clicks; on the other labels they fall through to what
        // lies behind.
        label->setInterceptsMouseClicks (label == &lagLabel, false);
        addAndMakeVisible (label);
    }

    bendUpSlider = std::make_unique<QLSamplerSlider> ("layer_pitchbendup");
    bendDownSlider = std::make_unique<QLSamplerSlider> ("layer_pitchbenddown");
    lagSlider = std::make_unique<QLSamplerSlider> ("layer_pitchlag");
    for (auto* knob : { bendUpSlider.get(), bendDownSlider.get(), lagSlider.get() })
    {
        knob->setPopupDisplayEnabled (false, false, nullptr);
        // The cast gives both branches of the conditional one common pointer type.
        knob->setLookAndFeel (knob == lagSlider.get() ? static_cast<juce::LookAndFeel*> (&QLSamplerDragTextLookAndFeel::getInstance())
                                                      : &QLSamplerTextLookAndFeel::getInstance());
        addSlider (knob, true);
    }

    juce::StringArray speeds;
    // The items are "0" to "15", so an item's index equals the speed it shows.
    for (int i = 0; i < 16; ++i)
        speeds.add (juce::String (i));
    scrubForwardSelector = std::make_unique<QLTextSelector> ("layer_scrubfwd");
    scrubBackSelector = std::make_unique<QLTextSelector> ("layer_scrubback");
    for (auto* selector : { scrubForwardSelector.get(), scrubBackSelector.get() })
    {
        selector->setPopupDisplayEnabled (true, true, nullptr);
        selector->setItems (speeds);
        selector->setLookAndFeel (&QLSamplerTextLookAndFeel::getInstance());
        addSlider (selector, true);
    }

    // The order matters: applyMode changes the groups made by buildLayout and ends in resized,
    // which needs the root.
    buildLayout();
    applyMode();
}

QLPitchChoiceComponent::~QLPitchChoiceComponent()
{
    // The nodes are held by raw pointers; both groups hang below the root and are freed with it.
    QLFlexNode::freeRecursive (root);
    scrubValue.removeListener (this);
    for (auto* knob : { static_cast<juce::Slider*> (bendUpSlider.get()), static_cast<juce::Slider*> (bendDownSlider.get()),
                        static_cast<juce::Slider*> (lagSlider.get()), static_cast<juce::Slider*> (scrubForwardSelector.get()),
                        static_cast<juce::Slider*> (scrubBackSelector.get()) })
    {
        knob->removeListener (this);
        // The look-and-feel objects are shared and not owned here, so each control lets go of its
        // own before it is destroyed.
        knob->setLookAndFeel (nullptr);
    }
    // The base class is destroyed after this class's members, so its lists are emptied while the
    // controls registered in them still exist.
    sliders.clear();
    scrubToggle->removeListener (this);
    buttons.clear();
}

void QLPitchChoiceComponent::buildLayout()
{
    root = QLFlexNode::create();
    root->setMargin (Edge::All, 7.0f);
    // The specific edge wins over the general margin. The toggle sits at y 3 and is 16 high,
    // ending at 19, so the 20 pixels at the top clear it.
    root->setMargin (Edge::Top, 20.0f);

    bendGroup = root->appendNewChild();
    bendGroup->setFlexDirection (QLFlexNode::Direction::Column);
    bendGroup->setFlexGrow (1.0f);
    addPitchRow (bendGroup, upLabel, 30.0f, *bendUpSlider);
    addPitchRow (bendGroup, downLabel, 30.0f, *bendDownSlider);

    scrubGroup = root->appendNewChild();
    scrubGroup->setFlexDirection (QLFlexNode::Direction::Column);
    for (auto* row : { addPitchRow (scrubGroup, forwardLabel, 100.0f, *scrubForwardSelector),
                       addPitchRow (scrubGroup, backLabel, 100.0f, *scrubBackSelector) })
        row->setMargin (Edge::Vertical, 1.0f);

    // A child of the root and of neither group, so folding a group leaves the lag row in place.
    auto* lagRow = root->appendNewChild (nullptr, QLFlexNode::undefined, 20.0f);
    lagRow->setFlexDirection (QLFlexNode::Direction::Row);
    lagRow->setJustifyContent (QLFlexNode::Justify::FlexEnd);
    auto* lagLabelNode = lagRow->appendNewChild (&lagLabel, 30.0f, 12.0f);
    lagLabelNode->setMargin (Edge::Right, 2.0f);
    lagLabelNode->setAlignSelf (QLFlexNode::Align::Center);
    lagRow->appendNewChild (static_cast<juce::Component*> (lagSlider.get()), 50.0f, 20.0f)->setAlignSelf (QLFlexNode::Align::Center);
}

void QLPitchChoiceComponent::applyMode()
{
    // A missing property fails both tests, which means bend mode.
    scrubMode = (bool) scrubValue.getValue() || (double) scrubValue.getValue() > 0.5;
    auto* shown = scrubMode ? scrubGroup : bendGroup;
    auto* hidden = scrubMode ? bendGroup : scrubGroup;
    // Height and growth are set on both groups each time, because the group now shown may still
    // carry the zeros from when it was folded. An undefined height hands the size back to the
    // layout.
    hidden->setHeight (0.0f);
    hidden->setFlexGrow (0.0f);
    shown->setHeight (QLFlexNode::undefined);
    shown->setFlexGrow (1.0f);
    scrubToggle->setToggleState (scrubMode, juce::dontSendNotification);
    // Called directly, since a mode change leaves the panel's size as it is and would not trigger
    // a layout.
    resized();
}

void QLPitchChoiceComponent::valueChanged (juce::Value&)
{
    // The callback arrives on a later message-loop turn, so the mode is read afresh and several
    // writes in one turn end in the latest state.
    applyMode();
}

void QLPitchChoiceComponent::paint (juce::Graphics& g)
{
    g.setFont (labelFont);
    g.setColour (juce::Colour (0xffc7c7c7));
}

void QLPitchChoiceComponent::resized()
{
    root->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyRootLayout (root);
    // The toggle is not part of the flex tree and is centred by hand: at width 200 its 78 pixels
    // start at x 61.
    scrubToggle->setTopLeftPosition ((getWidth() - scrubToggle->getWidth()) / 2, 3);
}
