#include "transfer/services/QLTransferOptionsComponent.h"

#include "app/services/QLCustomization.h"
#include "platform/flex/QLFlexNode.h"
#include "widgets/layout/QLYogaLayout.h"
#include "widgets/prefs/QLPrefsFonts.h"

namespace
{
    QLFlexNode* transferOptionsAddNode (QLFlexNode* parent, float width, float height)
    {
        return parent->appendNewChild (nullptr, width, height);
    }

    QLFlexNode* transferOptionsAddRow (QLFlexNode* parent, float height, float marginTop)
    {
        auto* row = transferOptionsAddNode (parent, QLFlexNode::undefined, height);
        row->setFlexDirection (QLFlexNode::Direction::Row);
        row->setMargin (QLFlexNode::Edge::Top, marginTop);
        return row;
    }
}

QLTransferOptionsComponent::QLTransferOptionsComponent()
    : layoutAnimations (QLAnimatableJuggler<QLYogaAnimator>::getInstance())
{
    namingHelp.setSize (400, 325);
    namingHelpViewport.setViewedComponent (&namingHelp, false);
    namingHelpViewport.setScrollBarsShown (true, false);
    addAndMakeVisible (namingHelpViewport);

    QLInterfaceButtonStyle style;
    style.normalPath = style.toggledPath = QLCustomization::getInstance()->getPath ("InfoButton");
    style.fillColour = 0xff8ce8fc;
    style.width = 25;
    style.height = 25;
    namingHelpButton.setStyle (style, false);
    namingHelpButton.clicked.connect ([this] (bool on) { showNamingHelp (on); });
    addAndMakeVisible (namingHelpButton);

    buildLayout();
    setSize (990, 400);
}

QLTransferOptionsComponent::~QLTransferOptionsComponent()
{
    // removeAll runs a last frame, which may still lay the page out: the owner's hook must not
    // hear of it, and the nodes go only after it.
    onResized = nullptr;
    layoutAnimations->removeAll();
    namingHelpAnimator.reset();
    if (rootNode != nullptr)
        QLFlexNode::freeRecursive (rootNode);
}

void QLTransferOptionsComponent::buildLayout()
{
    // The page's column: margins 15, 40 at the top under the title band. Blocks in page order.
    rootNode = QLFlexNode::create();
    rootNode->setFlexDirection (QLFlexNode::Direction::Column);
    for (auto edge : { QLFlexNode::Edge::Left, QLFlexNode::Edge::Right, QLFlexNode::Edge::Bottom })
        rootNode->setMargin (edge, 15.0f);
    rootNode->setMargin (QLFlexNode::Edge::Top, 40.0f);

    // Format column beside the spotting column (five rows of 25).
    auto* formats = transferOptionsAddRow (rootNode, QLFlexNode::undefined, 0.0f);
    transferOptionsAddNode (formats, 470.0f, 110.0f);
    transferOptionsAddNode (formats, QLFlexNode::undefined, QLFlexNode::undefined)->setFlexGrow (1.0f);
    auto* spotting = transferOptionsAddNode (formats, QLFlexNode::undefined, 125.0f);
    spotting->setFlexGrow (1.0f);

    // The transfer-path box.
    transferOptionsAddRow (rootNode, 80.0f, 5.0f);

    // The naming row: preset button, caption, scheme text, the help toggle, spacer.
    auto* naming = transferOptionsAddRow (rootNode, 25.0f, 10.0f);
    transferOptionsAddNode (naming, 20.0f, QLFlexNode::undefined)->setMargin (QLFlexNode::Edge::Top, -4.0f);
    transferOptionsAddNode (naming, 125.0f, QLFlexNode::undefined);
    transferOptionsAddNode (naming, QLFlexNode::undefined, QLFlexNode::undefined)->setFlexGrow (0.7f);
    auto* toggle = transferOptionsAddNode (naming, 25.0f, QLFlexNode::undefined);
    toggle->setMargin (QLFlexNode::Edge::Left, 10.0f);
    toggle->setContext (&namingHelpButton);
    transferOptionsAddNode (naming, QLFlexNode::undefined, QLFlexNode::undefined)->setFlexGrow (0.3f);

    // The region naming row.
    transferOptionsAddRow (rootNode, 25.0f, 10.0f);

    // The naming help, shut at first.
    namingHelpNode = transferOptionsAddNode (rootNode, QLFlexNode::undefined, 0.0f);
    namingHelpNode->setMargin (QLFlexNode::Edge::Left, 30.0f);
    namingHelpNode->setContext (&namingHelpViewport);
    namingHelpAnimator = std::make_unique<QLYogaAnimator> (namingHelpNode, [this] { resized(); });

    // Altered-sound label row, the Intelligent Transfers button and its text.
    transferOptionsAddRow (rootNode, 25.0f, 5.0f);
    transferOptionsAddNode (rootNode, 150.0f, 30.0f)->setMargin (QLFlexNode::Edge::Top, 10.0f);
    auto* iqText = transferOptionsAddNode (rootNode, QLFlexNode::undefined, 60.0f);
    iqText->setMargin (QLFlexNode::Edge::Left, 20.0f);
    iqText->setMargin (QLFlexNode::Edge::Right, 20.0f);

    // The channel options: the split group (20 while interleaved) and six toggles of 20.
    auto* options = transferOptionsAddRow (rootNode, QLFlexNode::undefined, 0.0f);
    options->setFlexGrow (1.0f);
    auto* column = transferOptionsAddNode (options, 350.0f, QLFlexNode::undefined);
    column->setFlexGrow (1.0f);
    transferOptionsAddNode (column, QLFlexNode::undefined, 20.0f);
    for (int i = 0; i < 6; ++i)
        transferOptionsAddNode (column, QLFlexNode::undefined, 20.0f);
    transferOptionsAddNode (options, QLFlexNode::undefined, QLFlexNode::undefined)->setFlexGrow (1.0f);
    transferOptionsAddNode (transferOptionsAddNode (options, 250.0f, QLFlexNode::undefined),
                            QLFlexNode::undefined, 20.0f);
}

void QLTransferOptionsComponent::showNamingHelp (bool show)
{
    // One driver runs every layout animation of the program; stopping them all is how a second
    // toggle cancels the first one midway (the next animation starts from the height reached).
    layoutAnimations->removeAll();

    auto* animation = namingHelpAnimator->makeHeightAnimation (show ? namingHelpOpenHeight : 0.0f,
                                                               namingHelpSeconds, QLEasing::cubicIn);
    animation->onComplete = [this] { resized(); };
    layoutAnimations->add (animation);
    layoutAnimations->restart();
}

void QLTransferOptionsComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323030));
    g.setColour (juce::Colour (0xff5b5b5e));
    g.fillRect (0, 0, getWidth(), 30);
    g.setColour (juce::Colour (0xffe8e8e8));
    g.setFont (QLPrefsFonts::rowFont (15.0f));
    g.drawText (juce::translate ("TRANSFER PREFERENCES"), 0, 0, getWidth(), 36, juce::Justification::centred, false);
}

void QLTransferOptionsComponent::resized()
{
    namingHelp.setSize (getWidth(), 325);

    rootNode->calculateLayout ((float) getWidth(), QLFlexNode::undefined);
    yogaApplyLayout (rootNode, (int) rootNode->getLayoutLeft(), (int) rootNode->getLayoutTop(), false);

    // As tall as the layout plus 70 whatever the holder gave; setSize comes back here only
    // when the height changes, and then ends with the same height.
    setSize (getWidth(), (int) rootNode->getLayoutHeight() + 70);

    if (onResized)
        onResized();
}
