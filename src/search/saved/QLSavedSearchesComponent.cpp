/*
 * Shows a tree of saved searches as a list and turns user actions into tree moves, prompts or
 * callbacks. The row model, the prompts and this panel share the one tree, and the panel listens
 * to it, so a change made by any of them comes back through refreshList(). Saving leaves the panel
 * twice: the button invokes a command, and promptForName() later reports the chosen name through
 * onSaveRequested. Dragging is different, as it rearranges the tree directly while the pointer
 * moves.
 */
#include "search/saved/QLSavedSearchesComponent.h"

#include "platform/flex/QLFlexNode.h"
#include "search/filters/AmalgamFilterHolder.h"
#include "search/saved/PromptForName.h"
#include "search/saved/PromptForReName.h"
#include "search/saved/SavedSearchPrompt.h"
#include "search/look/QLCaptionFont.h"
#include "search/look/QLPanelIcons.h"
#include "search/filters/QLSearchRequest.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/layout/QLYogaLayout.h"

QLSavedSearchesComponent::QLSavedSearchesComponent (juce::ValueTree tree, juce::ApplicationCommandManager* manager)
    : layoutRoot (nullptr, &QLFlexNode::freeRecursive),
      searches (tree),
      commandManager (manager)
{
    model.setItems (searches);
    list.setModel (&model);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff323030));
    addAndMakeVisible (list);

    saveButton = std::make_unique<QLInterfaceButton> ("save", false);
    QLInterfaceButtonStyle style;
    style.normalPath = qlPanelPlusPath();
    style.fillColour = 0xffe2e2e2;
    style.width = 25;
    style.height = 30;
    style.insetTop = style.insetBottom = 9;
    style.insetLeft = style.insetRight = 7;
    saveButton->setStyle (style, false);
    saveButton->clicked.connect ([this] (bool)
    {
        // Invoked asynchronously, so the command runs after this click handler has returned.
        // Without a command manager the button does nothing.
        if (commandManager != nullptr)
            commandManager->invokeDirectly (saveCurrentSearchCommand, true);
    });
    addAndMakeVisible (*saveButton);

    captionFont = QLCaptionFont::getFont (12.0f);

    layoutRoot.reset (QLFlexNode::create());
    auto* buttonNode = QLFlexNode::create();
    buttonNode->setWidth (25.0f);
    buttonNode->setHeight (30.0f);
    buttonNode->setContext (saveButton.get());
    layoutRoot->insertChild (buttonNode, 0);
    auto* listNode = QLFlexNode::create();
    listNode->setFlexGrow (1.0f);
    listNode->setContext (&list);
    layoutRoot->insertChild (listNode, 1);

    renameConnection = model.rowEditRequested.connect ([this] (juce::ValueTree search) { promptForRename (search); });
    searches.addListener (this);
    // The listener reports later changes only, so the searches already in the tree need this first
    // refresh.
    refreshList();
}

QLSavedSearchesComponent::~QLSavedSearchesComponent()
{
    searches.removeListener (this);
    // The model is declared after the list and so is destroyed before it; detaching it keeps the
    // list from holding a dangling pointer.
    list.setModel (nullptr);
}

void QLSavedSearchesComponent::setSelectionCallback (std::function<void (juce::ValueTree)> callback)
{
    // Disconnecting first means that an empty function simply removes the old callback.
    selectionConnection.disconnect();
    if (callback)
        selectionConnection = model.rowClicked.connect (std::move (callback));
}

void QLSavedSearchesComponent::loadSearch (const juce::ValueTree& search, AmalgamFilterHolder& row)
{
    if (! search.hasProperty ("data"))
        return;
    row.setFilters (QLSearchRequest::filtersFromText (search.getProperty ("data").toString()), true);
}

void QLSavedSearchesComponent::refreshList()
{
    // updateContent() deals with a changed number of rows; the repaint covers renames and moves,
    // which leave that number as it was.
    list.updateContent();
    list.repaint();
}

//==============================================================================
void QLSavedSearchesComponent::promptForName()
{
    auto prompt = std::make_unique<PromptForName> (searches);
    juce::Component::SafePointer<QLSavedSearchesComponent> safe (this);
    // The prompt lives in a call-out box that this panel does not own, so the callback must cope
    // with the panel having gone. An empty name, which the prompt does pass on, is dropped here.
    prompt->resultCallback = [safe] (const juce::String& name)
    {
        if (safe != nullptr && name.isNotEmpty() && safe->onSaveRequested)
            safe->onSaveRequested (name);
    };
    launchSavedSearchPrompt (*this, std::move (prompt));
}

void QLSavedSearchesComponent::promptForRename (juce::ValueTree search)
{
    showRenamePrompt (*this, search);
}

//==============================================================================
bool QLSavedSearchesComponent::isInterestedInDragSource (const SourceDetails& details)
{
    // Rows are descendants of the list, so drags starting in them are accepted and drags from any
    // other component are refused.
    auto* source = details.sourceComponent.get();
    return source != nullptr && (source == &list || list.isParentOf (source));
}

void QLSavedSearchesComponent::reorderForDrag (const juce::var& description, juce::Point<int> position)
{
    // The position is the panel's, not the list's: the first two row heights take in the
    // caption band above the list, and a pointer there moves nothing.
    const auto insertion = list.getInsertionIndexForPosition (position.x, position.y);
    if (insertion < 2)
        return;

    // A description is either an array of names or a single string; any other kind leaves the
    // array empty and nothing moves.
    juce::Array<juce::var> names;
    if (const auto* dragged = description.getArray())
        names = *dragged;
    else if (description.isString())
        names.add (description);

    // Each name is looked up afresh because every move shifts indexes. Going backwards keeps the
    // order of names moved up to one index: in C, A, B with target 0, B moves first and then A,
    // giving A, B, C.
    for (int i = names.size(); --i >= 0;)
    {
        const auto child = searches.getChildWithProperty ("source", names.getReference (i));
        // The two rows of offset come off again: insertion 5 among 8 searches gives index 3. The
        // null undo manager makes the move not undoable.
        if (child.isValid())
            searches.moveChild (searches.indexOf (child), juce::jmin (insertion - 2, searches.getNumChildren() - 1), nullptr);
    }
}

void QLSavedSearchesComponent::itemDragMove (const SourceDetails& details)
{
    // The order changes during the drag itself, which is why itemDropped() has nothing left to do.
    reorderForDrag (details.description, details.localPosition);

    if (auto* viewport = list.getViewport())
    {
        // autoScroll() expects viewport coordinates; it acts within 30 pixels of an edge, at a
        // speed of at most 20. While it scrolls, the drag callbacks are repeated every 5 ms, so
        // scrolling goes on even when the mouse is held still.
        const auto inViewport = viewport->getLocalPoint (this, details.localPosition);
        if (viewport->autoScroll (inViewport.x, inViewport.y, 30, 20))
            beginDragAutoRepeat (5);
    }
}

//==============================================================================
void QLSavedSearchesComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff5b5b5e));
    // The band is as high as the save button's layout node, and the caption starts at x = 30 to
    // clear that button's width of 25.
    g.fillRect (0, 0, getWidth(), 30);
    g.setColour (juce::Colour (0xffe2e2e2));
    g.setFont (captionFont);
    g.drawSingleLineText (juce::translate ("SAVE CURRENT SEARCH"), 30, 20);
}

void QLSavedSearchesComponent::resized()
{
    // Positions are computed for the whole node tree first and only then applied.
    layoutRoot->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyRootLayout (layoutRoot.get());
}
