#include "rack/window/QLRackModulatorAssign.h"

#include "app/branding/QLCustomization.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/flex/QLFlexNode.h"
#include "rack/assignment/QLPlugInAssignment.h"
#include "rack/controller/QLVSTHQController.h"
#include "sampler/engine/midi/QLMidiLearn.h"
#include "search/look/QLCaptionFont.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/freetype/FTFont.h"
#include "widgets/layout/QLYogaLayout.h"

namespace
{
const juce::Identifier choicesType ("choices"), controlType ("femapping"), itemType ("item");

std::unique_ptr<QLInterfaceButton> makeIconButton (const juce::String& name, const juce::String& icon,
                                                   const juce::String& tooltip, bool toggles)
{
    auto button = std::make_unique<QLInterfaceButton> (name, toggles);
    QLInterfaceButtonStyle style;
    style.normalPath = QLCustomization::getInstance()->getPath (icon);
    style.toggledOnColour = 0xff8ce8fc;
    style.fillColour = 0xffffffff;
    style.width = style.height = 20;
    button->setStyle (style, false);
    button->setTooltip (tooltip);
    return button;
}
}

//==============================================================================
juce::String QLRackModulatorTreeItem::getUniqueName() const
{
    if (auto* parent = dynamic_cast<QLRackModulatorTreeItem*> (getParentItem()))
        return parent->getUniqueName() + "/" + getNode().getProperty ("name").toString();
    return getNode().getProperty ("name", "root").toString();
}

std::unique_ptr<juce::Component> QLRackModulatorTreeItem::createItemComponent()
{
    if (getNode().getParent().hasType (choicesType))
        return std::make_unique<QLRackModulatorHeaderComponent> (getNode(), getUndoManager());
    return std::make_unique<QLRackModulatorComponent> (getNode(), getUndoManager());
}

void QLRackModulatorTreeItem::paintOpenCloseButton (juce::Graphics& g, const juce::Rectangle<float>& area,
                                                    juce::Colour background, bool isMouseOver)
{
    const auto box = area.reduced (3.0f);
    juce::Path triangle;
    if (isOpen())
        triangle.addTriangle (box.getX(), box.getY(), box.getRight(), box.getY(), box.getCentreX(), box.getBottom());
    else
        triangle.addTriangle (box.getX(), box.getY(), box.getRight(), box.getCentreY(), box.getX(), box.getBottom());

    g.setColour (background.contrasting (1.0f).withAlpha (isMouseOver ? 0.7f : 0.4f));
    g.fillPath (triangle);
}

//==============================================================================
QLRackModulatorHeaderComponent::QLRackModulatorHeaderComponent (const juce::ValueTree& node, juce::UndoManager* undo)
    : control (node), undoManager (undo)
{
    plusButton = makeIconButton ("additem", "plus", TRANS ("Add an Item"), false);
    trashButton = makeIconButton ("trash", "trash", TRANS ("Remove All Assignments"), false);
    plusConnection = plusButton->clicked.connect ([this] (bool) { showAssignMenu(); });
    trashConnection = trashButton->clicked.connect ([this] (bool) { confirmRemoveAll(); });
    addAndMakeVisible (*plusButton);
    addAndMakeVisible (*trashButton);
}

QLRackModulatorHeaderComponent::~QLRackModulatorHeaderComponent() = default;

juce::PopupMenu QLRackModulatorHeaderComponent::buildAssignMenu (const juce::ValueTree& touched,
                                                                 std::map<int, juce::ValueTree>& parameters) const
{
    juce::PopupMenu menu;
    menu.addSectionHeader (TRANS ("Assign to Ferrite Control") + " " + juce::String ((int) control.getProperty ("ctl") + 1));

    int id = 1;
    for (const auto& fx : touched)
    {
        if (! fx.hasType ("fx"))
            continue;

        juce::PopupMenu sub;
        if (fx.hasProperty ("touched_index"))
        {
            const int t = fx.getProperty ("touched_index");
            jassert (t >= 0 && t < fx.getNumChildren());
            if (t >= 0 && t < fx.getNumChildren())
            {
                sub.addSectionHeader (TRANS ("Last Touched"));
                sub.addItem (id, fx.getChild (t).getProperty ("name").toString());
                parameters[id] = fx.getChild (t);
                sub.addSeparator();
                ++id;
            }
        }

        for (const auto& parameter : fx)
            if (parameter.hasType ("p"))
            {
                sub.addItem (id, parameter.getProperty ("name").toString());
                parameters[id] = parameter;
                ++id;
            }

        menu.addSubMenu (TRANS ("Slot") + ":" + juce::String ((int) fx.getProperty ("slot") + 1) + " "
                             + fx.getProperty ("name").toString(),
                         sub);
    }
    return menu;
}

void QLRackModulatorHeaderComponent::showAssignMenu()
{
    auto* panel = findParentComponentOfClass<QLRackModulatorAssign>();
    const auto touched = panel != nullptr && panel->getTouchedTree ? panel->getTouchedTree() : juce::ValueTree();

    if (! touched.isValid())
    {
        juce::PopupMenu menu;
        menu.addSectionHeader (TRANS ("NO PLUGINS"));
        QLPlugInAssignment::showMenu (menu, {}, false);
        return;
    }

    auto parameters = std::make_shared<std::map<int, juce::ValueTree>>();
    const auto menu = buildAssignMenu (touched, *parameters);
    juce::Component::SafePointer<QLRackModulatorHeaderComponent> safeThis (this);
    QLPlugInAssignment::showMenu (menu, [safeThis, parameters] (int result)
    {
        if (safeThis != nullptr)
            safeThis->assignFromMenu (result, *parameters);
    }, true);
}

void QLRackModulatorHeaderComponent::assignFromMenu (int result, const std::map<int, juce::ValueTree>& parameters)
{
    if (result < 1)
        return;

    const auto found = parameters.find (result);
    if (found == parameters.end())
    {
        jassertfalse;   // an id the menu did not hand out
        return;
    }

    const auto& parameter = found->second;
    const auto fx = parameter.getParent();
    const int index = fx.indexOf (parameter);
    jassert (index >= 0);
    if (index < 0)
        return;

    auto rack = QLVSTHQController::getInstanceIfCreated();
    const auto effect = rack != nullptr ? rack->getSlotEffect ((int) fx.getProperty ("slot")) : nullptr;
    if (effect != nullptr)
        QLMidiLearn::getInstance()->assignControl (effect->getInstance(), (int) control.getProperty ("ctl"), index);
}

void QLRackModulatorHeaderComponent::confirmRemoveAll()
{
    if (QLAlertPresenter::askOkCancel (TRANS ("Remove All Assignments"),
                                       TRANS ("This will remove all assignments to this controller.  Are you sure you want to continue?")))
        QLMidiLearn::getInstance()->unassignAllOfControl ((int) control.getProperty ("ctl"));
}

void QLRackModulatorHeaderComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colour (0xffd3d3d3));
    g.drawText (control.getProperty ("name").toString(), 20, 0, getWidth() - 60, getHeight(), juce::Justification::centred, true);
}

void QLRackModulatorHeaderComponent::resized()
{
    plusButton->setTopLeftPosition (getWidth() - 40, 0);
    trashButton->setTopLeftPosition (getWidth() - 25, 0);
}

//==============================================================================
QLRackModulatorComponent::QLRackModulatorComponent (const juce::ValueTree& node, juce::UndoManager* undo)
    : assignment (node), undoManager (undo)
{
    trashButton = makeIconButton ("trash", "trash", TRANS ("Remove Assignment"), false);
    trashConnection = trashButton->clicked.connect ([this] (bool) { removeAssignment(); });
    addAndMakeVisible (*trashButton);
}

QLRackModulatorComponent::~QLRackModulatorComponent() = default;

void QLRackModulatorComponent::removeAssignment()
{
    const int control = assignment.getParent().getProperty ("ctl");
    auto learn = QLMidiLearn::getInstance();
    auto* instance = learn->findMappedProcessor ((juce::int64) assignment.getProperty ("ptr"));
    if (instance == nullptr)
    {
        jassertfalse;   // the plug-in was closed meanwhile; the next change drops the row
        return;
    }
    learn->unassignControl (instance, control, (int) assignment.getProperty ("param"));
}

void QLRackModulatorComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3d3e4a));
    g.setColour (juce::Colours::white);
    g.drawText (assignment.getProperty ("plug").toString() + " - " + assignment.getProperty ("name").toString(),
                10, 0, getWidth() - 30, getHeight(), juce::Justification::centredLeft, true);
}

void QLRackModulatorComponent::resized()
{
    trashButton->setTopLeftPosition (getWidth() - 25, 0);
}

//==============================================================================
QLRackModulatorAssign::QLRackModulatorAssign (const juce::ValueTree& controlTree, juce::UndoManager* undo)
    : controls (controlTree), undoManager (undo), layout (std::make_unique<QLFlexNode>())
{
    QLInterfaceButtonStyle style;
    style.normalPath = QLCustomization::getInstance()->getPath ("modexpand");
    style.toggledPath = QLCustomization::getInstance()->getPath ("modcollapse");
    style.fillColour = style.toggledOnColour = 0xfff5f5f5;
    style.width = style.height = 20;
    expandButton = std::make_unique<QLInterfaceButton> ("expand", true);
    expandButton->setStyle (style, false);
    expandButton->setTooltip (TRANS ("Expand or Collapse the Ferrite Control Assignment Panel."));
    expandConnection = expandButton->clicked.connect ([this] (bool on)
    {
        jassert (onExpand != nullptr);
        if (onExpand)
            onExpand (on);
    });

    treeView = std::make_unique<juce::TreeView>();
    treeView->setMultiSelectEnabled (false);
    treeView->setIndentSize (0);
    treeView->setWantsKeyboardFocus (false);

    if (! controls.isValid())
    {
        controls = juce::ValueTree (choicesType);
        for (int i = 0; i < numShownControls; ++i)
        {
            juce::ValueTree control (controlType);
            control.setProperty ("name", "Ferrite Control " + juce::String (i + 1), nullptr);
            control.setProperty ("ctl", i, nullptr);
            controls.appendChild (control, nullptr);
        }
    }

    // The table changes on the audio thread too (learning a controller): rows follow on the
    // message thread only.
    tableConnection = QLMidiLearn::getInstance()->mappingsChanged.connect ([this] { triggerAsyncUpdate(); });

    rootItem = std::make_unique<QLRackModulatorTreeItem> (controls, undoManager);
    treeView->setRootItem (rootItem.get());
    treeView->setRootItemVisible (false);
    rootItem->setOpen (true);
    for (int i = 0; i < rootItem->getNumSubItems(); ++i)
        rootItem->getSubItem (i)->setOpen (true);

    addAndMakeVisible (*treeView);
    addAndMakeVisible (*expandButton);

    layout->setPadding (QLFlexNode::Edge::Top, 25.0f);
    layout->appendNewChild (static_cast<juce::Component*> (treeView.get()))->setFlexGrow (1.0f);

    QLCaptionFont::registerFace();
    titleFont = FTFont::makeFont (QLCaptionFont::family, QLCaptionFont::style, 14.0f);
}

QLRackModulatorAssign::~QLRackModulatorAssign()
{
    tableConnection.disconnect();
    cancelPendingUpdate();
    treeView->setRootItem (nullptr);
    for (int i = layout->getChildCount(); --i >= 0;)
        delete layout->getChild (i);
    expandButton.reset();
    rootItem.reset();
    treeView.reset();
}

void QLRackModulatorAssign::refresh()
{
    for (auto control : controls)
        control.removeAllChildren (nullptr);

    const auto table = QLMidiLearn::getInstance()->getMappingTree();
    if (table.isValid())
        for (const auto& item : table)
        {
            const int cc = item.getProperty ("cc");
            if (cc < QLMidiLearn::firstControl)
                continue;
            const int c = cc - QLMidiLearn::firstControl;
            if (c < controls.getNumChildren())
                controls.getChild (c).appendChild (item.createCopy(), nullptr);
        }
}

void QLRackModulatorAssign::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    juce::ColourGradient gradient (juce::Colour (0xff636966), 0.0f, 0.0f, juce::Colour (0xff212327), 0.0f, area.getHeight(), false);
    if (area.getHeight() > 6.0f)
    {
        gradient.addColour (3.0 / area.getHeight(), juce::Colour (0xff404442));
        gradient.addColour (1.0 - 3.0 / area.getHeight(), juce::Colour (0xff3b3f44));
    }
    g.setGradientFill (gradient);
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (area.reduced (0.5f), 4.0f, 1.0f);

    g.setColour (juce::Colour (0xffebeaea));
    g.setFont (titleFont);
    g.drawText (TRANS ("Ferrite Controls"), 0, 2, getWidth(), 25, juce::Justification::centred, true);
}

void QLRackModulatorAssign::resized()
{
    layout->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyLayout (layout.get(), 0, 0, false);
    expandButton->setTopLeftPosition (3, 3);
}
