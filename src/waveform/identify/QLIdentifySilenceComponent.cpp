/*
 * Builds a panel of four sliders and two switches, each bound to a property of the preferences
 * tree. The constructor sets up the controls, then a tree of flex nodes that refer to them, and
 * sets the size last. resized computes the node layout and applies it to the components; paint
 * then places the captions from the resulting positions. The panel owns the node tree through root
 * and frees it in the destructor.
 */
#include "waveform/identify/QLIdentifySilenceComponent.h"

#include "platform/flex/QLFlexNode.h"
#include "sampler/pages/theme/QLSamplerFonts.h"
#include "widgets/freetype/FTFont.h"
#include "widgets/layout/QLYogaLayout.h"

namespace
{
    // Appends a new node as the owner's last child; the owner's tree frees it later. The order of
    // calls is therefore the order on screen.
    QLFlexNode* identifyNode (QLFlexNode* owner, juce::Component* component)
    {
        auto* node = QLFlexNode::create();
        node->setContext (component);
        owner->insertChild (node, owner->getChildCount());
        return node;
    }
}

QLIdentifySilenceComponent::QLIdentifySilenceComponent (const juce::ValueTree& preferences)
    : levelSlider (preferences, "identSilenceLevel"),
      durationSlider (preferences, "identSilenceDuration"),
      headSlider (preferences, "identPreRoll"),
      tailSlider (preferences, "identPostRoll")
{
    setName ("identifysilence");
    setLookAndFeel (&look);

    // A skew above 1 gives the upper end more of the track, one below 1 the lower end. Halfway
    // along, the level is about -53 dB and the duration about 3.2 secs.
    setUpSlider (levelSlider, -144.0, 0.0, 1.0, 1.5, " dB");
    setUpSlider (durationSlider, 0.1, 10.0, 0.0, 0.6, " secs");
    setUpSlider (headSlider, 0.01, 3.0, 0.0, 0.6, " secs");
    setUpSlider (tailSlider, 0.01, 3.0, 0.0, 0.6, " secs");
    setUpSwitch (preMode, preferences, "identPreMode");
    setUpSwitch (postMode, preferences, "identPostMode");

    root = QLFlexNode::create();
    root->setFlexDirection (QLFlexNode::Direction::Row);
    root->setMargin (QLFlexNode::Edge::Left, 20.0f);
    root->setMargin (QLFlexNode::Edge::Right, 20.0f);
    root->setMargin (QLFlexNode::Edge::Top, 30.0f);
    root->setMargin (QLFlexNode::Edge::Bottom, 30.0f);

    // Widths and margins in the row add up to 455, which must stay within the 460 that panelWidth
    // leaves between the side margins.
    levelNode = identifyNode (root, &levelSlider);
    levelNode->setWidth (80.0f);
    levelNode->setMargin (QLFlexNode::Edge::Right, 10.0f);

    durationNode = identifyNode (root, &durationSlider);
    durationNode->setWidth (80.0f);
    durationNode->setMargin (QLFlexNode::Edge::Left, 40.0f);
    durationNode->setMargin (QLFlexNode::Edge::Right, 10.0f);

    const auto group = [this] (juce::ToggleButton& toggle, QLIdentifySlider& slider)
    {
        // The column has no component of its own and only stacks the switch above its slider,
        // which grows into the height that is left.
        auto* column = identifyNode (root, nullptr);
        column->setFlexDirection (QLFlexNode::Direction::Column);
        auto* switchNode = identifyNode (column, &toggle);
        switchNode->setHeight (18.0f);
        switchNode->setMargin (QLFlexNode::Edge::Left, 5.0f);
        switchNode->setMargin (QLFlexNode::Edge::Right, 5.0f);
        switchNode->setMargin (QLFlexNode::Edge::Bottom, 5.0f);
        auto* sliderNode = identifyNode (column, &slider);
        sliderNode->setWidth (80.0f);
        sliderNode->setFlexGrow (1.0f);
        return column;
    };
    headGroup = group (preMode, headSlider);
    headGroup->setMargin (QLFlexNode::Edge::Left, 50.0f);
    headGroup->setMargin (QLFlexNode::Edge::Right, 15.0f);
    tailGroup = group (postMode, tailSlider);
    tailGroup->setMargin (QLFlexNode::Edge::Right, 10.0f);

    // This calls resized, which uses root, so the node tree must be complete by now.
    setSize (panelWidth, panelHeight);
}

QLIdentifySilenceComponent::~QLIdentifySilenceComponent()
{
    // The look is declared after the sliders and switches and so is destroyed before them; it has
    // to be detached while it still exists.
    setLookAndFeel (nullptr);
    QLFlexNode::freeRecursive (root);
}

void QLIdentifySilenceComponent::setUpSlider (QLIdentifySlider& slider, double min, double max, double interval,
                                              double skew, const char* suffix)
{
    slider.setSliderStyle (juce::Slider::LinearVertical);
    slider.setTextBoxStyle (juce::Slider::TextBoxAbove, false, 80, 20);
    slider.setTextValueSuffix (suffix);
    slider.setRange (min, max, interval);
    slider.setSkewFactor (skew);
    slider.updateText();
    addAndMakeVisible (slider);
}

void QLIdentifySilenceComponent::setUpSwitch (juce::ToggleButton& button, const juce::ValueTree& preferences,
                                              const char* property)
{
    button.setClickingTogglesState (true);
    // getPropertyAsValue is not const, hence the copy, which still refers to the same shared tree.
    // A click therefore writes the caller's preference, with no undo manager involved.
    auto tree = preferences;
    button.getToggleStateValue().referTo (tree.getPropertyAsValue (property, nullptr));
    addAndMakeVisible (button);
}

void QLIdentifySilenceComponent::resized()
{
    // The layout has to be calculated before it is applied, and paint also reads the node
    // positions it leaves behind.
    root->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyRootLayout (root);
}

void QLIdentifySilenceComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323030));

    // The result is dropped; the call makes sure the font singleton exists before the Oswald face
    // is asked for.
    QLSamplerFonts::getInstance();
    g.setColour (juce::Colour (0xffd3d3d3));
    g.setFont (FTFont::makeFont ("Oswald", "DemiBold", 15.0f));

    // The captions are 30 high and use the bottom margin of the same size: at height 250 the
    // sliders end at 220.
    const int firstTop = levelSlider.getBottom(), othersTop = durationSlider.getBottom();
    const auto caption = [&g] (const char* text, int x, int y, int width)
    {
        g.drawText (text, x, y, width, 30, juce::Justification::centred, false);
    };
    // Each caption reaches equally far past both sides of its control, so a text wider than the
    // slider stays centred on it.
    caption ("SILENCE LEVEL", levelSlider.getX() - 20, firstTop, levelSlider.getWidth() + 40);
    caption ("MIN SILENCE LENGTH", durationSlider.getX() - 60, othersTop, durationSlider.getWidth() + 120);

    const auto groupLeft = [this] (QLFlexNode* node)
    {
        // A node's left is relative to its owner, so root's own left margin has to be added.
        return (int) root->getLayoutLeft() + (int) node->getLayoutLeft();
    };
    caption ("ADJUST HEAD", groupLeft (headGroup) - 60, othersTop, (int) headGroup->getLayoutWidth() + 120);
    caption ("ADJUST TAIL", groupLeft (tailGroup) - 60, othersTop, (int) tailGroup->getLayoutWidth() + 120);
}
