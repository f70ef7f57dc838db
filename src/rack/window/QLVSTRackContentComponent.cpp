/*
 * Builds the rack window's content, lays it out through a flex tree and turns clicks, commands and
 * menu choices into signals or calls on the rows. The constructor makes the child components
 * first, then the nodes that point at them, then the preset backdrop, and registers the commands
 * last. Slot state comes back in through refreshRows and updateRow, the plug-in list through the
 * holder's changed signal. The current preset and the row height of the window decide which
 * commands are enabled or ticked, so code that drops the preset also calls commandStatesChanged.
 * Panel and tag window movements run on two shared jugglers.
 */
#include "rack/window/QLVSTRackContentComponent.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "platform/commandkeys/QLCommandKeyListener.h"
#include "platform/flex/QLFlexNode.h"
#include "rack/assignment/QLPlugInAssignment.h"
#include "rack/catalogue/QLPlugInDatabase.h"
#include "rack/controller/QLVSTHQController.h"
#include "rack/window/QLRackModulatorAssign.h"
#include "rack/window/QLVSTRackRow.h"
#include "rack/window/QLVSTTreeItem.h"
#include "rack/window/RackPresetBackDrop.h"
#include "sampler/engine/midi/QLMidiLearn.h"
#include "search/look/QLCaptionFont.h"
#include "waveform/animation/QLYogaAnimator.h"
#include "widgets/freetype/FTFont.h"
#include "widgets/layout/QLYogaLayout.h"
#include "widgets/globalcommands/QLGlobalCommandManager.h"
#include "widgets/pluginlist/QLListComponent.h"

namespace
{
constexpr juce::uint32 lightGrey = 0xffd3d3d3;

// Returns the new child so that callers can size it in the same statement. Without a component the
// node is a plain container, or an empty place in the layout.
QLFlexNode* addNode (QLFlexNode& parent, juce::Component* component = nullptr)
{
    return parent.appendNewChild (component);
}
}

void QLVSTRackContentComponent::commandStatesChanged()
{
    // The manager is looked up on each call and may be null, in which case there is nothing to
    // refresh.
    if (auto* commands = QLGlobalCommandManager::get())
        commands->commandStatusChanged();
}

// Asks for the realtime modifiers because the ones JUCE remembers date from the last input event,
// which may be older than the key press.
std::function<bool()> QLVSTRackContentComponent::autoloadSkipKeys = []
{
    return juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown()
           && juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::F1Key);
};

//==============================================================================
QLVSTRackContentComponent::QLVSTRackContentComponent (juce::ApplicationCommandTarget* next)
    : nextTarget (next)
{
    foundValue = "Found";
    getProperties().set ("disableAsyncLayerBackedView", true);

    toolbar = std::make_unique<juce::Toolbar>();
    addAndMakeVisible (*toolbar);
    toolbar->addDefaultItems (factory);
    toolbar->setVertical (false);
    toolbar->setStyle (juce::Toolbar::iconsWithText);
    toolbar->setColour (juce::Toolbar::labelTextColourId, juce::Colour (0xffdee7f9));

    layoutRoot = QLFlexNode::create();
    layoutRoot->setFlex (1.0f);

    plugInListHolder = std::make_unique<PlugInList>();
    // Nobody is connected to changed yet, so this only fills the holder's tree. The list component
    // gets its first items from the setItems call further down.
    plugInListHolder->refresh();

    plugInList = std::make_unique<QLListComponent>();
    plugInList->countChanged = [this] (int count) { showFoundCount (count); };

    searchLook = std::make_unique<VSTSearchBoxLookAndFeel>();
    searchBox = std::make_unique<juce::TextEditor> ("search");
    searchBox->setComponentID ("search");
    searchBox->setMultiLine (false);
    searchBox->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    searchBox->setIndents (7, 4);
    searchBox->setTextToShowWhenEmpty (TRANS ("Search"), juce::Colour (0xff555555));
    searchBox->setLookAndFeel (searchLook.get());
    addAndMakeVisible (*searchBox);
    plugInList->setSearchEditor (searchBox.get());

    listConnection = plugInListHolder->changed.connect ([this] (juce::ValueTree list) { plugInList->setItems (list); });
    // Provisional: resized() replaces the width with what the viewport leaves free and keeps
    // whatever height the list has.
    plugInList->setSize (245, 100);
    plugInViewport = std::make_unique<juce::Viewport> ();
    plugInViewport->setComponentID ("pluginsvp");
    // The false leaves ownership with the unique_ptr; the viewport must not delete the list. The
    // same holds for the row holder in the rack viewport.
    plugInViewport->setViewedComponent (plugInList.get(), false);
    plugInViewport->setScrollBarsShown (true, false);
    addAndMakeVisible (*plugInViewport);

    modulatorPanel = std::make_unique<QLRackModulatorAssign> (juce::ValueTree(), &undoManager);
    // touchedParameters is looked up when the panel asks, not now, so the host may assign it after
    // construction. Until then the panel gets an invalid tree.
    modulatorPanel->getTouchedTree = [this] { return touchedParameters ? touchedParameters() : juce::ValueTree(); };
    modulatorPanel->onExpand = [this] (bool expanded) { onModulatorPanelExpand (expanded); };
    addAndMakeVisible (*modulatorPanel);

    foundLabel = std::make_unique<juce::Label> ("foundlabel");
    // The label shares this Value, so showFoundCount only assigns to foundValue and never touches
    // the label.
    foundLabel->getTextValue().referTo (foundValue);
    foundLabel->setColour (juce::Label::textColourId, juce::Colour (lightGrey));
    foundLabel->setFont (juce::Font (13.0f, juce::Font::bold));
    addAndMakeVisible (*foundLabel);

    // With an empty path no menu button is made and menuButton stays null; the layout and the
    // destructor both cope with that.
    const auto menuPath = QLCustomization::getInstance()->getPath ("menu");
    if (! menuPath.isEmpty())
    {
        // Scales into 25 x 25 with the proportions kept: a path 100 wide and 50 high is scaled by
        // 0.25 to 25 x 12.5 and centred.
        const auto fit = menuPath.getTransformToScaleToFit (0.0f, 0.0f, 25.0f, 25.0f, true);
        juce::DrawablePath normal, over;
        normal.setPath (menuPath);
        normal.setTransform (fit);
        normal.setFill (juce::Colour (lightGrey));
        over.setPath (menuPath);
        over.setTransform (fit);
        over.setFill (juce::Colours::white);
        menuButton = std::make_unique<juce::DrawableButton> ("vstMenu", juce::DrawableButton::ImageFitted);
        // The button keeps copies of both drawables, so the locals may go out of scope here.
        menuButton->setImages (&normal, &over);
        menuButton->setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
        menuButton->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
        menuButton->setWantsKeyboardFocus (false);
        menuButton->setComponentID ("vstMenu");
        menuButton->addListener (this);
        addAndMakeVisible (*menuButton);
    }

    learnButton = std::make_unique<juce::TextButton> ("MIDI LEARNING OFF");
    learnButton->addListener (this);
    addAndMakeVisible (*learnButton);
    {
        auto learn = QLMidiLearn::getInstance();
        juce::WeakReference<QLVSTRackContentComponent> weakThis (this);
        learningConnection = learn->learningChanged.connect ([weakThis] (bool learning)
        {
            // Controller 100 switches learning on the audio thread: the button follows here.
            if (juce::MessageManager::getInstance()->isThisTheMessageThread())
            {
                if (weakThis != nullptr)
                    weakThis->showLearningState (learning);
                return;
            }
            juce::MessageManager::callAsync ([weakThis, learning]
            {
                // Tested again on the message thread, because the component may have been deleted
                // between the post and this call.
                if (weakThis != nullptr)
                    weakThis->showLearningState (learning);
            });
        });
        // Fires the signal by hand with the present state so that the button gets its text and
        // colour at once. All other listeners of the signal are called too.
        learn->learningChanged (learn->isLearning());
    }

    plugInList->setItems (plugInListHolder->getList());
    searchBox->setText ({}, true);

    rowHolder = std::make_unique<QLVSTRackRowHolder>();
    rowHolder->setSize (455, 20);
    rackViewport = std::make_unique<juce::Viewport>();
    rackViewport->setComponentID ("rackvp");
    rackViewport->setScrollBarsShown (true, false);
    rackViewport->setViewedComponent (rowHolder.get(), false);
    addAndMakeVisible (*rackViewport);
    for (int i = 0; i < numRows; ++i)
    {
        // The array owns the rows and its index is the slot number, 0 to 23. The "rackrow"
        // property carries the same number on the component itself.
        auto* row = rows.add (new QLVSTRackRow());
        row->getProperties().set ("rackrow", i);
        rowHolder->addRow (row);
    }
    // The holder was given its size while it had no rows, and adding rows does not change that
    // size, so it is told directly to lay them out.
    rowHolder->resized();

    // The nodes take the raw component pointers as they are now, so every component named in
    // buildLayout must exist before this call. The backdrop does not yet, and is put into its
    // waiting node below.
    buildLayout();

    presetView = std::make_unique<juce::TreeView> ("presets");
    presetView->setComponentID ("dsppresetstv");
    presetView->setColour (juce::TreeView::linesColourId, juce::Colour (lightGrey).withAlpha (0.3f));
    presetView->setRootItemVisible (false);
    presetView->setMultiSelectEnabled (true);
    backDrop = std::make_unique<RackPresetBackDrop> (*presetView, *this);
    addAndMakeVisible (*backDrop);
    backDrop->newFolderCallback = [this] { newFolder(); };
    backDrop->deleteSelectedCallback = [this] { deleteSelected(); };
    backDrop->addAndMakeVisible (*presetView);
    // The backdrop is laid out by the flexbox tree; it is its node's component.
    if (auto* presetColumn = layoutRoot->getChild (1)->getChild (2))
        if (auto* backdropNode = presetColumn->getChild (0))
            backdropNode->setContext (static_cast<juce::Component*> (backDrop.get()));

    // The size changes from zero, so JUCE calls resized() from here: this is the first real layout
    // and needs the finished node tree, the list and its viewport.
    setSize (960, 500);
    flexJuggler = QLAnimatableJuggler<QLYogaAnimator>::getInstance();
    componentJuggler = QLAnimatableJuggler<juce::Component>::getInstance();
    bubble = std::make_unique<juce::BubbleMessageComponent> (150);
    // Added hidden; it appears when showBubble calls showAt.
    addChildComponent (*bubble);

    // Registered once everything their states read exists.
    if (auto* commands = QLGlobalCommandManager::get())
    {
        commands->registerAllCommandsForTarget (this);
        commandKeys = std::make_unique<QLCommandKeyListener> (*commands->getKeyMappings());
        addKeyListener (commandKeys.get());
    }
}

QLVSTRackContentComponent::~QLVSTRackContentComponent()
{
    // Animations left on the shared jugglers reach their targets through weak references, so
    // deleting the animator and the tag window leaves them harmless.
    presetView->setRootItem (nullptr);
    // A TreeView does not own its root item, so the root is detached above before it is deleted
    // here.
    presetRoot.reset();
    if (presetTree.isValid())
        presetTree.removeListener (this);

    // The animator was built on modulatorNode, so it goes before the nodes are freed.
    modulatorAnimator.reset();
    QLFlexNode::freeRecursive (layoutRoot);
    // The recursive free also took modulatorNode and listAreaNode. With the root null, a resized()
    // during the rest of the teardown returns before it reaches children that are already deleted.
    layoutRoot = nullptr;
    tagWindow.reset();
    bubble.reset();
    // Left to themselves, the scoped connections would disconnect only after this body, when the
    // list and the button their slots use are already gone.
    learningConnection.disconnect();
    rackChangedConnection.disconnect();
    listConnection.disconnect();

    // JUCE expects no component to refer to a LookAndFeel that is being deleted, so the editor
    // lets go of searchLook first.
    searchBox->setLookAndFeel (nullptr);
    menuButton.reset();
    learnButton.reset();
    // Both viewports go before the components they show but do not own.
    plugInViewport.reset();
    rackViewport.reset();
    foundLabel.reset();
    searchBox.reset();
    modulatorPanel.reset();
    backDrop.reset();
    presetView.reset();
    rows.clear();
    rowHolder.reset();
    toolbar.reset();
    plugInList.reset();
}

// The toolbar sits above a body of three columns. At a width of 960 the rack takes 470 plus 10 of
// margins and the browser 280 plus 25, which leaves 175 for the presets, or 165 inside their
// margins.
void QLVSTRackContentComponent::buildLayout()
{
    auto& root = *layoutRoot;
    root.setFlexDirection (QLFlexNode::Direction::Column);
    addNode (root, toolbar.get())->setHeight (50.0f);

    auto* body = addNode (root);
    body->setFlex (1.0f);
    body->setFlexDirection (QLFlexNode::Direction::Row);

    auto* rackColumn = addNode (*body);
    rackColumn->setMargin (QLFlexNode::Edge::All, 5.0f);
    // Overrides the 5 set for all edges. The toolbar's 50 plus these 20 start the rows at y = 70,
    // which keeps free the strip from 50 to 70 where paint() draws the captions. Change one and
    // the other must follow.
    rackColumn->setMargin (QLFlexNode::Edge::Top, 20.0f);
    rackColumn->setWidth (470.0f);
    addNode (*rackColumn, rackViewport.get())->setFlexGrow (1.0f);

    auto* browser = addNode (*body);
    browser->setMargin (QLFlexNode::Edge::All, 5.0f);
    browser->setMargin (QLFlexNode::Edge::Left, 20.0f);
    browser->setWidth (280.0f);
    browser->setFlexDirection (QLFlexNode::Direction::Column);

    auto* header = addNode (*browser);
    header->setFlexDirection (QLFlexNode::Direction::Row);
    header->setMargin (QLFlexNode::Edge::Bottom, 7.0f);
    // The component may be null here. The node still takes its 25 pixels, so the search box keeps
    // its place with or without the button.
    auto* menuNode = addNode (*header, menuButton.get());
    menuNode->setWidth (25.0f);
    menuNode->setHeight (25.0f);
    auto* searchNode = addNode (*header, searchBox.get());
    searchNode->setFlexGrow (1.0f);
    searchNode->setHeight (25.0f);
    searchNode->setMargin (QLFlexNode::Edge::Left, 7.0f);

    // Kept in a member, like modulatorNode, because onModulatorPanelExpand shifts height between
    // the two.
    listAreaNode = addNode (*browser);
    listAreaNode->setFlexGrow (1.0f);
    addNode (*listAreaNode, plugInViewport.get())->setFlexGrow (1.0f);
    addNode (*listAreaNode, foundLabel.get())->setHeight (20.0f);

    modulatorNode = addNode (*browser, modulatorPanel.get());
    // Collapsed, the panel is exactly these 25 pixels; with a grow of 0 it takes none of the free
    // height.
    modulatorNode->setHeight (25.0f);
    modulatorNode->setFlexGrow (0.0f);

    auto* spacer = addNode (*browser);
    spacer->setFlexDirection (QLFlexNode::Direction::Row);
    spacer->setJustifyContent (QLFlexNode::Justify::SpaceAround);

    addNode (*browser, learnButton.get())->setHeight (20.0f);

    // This must stay the third child of the body, and the body the second child of the root: the
    // constructor finds the backdrop's node by those positions, as getChild (1), getChild (2),
    // getChild (0).
    auto* presetColumn = addNode (*body);
    presetColumn->setMargin (QLFlexNode::Edge::All, 5.0f);
    presetColumn->setFlexGrow (1.0f);
    addNode (*presetColumn)->setFlexGrow (1.0f);   // the backdrop, once made

    modulatorAnimator = std::make_unique<QLYogaAnimator> (modulatorNode, [this] { resized(); });
}

//==============================================================================
void QLVSTRackContentComponent::paint (juce::Graphics& g)
{
    QLCaptionFont::registerFace();
    g.setColour (juce::Colour (lightGrey));
    g.setFont (FTFont::makeFont (QLCaptionFont::family, QLCaptionFont::style, 10.0f));
    // The captions use fixed pixels, matched by hand to the rack column, which runs from x = 5 to
    // 475. They do not follow a change in the layout.
    g.drawText (TRANS ("REARRANGE"), 5, 50, 100, 20, juce::Justification::centredLeft, true);
    g.drawText (TRANS ("MONITOR ONLY"), 68, 50, 100, 20, juce::Justification::centred, true);
    g.drawText (TRANS ("PLUG IN OUTPUT FORMAT"), 195, 50, 275, 20, juce::Justification::centredRight, true);
}

void QLVSTRackContentComponent::resized()
{
    // A size change can arrive when there is no node tree, before it is made or after the
    // destructor has freed it.
    if (layoutRoot == nullptr)
        return;

    layoutRoot->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyLayout (layoutRoot, 0, 0, false);
    // Has to come after the layout is applied, since it reads the viewport's new width. A viewport
    // 280 wide with a bar of 10 gives a list of 270; jmax keeps the width from going negative when
    // the viewport is narrower than its bar.
    plugInList->setSize (juce::jmax (0, plugInViewport->getWidth() - plugInViewport->getScrollBarThickness()), plugInList->getHeight());
    // An open tag window is made to cover the whole content again, wherever a slide has just put
    // it.
    if (tagWindow != nullptr)
        tagWindow->setBounds (getLocalBounds());
}

//==============================================================================
void QLVSTRackContentComponent::handleMenu (juce::Button* button)
{
    if (button == learnButton.get())
    {
        // The button's look is not changed here; showLearningState does that when learningChanged
        // fires.
        QLMidiLearn::getInstance()->toggleLearning();
        return;
    }

    if (button == nullptr || button->getComponentID() != "vstMenu")
        return;

    auto app = QLApplication::getInstance();
    juce::PopupMenu menu;
    // The ids are the case labels of handlePlugInMenuResult and must be changed together with
    // them.
    menu.addItem (1, TRANS ("Rescan all plugins"));
    menu.addItem (2, TRANS ("Scan for new plugins now"));
    menu.addItem (3, TRANS ("Rescan Waves plugins"));
    menu.addItem (4, TRANS ("Re-arrange windows"));
    menu.addItem (5, TRANS ("Scan for new plugins on launch"), true, (bool) app->v5Prefs.getProperty ("scanForNewPlugins", true));
    menu.addItem (6, TRANS ("Recall rack state on launch"), true, (bool) app->v5Prefs.getProperty ("recallRackState", true));

    juce::WeakReference<QLVSTRackContentComponent> weakThis (this);
    QLPlugInAssignment::showMenu (menu, [weakThis] (int result)
    {
        if (weakThis != nullptr)
            weakThis->handlePlugInMenuResult (result);
    }, true);
}

void QLVSTRackContentComponent::handlePlugInMenuResult (int result)
{
    auto app = QLApplication::getInstance();
    switch (result)
    {
        // Signals run their handlers before they return, so the refresh reads the catalogue after
        // the scan handlers have finished. Only the full rescan empties the rack first.
        case 1: clearRack(); rescanAll(); refreshPlugInList(); break;
        case 2: scanNew(); refreshPlugInList(); break;
        case 3: rescanWaves(); refreshPlugInList(); break;
        case 4: rearrangeWindows(); toFront (false); break;
        case 5:
            // Read with the same default as the tick in the menu. With nothing stored it reads
            // true and writes false, so the first choice switches the option off, as the tick led
            // the user to expect.
            app->v5Prefs.setProperty ("scanForNewPlugins", ! (bool) app->v5Prefs.getProperty ("scanForNewPlugins", true), nullptr);
            break;
        case 6:
            app->v5Prefs.setProperty ("recallRackState", ! (bool) app->v5Prefs.getProperty ("recallRackState", true), nullptr);
            break;
        // JUCE reports 0 when a menu is dismissed without a choice, which ends here.
        default:
            break;
    }
}

void QLVSTRackContentComponent::showLearningState (bool learning)
{
    if (learnButton == nullptr)
        return;
    learnButton->setButtonText (learning ? "MIDI LEARNING ON" : "MIDI LEARNING OFF");
    learnButton->setColour (juce::TextButton::buttonColourId, juce::Colour (learning ? 0xffff0000 : 0xff5f686d));
}

void QLVSTRackContentComponent::showFoundCount (int count)
{
    // A count of 12 shows as "Found:12". The Value notifies the label asynchronously, so its text
    // changes shortly after this call.
    foundValue = juce::String ("Found") + ":" + juce::String (count);
}

void QLVSTRackContentComponent::onModulatorPanelExpand (bool expanded)
{
    auto* animation = new QLAnimatable<QLYogaAnimator> (modulatorAnimator.get(), 0.2, QLEasing::linear);
    auto* panelNode = modulatorNode;
    auto* listNode = listAreaNode;
    animation->addProperty ([panelNode] (float v) { panelNode->setFlexGrow (v); },
                            [panelNode] { return panelNode->getFlexGrow(); }, expanded ? 0.3f : 0.0f);
    // The two targets add up to 1 in both states, 0.3 + 0.7 and 0 + 1, and under linear easing
    // also on the way, such as 0.15 + 0.85 halfway. In a flexbox a sum below 1 would leave part of
    // the free height unused.
    animation->addProperty ([listNode] (float v) { listNode->setFlexGrow (v); },
                            [listNode] { return listNode->getFlexGrow(); }, expanded ? 0.7f : 1.0f);
    juce::WeakReference<QLVSTRackContentComponent> weakThis (this);
    // The setters change only the nodes. Nothing moves on screen until resized() calculates and
    // applies the layout, so that happens on each frame.
    animation->onFrame = [weakThis]
    {
        if (weakThis != nullptr)
            weakThis->resized();
    };
    flexJuggler->add (animation);
    flexJuggler->restart();
}

void QLVSTRackContentComponent::showBubble (const juce::String& text)
{
    bubbleText = text;
    const auto corner = backDrop != nullptr ? backDrop->getPosition() : getLocalBounds().getCentre();
    juce::AttributedString shown;
    shown.append (text, juce::Font (14.0f), juce::Colours::black);
    // Stays for three seconds or until a mouse click. The last false stops the bubble from
    // deleting itself, since the unique_ptr owns it and it is shown again later.
    bubble->showAt (juce::Rectangle<int> (corner.x, corner.y, 100, 100), shown, 3000, true, false);
}

//==============================================================================
void QLVSTRackContentComponent::clearRack()
{
    juce::Logger::writeToLog ("clearing rack");
    // Without a current preset cmdSaveRack is disabled, so a cleared rack cannot be saved over the
    // preset that was loaded before.
    currentPreset = {};
    clearRackSignal();
    for (auto* row : rows)
        row->clear();
    // Assigned directly, so masterBypassChanged is not sent. The remembered bits are dropped too,
    // or a later setMasterBypass (false) would bypass slots by what the old rack held.
    masterBypass = false;
    bypassedBefore.reset();
    commandStatesChanged();
}

void QLVSTRackContentComponent::toggleMasterBypass()
{
    setMasterBypass (! masterBypass);
}

void QLVSTRackContentComponent::setMasterBypass (bool on)
{
    masterBypass = on;

    if (on)
    {
        // Recorded before the loop below bypasses the rows. If rows 2 and 5 are bypassed, bits 2
        // and 5 are set; switching off releases all rows and then bypasses 2 and 5 again. A row
        // without a valid state counts as not bypassed.
        bypassedBefore.reset();
        for (int i = 0; i < rows.size(); ++i)
            if (const auto& state = rows[i]->getState(); state.isValid() && (bool) state.getProperty ("bypassed"))
                bypassedBefore.set ((size_t) i);

        for (auto* row : rows)
        {
            // The row's own bypass button is disabled while the master is on, so a single row
            // cannot be switched by it until the master is released.
            row->setBypassed (on);
            if (auto* bypass = row->findChildWithID ("bp"))
                bypass->setEnabled (! on);
        }
        masterBypassChanged (on);
        return;
    }

    // Off: every row plays again but those that were bypassed before.
    for (auto* row : rows)
    {
        row->setBypassed (false);
        if (auto* bypass = row->findChildWithID ("bp"))
            bypass->setEnabled (true);
    }
    for (int i = 0; i < rows.size(); ++i)
        if (bypassedBefore.test ((size_t) i))
            rows[i]->setBypassed (true);
    masterBypassChanged (on);
}

bool QLVSTRackContentComponent::checkRackEmpty()
{
    for (auto* row : rows)
    {
        // Goes by the text on the row's button, not by its state tree. A row whose button is not
        // found counts as occupied, so the preset is kept in doubt.
        auto* name = dynamic_cast<juce::Button*> (row->findChildWithID ("pl"));
        if (name == nullptr || name->getButtonText() != QLVSTRackRow::noPlugIn)
            return false;
    }

    // More than a query: an empty rack also forgets its preset, and the command states are
    // refreshed so that cmdSaveRack goes inactive.
    currentPreset = {};
    commandStatesChanged();
    return true;
}

void QLVSTRackContentComponent::refreshRows()
{
    // When no slotStateTree has been set, every row gets an invalid tree.
    for (int i = 0; i < rows.size(); ++i)
        rows[i]->setState (slotStateTree ? slotStateTree (i) : juce::ValueTree());
}

void QLVSTRackContentComponent::updateRow (const juce::String&, bool, int slot, const juce::ValueTree& state)
{
    // The name and the bypass flag are not used; the row works from the state tree alone. Slots
    // outside the rows, such as -1 or 24, are ignored.
    if (slot >= 0 && slot < rows.size())
        rows[slot]->setState (state);
}

// Does not touch the list component itself: the holder's refresh fires changed, and the connection
// made in the constructor passes the tree to setItems.
void QLVSTRackContentComponent::refreshPlugInList()
{
    if (plugInListHolder != nullptr)
        plugInListHolder->refresh();
}

juce::ValueTree QLVSTRackContentComponent::getTouchedParameters()
{
    return touchedParameters ? touchedParameters() : juce::ValueTree();
}

void QLVSTRackContentComponent::PlugInList::refresh()
{
    QLPlugInDatabase catalogue;
    list = catalogue.listPlugIns (0);
    // ValueTree objects share their data when copied, so listeners get a deep copy and cannot
    // alter the stored list by editing what they receive.
    changed (list.createCopy());
}

//==============================================================================
void QLVSTRackContentComponent::openTagWindow()
{
    // A window that is still open, or still sliding out, is replaced and not reused.
    if (tagWindow != nullptr)
    {
        removeChildComponent (tagWindow.get());
        tagWindow.reset();
    }

    tagWindow = std::make_unique<QLAssignWindow> (TRANS ("Right Click to Tag Plugins"), juce::Colour (0xff000000),
                                                  juce::DocumentWindow::closeButton, false);
    auto* assignment = new QLPlugInAssignment();
    {
        QLPlugInDatabase catalogue;
        assignment->setPlugInTree (catalogue.listPlugIns (1));
    }
    // The window takes ownership of the content and deletes it. The false leaves the window's size
    // alone instead of fitting it to the content.
    tagWindow->setContentOwned (assignment, false);
    addAndMakeVisible (*tagWindow);
    // Starts just below the visible area, at y = 500 for a height of 500, and is then slid up to y
    // = 0.
    tagWindow->setBounds (0, getHeight(), getWidth(), getHeight());
    juce::WeakReference<QLVSTRackContentComponent> weakThis (this);
    tagWindow->closeCallback = [weakThis]
    {
        if (weakThis != nullptr)
            weakThis->closeAssignWindow();
    };

    auto* window = tagWindow.get();
    auto* slide = new QLAnimatable<juce::Component> (window, 0.3, QLEasing::cubicOut);
    slide->addProperty ([window] (float y) { window->setTopLeftPosition (window->getX(), juce::roundToInt (y)); },
                        [window] { return (float) window->getY(); }, 0.0f);
    componentJuggler->add (slide);
    tagWindow->toFront (true);
    componentJuggler->restart();
}

void QLVSTRackContentComponent::closeAssignWindow()
{
    if (tagWindow == nullptr)
        return;

    auto* window = tagWindow.get();
    const float below = (float) getHeight();
    auto* slideDown = new QLAnimatable<juce::Component> (window, 0.3, QLEasing::cubicIn);
    slideDown->addProperty ([window] (float y) { window->setTopLeftPosition (window->getX(), juce::roundToInt (y)); },
                            [window] { return (float) window->getY(); }, below);
    // openTagWindow and resized() both put the window at x = 0, so this matters only if it has
    // been moved sideways since: it then drifts back to the left edge while it drops.
    auto* slideLeft = new QLAnimatable<juce::Component> (window, 0.3, QLEasing::cubicIn);
    slideLeft->addProperty ([window] (float x) { window->setTopLeftPosition (juce::roundToInt (x), window->getY()); },
                            [window] { return (float) window->getX(); }, 0.0f);

    juce::WeakReference<QLVSTRackContentComponent> weakThis (this);
    slideDown->onComplete = [weakThis, window]
    {
        // If openTagWindow has put another window in place since the slide began, the end of the
        // old slide must not remove it. The same test is repeated in the posted call, because the
        // window can be replaced in between too.
        if (weakThis == nullptr || weakThis->tagWindow.get() != window)
            return;
        // Deleted after the juggler is done with this animation's frame.
        juce::MessageManager::callAsync ([weakThis, window]
        {
            if (weakThis != nullptr && weakThis->tagWindow.get() == window)
            {
                weakThis->removeChildComponent (window);
                weakThis->tagWindow.reset();
            }
        });
    };
    componentJuggler->add (slideDown);
    componentJuggler->add (slideLeft);
    componentJuggler->restart();
}

//==============================================================================
void QLVSTRackContentComponent::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    // Each id listed here needs a case in getCommandInfo and in perform; both assert on an id they
    // do not know.
    commands.addArray ({ cmdClearRack, cmdSaveRack, cmdSaveAsRack, cmdLoadPreset, cmdToggleMinimize,
                         cmdToggleMasterBypass, cmdRecallLastState });
}

void QLVSTRackContentComponent::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    // Must come first in each case: setInfo overwrites the flags with 0, enabled and unticked, and
    // so would undo an earlier setActive or setTicked.
    auto set = [&info] (const char* name, const char* description)
    {
        info.setInfo (TRANS (name), TRANS (description), "Plugins", 0);
    };

    switch (id)
    {
        case cmdClearRack:
            set ("Clear Rack", "Clears the rack of any plugins.");
            break;
        case cmdLoadPreset:
        {
            set ("Load Preset", "Loads preset into the rack.");
            // Loading needs exactly one selected item, and it must be a preset. A folder, a
            // multiple selection or a tree view that does not exist yet gives null or the wrong
            // type and disables the command.
            auto* item = presetView != nullptr && presetView->getNumSelectedItems() == 1 ? dynamic_cast<QLVSTTreeItem*> (presetView->getSelectedItem (0)) : nullptr;
            info.setActive (item != nullptr && item->getNode().hasType (QLVSTTreeItem::presetType));
            break;
        }
        case cmdSaveRack:
            set ("Save Rack", "Re-saves a previously saved rack.");
            info.setActive (currentPreset.isValid());
            break;
        case cmdSaveAsRack:
            set ("Save As Rack", "Saves a new preset.");
            info.setActive (canSaveAs != nullptr && canSaveAs());
            break;
        case cmdToggleMinimize:
            set ("Toggle minimize mode", "Toggle minimize mode");
            // Minimised is not stored anywhere but read from the height: the 70 set by
            // toggleMinimize ticks the command, the initial 500 does not.
            info.setTicked (getHeight() < 110);
            break;
        case cmdToggleMasterBypass:
            set ("Toggle master bypass", "Toggle bypass mode");
            break;
        case cmdRecallLastState:
        {
            set ("Recall last rack state", "Recall last rack state.");
            auto app = QLApplication::getInstance();
            // Needs both the preference and the state file. The disk is checked each time the
            // command's state is asked for, so the command follows the file.
            info.setActive ((bool) app->v5Prefs.getProperty ("recallRackState", false)
                            && app->getSupportFolder().getChildFile ("lastdspstate.plist").existsAsFile());
            break;
        }
        default:
            jassertfalse;   // not a rack command
            break;
    }
}

bool QLVSTRackContentComponent::perform (const InvocationInfo& invocation)
{
    // True tells JUCE that the command was handled here, even if the action found nothing to do.
    switch (invocation.commandID)
    {
        case cmdClearRack:          clearRack(); return true;
        case cmdLoadPreset:         loadSelectedPreset(); return true;
        case cmdSaveRack:           saveRack(); return true;
        case cmdSaveAsRack:         runSaveAsDialog(); return true;
        case cmdToggleMinimize:     toggleMinimize(); return true;
        case cmdToggleMasterBypass: toggleMasterBypass(); return true;
        case cmdRecallLastState:    recallLastState(); return true;
        default:
            jassertfalse;   // not a rack command
            return false;
    }
}

void QLVSTRackContentComponent::toggleMinimize()
{
    auto app = QLApplication::getInstance();
    auto stored = app->temp.getOrCreateChildWithName ("dspWindow", nullptr);

    // The height alone decides the direction. From 960 x 500 the first call stores that size and
    // shrinks to 960 x 70; the next finds 70, below 111, and restores 960 x 500. With nothing
    // stored it opens at 970 x 660.
    if (getHeight() < 111)
        setSize ((int) stored.getProperty ("width", 970), (int) stored.getProperty ("height", 660));
    else
    {
        // Stored before setSize, or the minimised height of 70 would be remembered as the size to
        // go back to.
        stored.setProperty ("width", getWidth(), nullptr);
        stored.setProperty ("height", getHeight(), nullptr);
        setSize (getWidth(), 70);
    }
}
