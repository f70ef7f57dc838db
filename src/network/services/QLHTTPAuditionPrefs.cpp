#include "network/services/QLHTTPAuditionPrefs.h"

#include "app/services/QLApplication.h"
#include "platform/flex/QLFlexNode.h"

namespace
{
    const juce::Colour httpPrefsTextColour (0xffd3d3d3);

    QLFlexNode* httpPrefsAddNode (QLFlexNode* parent, float width, float height)
    {
        return parent->appendNewChild (nullptr, width, height);
    }

    QLFlexNode* httpPrefsAddRow (QLFlexNode* parent, float height, float marginV)
    {
        auto* row = httpPrefsAddNode (parent, QLFlexNode::undefined, height);
        row->setFlexDirection (QLFlexNode::Direction::Row);
        row->setMargin (QLFlexNode::Edge::Top, marginV);
        row->setMargin (QLFlexNode::Edge::Bottom, marginV);
        return row;
    }

    /** Places the components that nodes carry, each relative to the page (the layout helpers of
        the widgets live above this library, so the few cells of this page are placed here). */
    void httpPrefsPlace (QLFlexNode* node, int x, int y)
    {
        for (int i = 0; i < node->getChildCount(); ++i)
        {
            auto* child = node->getChild (i);
            const int cx = x + (int) child->getLayoutLeft(), cy = y + (int) child->getLayoutTop();
            if (auto* c = static_cast<juce::Component*> (child->getContext()))
                c->setBounds (cx, cy, (int) child->getLayoutWidth(), (int) child->getLayoutHeight());
            httpPrefsPlace (child, cx, cy);
        }
    }
}

QLHTTPAuditionPrefs::QLHTTPAuditionPrefs()
    : prefs (QLApplication::getInstance()->v5Prefs)
{
    regionCaption.setText (juce::translate ("S3 REGION") + ":", juce::dontSendNotification);
    regionCaption.setJustificationType (juce::Justification::centredRight);
    regionCaption.setFont (juce::Font (14.0f, juce::Font::bold));
    regionCaption.setColour (juce::Label::textColourId, httpPrefsTextColour);
    addAndMakeVisible (regionCaption);

    region.setJustificationType (juce::Justification::centredLeft);
    region.setColour (juce::Label::textColourId, httpPrefsTextColour);
    addAndMakeVisible (region);

    buildLayout();
    setSize (990, 400);

    selectS3Region();
    prefs.addListener (this);
}

QLHTTPAuditionPrefs::~QLHTTPAuditionPrefs()
{
    prefs.removeListener (this);
    if (rootNode != nullptr)
        QLFlexNode::freeRecursive (rootNode);
}

void QLHTTPAuditionPrefs::buildLayout()
{
    // The page's column: margins 15, 40 at the top under the title band.
    rootNode = QLFlexNode::create();
    rootNode->setFlexDirection (QLFlexNode::Direction::Column);
    for (auto edge : { QLFlexNode::Edge::Left, QLFlexNode::Edge::Right, QLFlexNode::Edge::Bottom })
        rootNode->setMargin (edge, 15.0f);
    rootNode->setMargin (QLFlexNode::Edge::Top, 40.0f);

    httpPrefsAddRow (rootNode, 25.0f, 3.0f);                                   // audition format
    httpPrefsAddRow (rootNode, 25.0f, 3.0f)->setMargin (QLFlexNode::Edge::Bottom, 20.0f);  // transfer format
    httpPrefsAddNode (rootNode, QLFlexNode::undefined, 20.0f);                 // NO HTTP
    httpPrefsAddNode (rootNode, QLFlexNode::undefined, 20.0f);                 // USE STANDARD HTTP

    auto* httpGroup = httpPrefsAddNode (rootNode, QLFlexNode::undefined, QLFlexNode::undefined);
    httpGroup->setFlexGrow (1.0f);
    httpPrefsAddRow (httpGroup, 25.0f, 3.0f);                                  // server address
    httpPrefsAddRow (httpGroup, 50.0f, 3.0f);                                  // token

    for (int i = 0; i < 2; ++i)                                                // authentication, remappings
        httpPrefsAddNode (rootNode, QLFlexNode::undefined, 25.0f)->setMargin (QLFlexNode::Edge::Left, 25.0f);
    httpPrefsAddNode (rootNode, QLFlexNode::undefined, 0.0f)->setMargin (QLFlexNode::Edge::Left, 30.0f);  // mappings
    httpPrefsAddNode (rootNode, QLFlexNode::undefined, 20.0f)->setMargin (QLFlexNode::Edge::Top, 20.0f); // USE AMAZON S3

    auto* s3Group = httpPrefsAddNode (rootNode, QLFlexNode::undefined, QLFlexNode::undefined);
    s3Group->setFlexGrow (1.0f);
    httpPrefsAddRow (s3Group, 25.0f, 3.0f);                                    // access key id
    httpPrefsAddRow (s3Group, 25.0f, 3.0f);                                    // secret
    httpPrefsAddRow (s3Group, 25.0f, 3.0f);                                    // bucket
    auto* regionRow = httpPrefsAddRow (s3Group, 25.0f, 3.0f);
    httpPrefsAddNode (regionRow, 150.0f, QLFlexNode::undefined)->setContext (&regionCaption);
    httpPrefsAddNode (regionRow, 225.0f, QLFlexNode::undefined)->setContext (&region);
}

void QLHTTPAuditionPrefs::selectS3Region()
{
    auto code = prefs.getProperty ("s3region").toString();
    if (code.isEmpty())
        code = "us-east-1";
    region.setText (regionNames.get().getLabel (code), juce::dontSendNotification);
}

void QLHTTPAuditionPrefs::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == prefs && property == juce::Identifier ("s3region"))
        selectS3Region();
}

void QLHTTPAuditionPrefs::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323030));
    g.setColour (juce::Colour (0xff5b5b5e));
    g.fillRect (0, 0, getWidth(), 30);
    g.setColour (juce::Colour (0xffe8e8e8));
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText (juce::translate ("HTTP PREFERENCES"), 0, 0, getWidth(), 36, juce::Justification::centred, false);
}

void QLHTTPAuditionPrefs::resized()
{
    rootNode->calculateLayout ((float) getWidth(), QLFlexNode::undefined);
    httpPrefsPlace (rootNode, (int) rootNode->getLayoutLeft(), (int) rootNode->getLayoutTop());

    // The page is as tall as its layout plus 100 whatever its holder gave it; setSize calls
    // resized again only when the height changes, and then ends here with the same height.
    setSize (getWidth(), (int) rootNode->getLayoutHeight() + 100);

    if (onResized)
        onResized();
}
