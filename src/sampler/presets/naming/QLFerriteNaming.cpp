#include "sampler/presets/naming/QLFerriteNaming.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "sampler/presets/naming/QLFerriteRenameComponent.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/freetype/FTFont.h"
#include "widgets/layout/QLYogaLayout.h"
#include "widgets/lookandfeel/QLRadioLookAndFeel.h"

namespace
{
juce::Font qlNamingHeadingFont()
{
    return FTFont::makeFont ("Oswald", "DemiBold", 15.0f);
}

QLFlexNode* qlNamingNode (juce::Component* component, float width, float height)
{
    auto* node = QLFlexNode::create();
    node->setContext (component);
    if (! QLFlexNode::isUndefined (width))
        node->setWidth (width);
    if (! QLFlexNode::isUndefined (height))
        node->setHeight (height);
    return node;
}

QLFlexNode* qlNamingRow (float height)
{
    auto* row = QLFlexNode::create();
    row->setFlexDirection (QLFlexNode::Direction::Row);
    row->setHeight (height);
    return row;
}
}

juce::String QLFerriteMDTreeItem::getUniqueName() const
{
    // Entries carry their field under "src"; the list itself is the root.
    return node.hasProperty ("src") ? node["src"].toString() : juce::String ("root");
}

std::unique_ptr<juce::Component> QLFerriteMDTreeItem::createItemComponent()
{
    return std::make_unique<QLFerriteRenameComponent> (node, getUndoManager());
}

//==============================================================================
QLFerriteNaming::QLFerriteNaming (const juce::ValueTree& ferritePrefs, std::shared_ptr<juce::StringArray> fieldList)
    : prefs (ferritePrefs), fields (std::move (fieldList)), radioLook (std::make_unique<QLRadioLookAndFeel>())
{
    prefs.addListener (this);
    if (auto application = QLApplication::getInstance())
        for (const char* child : { "catids", "tagpresets" })
            if (! application->temp.getChildWithName (child).isValid())
                application->temp.appendChild (juce::ValueTree (child), nullptr);
    metadata = prefs.getOrCreateChildWithName ("metadata", nullptr);

    presetToggle.setComponentID ("p");
    baseNameToggle.setComponentID ("b");
    for (auto* toggle : { &presetToggle, &baseNameToggle })
    {
        toggle->setRadioGroupId (1);
        toggle->setLookAndFeel (radioLook.get());
        toggle->addListener (this);
        addAndMakeVisible (*toggle);
    }
    const bool usePreset = prefs.getProperty ("usePreset", false);
    (usePreset ? presetToggle : baseNameToggle).setToggleState (true, juce::dontSendNotification);

    schemeCaption.setText ("Base Filename :", juce::dontSendNotification);
    schemeCaption.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (schemeCaption);

    baseNameLabel.getTextValue().referTo (prefs.getPropertyAsValue ("baseName", nullptr));
    baseNameLabel.setEditable (true, false, false);
    addAndMakeVisible (baseNameLabel);

    metadataLabel.setText ("SET METADATA", juce::dontSendNotification);
    metadataLabel.setFont (qlNamingHeadingFont());
    metadataLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (metadataLabel);

    addButton = std::make_unique<QLInterfaceButton> ("addbutton", false);
    QLInterfaceButtonStyle style;
    style.normalPath = QLCustomization::getInstance()->getPath ("plus");
    style.fillColour = 0xff8ce8fc;
    style.width = style.height = 20;
    style.insetTop = style.insetLeft = style.insetBottom = style.insetRight = 4;
    addButton->setStyle (style, false);
    addButton->clicked.connect ([this] (bool) { addEntry(); });
    addAndMakeVisible (*addButton);

    treeView.setIndentSize (0);
    treeView.setRootItemVisible (false);
    rootItem = std::make_unique<QLFerriteMDTreeItem> (metadata, &undoManager);
    treeView.setRootItem (rootItem.get());
    rootItem->setOpen (true);
    addAndMakeVisible (treeView);

    layout.reset (QLFlexNode::create());
    layout->setMargin (QLFlexNode::Edge::All, 10.0f);
    layout->setMargin (QLFlexNode::Edge::Top, 40.0f);
    layout->setFlexGrow (1.0f);

    auto* first = qlNamingRow (20.0f);
    first->insertChild (qlNamingNode (&presetToggle, 300.0f, 20.0f), 0);
    layout->insertChild (first, 0);

    auto* second = qlNamingRow (20.0f);
    second->insertChild (qlNamingNode (&baseNameToggle, 150.0f, 20.0f), 0);
    second->insertChild (qlNamingNode (&schemeCaption, 150.0f, 20.0f), 1);
    auto* nameNode = qlNamingNode (&baseNameLabel, QLFlexNode::undefined, 20.0f);
    nameNode->setFlexGrow (1.0f);
    nameNode->setMargin (QLFlexNode::Edge::Right, 20.0f);
    second->insertChild (nameNode, 2);
    layout->insertChild (second, 1);

    auto* third = qlNamingRow (30.0f);
    third->setMargin (QLFlexNode::Edge::Horizontal, 10.0f);
    third->setMargin (QLFlexNode::Edge::Top, 20.0f);
    third->insertChild (qlNamingNode (&metadataLabel, 100.0f, 30.0f), 0);
    auto* addNode = qlNamingNode (addButton.get(), 30.0f, 30.0f);
    addNode->setMargin (QLFlexNode::Edge::Top, -4.0f);
    third->insertChild (addNode, 1);
    layout->insertChild (third, 2);

    auto* treeNode = qlNamingNode (&treeView, QLFlexNode::undefined, QLFlexNode::undefined);
    treeNode->setFlexGrow (1.0f);
    layout->insertChild (treeNode, 3);
}

QLFerriteNaming::~QLFerriteNaming()
{
    for (auto* toggle : { &presetToggle, &baseNameToggle })
    {
        toggle->removeListener (this);
        toggle->setLookAndFeel (nullptr);
    }
    treeView.setRootItem (nullptr);
    layout.reset();
    prefs.removeListener (this);
}

void QLFerriteNaming::addEntry()
{
    juce::ValueTree entry ("item");
    entry.setProperty ("src", "Click to choose field", nullptr);
    entry.setProperty ("state", true, nullptr);
    entry.setProperty ("value", "", nullptr);
    entry.setProperty ("valid", false, nullptr);
    metadata.addChild (entry, 0, nullptr);
}

void QLFerriteNaming::buttonClicked (juce::Button* button)
{
    prefs.setProperty ("usePreset", button == &presetToggle, nullptr);
}

void QLFerriteNaming::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323030));
    g.setColour (juce::Colour (0xff5b5b5e));
    g.fillRect (0, 0, getWidth(), 30);
    g.setColour (juce::Colour (0xffe8e8e8));
    g.setFont (qlNamingHeadingFont());
    g.drawText ("FERRITE NAMING", 0, 0, getWidth(), 36, juce::Justification::centred);
}

void QLFerriteNaming::resized()
{
    layout->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyRootLayout (layout.get());
}
