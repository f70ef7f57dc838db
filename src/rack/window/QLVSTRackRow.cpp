/*
 * Shows one rack slot as a row of controls and turns clicks, menu choices and drags into signals
 * on the rack content around it; a holder lays out the rows and sets its own height to fit them. A
 * row finds the content through its parents, so its requests go nowhere until it sits inside one.
 * The slot's ValueTree is the shared state: a bypass click writes to it and the row's own listener
 * passes the change on, so changes made elsewhere take the same path. Choosing or dropping a
 * plug-in first detaches the row from the old slot state, then shows the new name and asks for the
 * plug-in to be opened.
 */
#include "rack/window/QLVSTRackRow.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "platform/flex/QLFlexNode.h"
#include "rack/assignment/QLPlugInAssignment.h"
#include "rack/window/QLVSTRackContentComponent.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/layout/QLYogaLayout.h"
#include "widgets/pluginlist/QLVSTRoundedTextButton.h"

namespace
{
// Description carried by a dragged row. The drop methods compare it to tell a row being moved from
// a plug-in dragged out of the list.
constexpr const char* rowDrag = "vstRow";

QLInterfaceButtonStyle rowButtonStyle (const juce::String& icon, juce::uint32 toggled)
{
    QLInterfaceButtonStyle style;
    style.normalPath = QLCustomization::getInstance()->getPath (icon);
    style.toggledOnColour = toggled;
    style.fillColour = 0xffd3d3d3;
    style.outlineColour = 0;
    style.width = style.height = 25;
    style.insetTop = style.insetLeft = style.insetBottom = style.insetRight = 5;
    style.placement = juce::Justification::centred;
    return style;
}

/** A leaf of fixed width bound to the component (none for a spacer). */
void addFixedChild (QLFlexNode& parent, juce::Component* component, float width)
{
    // The parent does not own the new node; the row's destructor deletes it.
    parent.appendNewChild (component, width);
}
}

//==============================================================================
QLVSTRackRow::QLVSTRackRow()
    : layout (std::make_unique<QLFlexNode>())
{
    // The handle is optional. Without an icon path dragHandle stays null, and its place in the
    // layout becomes an empty 20 pixel spacer, so the other controls do not shift.
    const auto dragPath = QLCustomization::getInstance()->getPath ("drag");
    if (! dragPath.isEmpty())
    {
        juce::Image image (juce::Image::ARGB, 32, 32, true);
        {
            // The inner scope destroys the Graphics, which finishes the drawing before the image
            // is handed to the drawables.
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xff555555));
            g.setColour (juce::Colour (0xffaaaaaa));
            g.fillPath (dragPath, dragPath.getTransformToScaleToFit (2.0f, 2.0f, 22.0f, 22.0f, true));
        }
        juce::DrawableImage normal, over;
        normal.setImage (image);
        over.setImage (image);
        dragHandle = std::make_unique<juce::DrawableButton> ("dragarrow", juce::DrawableButton::ImageRaw);
        dragHandle->setImages (&normal, &over);
        dragHandle->setTooltip (TRANS ("DRAG to reorder the plugins"));
        dragHandle->setWantsKeyboardFocus (false);
        // The handle lets the mouse through to the row, whose mouseDrag starts the drag. If it
        // took the clicks itself, dragging by the handle would do nothing.
        dragHandle->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*dragHandle);
    }

    // buttonClicked tells the editor, name and bypass buttons apart by this "id" property; the
    // format button is recognised by its pointer.
    editorButton.getProperties().set ("id", "editor");
    editorButton.setWantsKeyboardFocus (false);
    editorButton.addListener (this);
    addAndMakeVisible (editorButton);

    nameButton.setTriggeredOnMouseDown (true);
    nameButton.setComponentID ("pl");
    nameButton.getProperties().set ("id", "plugin");
    nameButton.setWantsKeyboardFocus (false);
    nameButton.addListener (this);
    addAndMakeVisible (nameButton);
    setPlugInName (noPlugIn);

    // The button flips its own state before the listener is called, so buttonClicked reads the new
    // value from it.
    bypassButton.setClickingTogglesState (true);
    bypassButton.setComponentID ("bp");
    bypassButton.getProperties().set ("id", "bypass");
    bypassButton.setWantsKeyboardFocus (false);
    bypassButton.addListener (this);
    addAndMakeVisible (bypassButton);

    monitorButton = std::make_unique<QLInterfaceButton> ("monitor", true);
    monitorButton->setStyle (rowButtonStyle ("headphones", 0xffffff00), true);
    monitorButton->setTooltip (TRANS ("Monitor Only"));
    // This button reports through its own signal, which carries the new state, and not through
    // buttonClicked. The request is skipped when no handler is connected.
    monitorConnection = monitorButton->clicked.connect ([this] (bool on)
    {
        if (auto* content = findContent(); content != nullptr && ! content->monitorOnlyChanged.empty())
            content->monitorOnlyChanged (getSlot(), on);
    });
    addAndMakeVisible (*monitorButton);

    formatButton = std::make_unique<QLInterfaceButton> ("outchannels", false);
    formatButton->setStyle (rowButtonStyle ("channels", 0), true);
    formatButton->setTooltip (TRANS ("Output Format"));
    formatButton->addListener (this);
    addAndMakeVisible (*formatButton);

    setWantsKeyboardFocus (false);

    layout->setFlexDirection (QLFlexNode::Direction::Row);
    layout->setJustifyContent (QLFlexNode::Justify::SpaceBetween);
    layout->setFlexGrow (1.0f);
    layout->setHeight (30.0f);
    // The widths add up to 410 pixels, and space-between shares out what is left. At a row width
    // of 470 the remaining 60 pixels give 10 to each of the six gaps.
    addFixedChild (*layout, dragHandle.get(), 20.0f);
    addFixedChild (*layout, &editorButton, 60.0f);
    addFixedChild (*layout, monitorButton.get(), 25.0f);
    addFixedChild (*layout, &nameButton, 150.0f);
    addFixedChild (*layout, &bypassButton, 60.0f);
    // A spacer without a component; resized() passes over it.
    addFixedChild (*layout, nullptr, 70.0f);
    addFixedChild (*layout, formatButton.get(), 25.0f);
}

QLVSTRackRow::~QLVSTRackRow()
{
    // The tree's data can outlive the row, so the row stops listening before it goes.
    if (slotState.isValid())
        slotState.removeListener (this);
    // Only the root node is held by a smart pointer. The children are deleted here from last to
    // first, so the remaining indices stay valid even if a node leaves its parent when deleted.
    for (int i = layout->getChildCount(); --i >= 0;)
        delete layout->getChild (i);
}

//==============================================================================
void QLVSTRackRow::setState (const juce::ValueTree& newState)
{
    // The listener belongs to the old state and is removed before slotState is pointed at the new
    // one. An invalid new state leaves the row empty through clear().
    if (slotState.isValid())
        slotState.removeListener (this);
    slotState = newState;

    if (! slotState.isValid())
    {
        clear();
        return;
    }

    setPlugInName (slotState.getProperty ("name").toString());
    // Set without notification: showing a state that already exists must not look like a click.
    bypassButton.setToggleState ((bool) slotState.getProperty ("bypassed"), juce::dontSendNotification);
    bypassButton.setEnabled (true);
    // Binds the toggle to the "monitoronly" property itself, so a click writes to the tree and a
    // change in the tree moves the button. No undo manager is involved.
    monitorButton->getToggleStateValue().referTo (slotState.getPropertyAsValue ("monitoronly", nullptr));
    slotState.addListener (this);
}

// Empties the row without changing the state it showed. The order counts: the row first lets go of
// the tree, and only then are the controls reset.
void QLVSTRackRow::clear()
{
    if (slotState.isValid())
        slotState.removeListener (this);
    slotState = {};
    // Unbinds the toggle from the old "monitoronly" property. Otherwise setting it to false below
    // would write false into the state of the slot just left.
    monitorButton->getToggleStateValue().referTo (juce::Value());
    setPlugInName (noPlugIn);
    // This reset does notify, so buttonClicked can run. As slotState is already invalid by then,
    // that handler writes nothing.
    bypassButton.setToggleState (false, juce::sendNotification);
    bypassButton.setEnabled (true);
    monitorButton->setToggleState (false, juce::dontSendNotification);
}

// Keeps names of up to 25 characters whole and otherwise cuts at the first blank from index 25 on,
// so the word there is finished. "Stereo Multiband Compressor Pro" has its next blank at index 27
// and becomes "Stereo Multiband Compressor...". The result can therefore be longer than 25
// characters.
juce::String QLVSTRackRow::shortenName (const juce::String& text)
{
    if (text.length() <= 25)
        return text;

    const int blank = text.indexOfChar (25, ' ');
    return text.substring (0, 25) + text.substring (25, blank < 0 ? text.length() : blank) + "...";
}

void QLVSTRackRow::setPlugInName (const juce::String& text)
{
    nameButton.setButtonText (shortenName (text));
    // Compares the full text, not the shortened one, to choose between the colours for an empty
    // and a filled row.
    nameButton.setColour (juce::TextButton::buttonColourId, juce::Colour (text == noPlugIn ? emptyColour : filledColour));
}

// With a valid state, a changed value runs valueTreePropertyChanged, which tells the content; an
// equal value sends nothing. The button is then set directly as well, which covers a row without a
// state.
void QLVSTRackRow::setBypassed (bool bypassed)
{
    if (slotState.isValid())
        slotState.setProperty ("bypassed", bypassed, nullptr);
    bypassButton.setToggleState (bypassed, juce::dontSendNotification);
}

// The one place in the row that raises bypassChanged, whether the change came from the button,
// setBypassed() or other code writing to the tree. The button is updated without notification, so
// the change does not come back as a click.
void QLVSTRackRow::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property != juce::Identifier ("bypassed"))
        return;

    const bool bypassed = tree.getProperty (property);
    bypassButton.setToggleState (bypassed, juce::dontSendNotification);
    if (auto* content = findContent())
        content->bypassChanged (getSlot(), bypassed);
}

QLVSTRackContentComponent* QLVSTRackRow::findContent() const
{
    // Null while the row is not inside a rack content, so callers check it before use.
    return findParentComponentOfClass<QLVSTRackContentComponent>();
}

//==============================================================================
void QLVSTRackRow::resized()
{
    layout->calculateLayout ((float) getWidth(), (float) getHeight());
    // The context is read back as a juce::Component pointer, so that is the type that has to be
    // stored in the node. Spacers have a null context and are skipped, and fractions are cut off
    // when the bounds are set.
    for (int i = 0; i < layout->getChildCount(); ++i)
        if (auto* child = layout->getChild (i); auto* component = static_cast<juce::Component*> (child->getContext()))
            component->setBounds ((int) child->getLayoutLeft(), (int) child->getLayoutTop(),
                                  (int) child->getLayoutWidth(), (int) child->getLayoutHeight());
}

void QLVSTRackRow::buttonClicked (juce::Button* button)
{
    if (button == formatButton.get())
        showOutputFormatMenu();

    const auto id = button->getProperties()["id"].toString();
    auto* content = findContent();

    if (id == "plugin")
        showPlugInMenu();
    else if (id == "editor")
    {
        if (content != nullptr)
            content->toggleEditor (getSlot());
    }
    else if (id == "bypass")
    {
        // Only the tree is written; the listener sends the change on. In an empty row the button
        // flips but nothing is sent.
        if (slotState.isValid())
            slotState.setProperty ("bypassed", bypassButton.getToggleState(), nullptr);
    }
}

void QLVSTRackRow::showOutputFormatMenu()
{
    auto* content = findContent();
    if (content == nullptr)
        return;

    const auto current = content->currentOutputFormat (getSlot());
    const auto formats = content->availableOutputFormats (getSlot());
    // No menu appears when no handler answers or the slot offers no formats.
    if (! current.has_value() || ! formats.has_value() || formats->empty())
        return;

    juce::PopupMenu menu;
    menu.addSectionHeader (TRANS ("Output Format"));
    // Item 1 stands for matching the file and is ticked when the current format is empty. The
    // formats use key + 1, because a result of 0 means the menu was dismissed, so their keys have
    // to be 1 or more. Key 3 becomes item 4 and is found again as 4 - 1.
    menu.addItem (1, TRANS ("Try to match file's channel count"), true, current->isEmpty());
    menu.addSeparator();
    // Lets only the first match take the tick when several formats share a name.
    bool tickedOne = false;
    for (const auto& [key, name] : *formats)
    {
        const bool tick = ! tickedOne && current->isNotEmpty() && name == *current;
        tickedOne = tickedOne || tick;
        menu.addItem (key + 1, name, true, tick);
    }

    // The callback keeps its own copy of the formats, so the choice is looked up in the list the
    // user saw. The safe pointer covers a row deleted while the menu was open.
    const auto chosenFormats = *formats;
    juce::Component::SafePointer<QLVSTRackRow> safeThis (this);
    QLPlugInAssignment::showMenu (menu, [safeThis, chosenFormats] (int result)
    {
        auto* row = safeThis.getComponent();
        auto* owner = row != nullptr ? row->findContent() : nullptr;
        if (owner == nullptr || result == 0)
            return;
        if (result == 1)
            owner->setOutputFormat (row->getSlot(), {});
        else if (const auto found = chosenFormats.find (result - 1); found != chosenFormats.end())
            owner->setOutputFormat (row->getSlot(), found->second);
    }, true);
}

void QLVSTRackRow::showPlugInMenu()
{
    // Maps menu ids to plug-in descriptions. It is shared because the callback reads it after this
    // method may have returned.
    auto ids = std::make_shared<std::map<int, juce::ValueTree>>();
    const bool useImages = QLApplication::getInstance()->v5Prefs.getProperty ("dspimages", true);
    const auto menu = QLPlugInAssignment::buildPlugInTree (*ids, useImages, false);

    juce::Component::SafePointer<QLVSTRackRow> safeThis (this);
    QLPlugInAssignment::showMenu (menu, [safeThis, ids] (int result)
    {
        auto* row = safeThis.getComponent();
        if (row == nullptr || result == 0)
            return;

        auto* content = row->findContent();
        const int slot = row->getSlot();
        // Item 1 removes the plug-in. The request goes out first, then the row is emptied, and the
        // check for an empty rack comes last.
        if (result == 1)
        {
            if (content != nullptr)
                content->removePlugIn (slot);
            row->clear();
            if (content != nullptr)
                content->checkRackEmpty();
            return;
        }

        const auto found = ids->find (result);
        if (found == ids->end())
            return;

        const auto description = found->second;
        // Detaches the row from the old plug-in's state, so later clicks no longer write to it.
        // The name has to be set afterwards, because this call ends in clear(), which puts the
        // empty text back.
        row->setState ({});
        row->setPlugInName (description.getProperty ("name").toString());
        if (content != nullptr)
            content->openPlugIn (description.getProperty ("path").toString(), description.getProperty ("id").toString(),
                                 slot, description.getProperty ("name").toString());
    }, true);
}

//==============================================================================
void QLVSTRackRow::mouseDrag (const juce::MouseEvent& e)
{
    // The row passes itself as the drag source, which lets itemDropped read the slot it came from.
    // Drags with the right button are ignored.
    if (e.mouseWasDraggedSinceMouseDown() && ! e.mods.isRightButtonDown())
        if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
            container->startDragging (rowDrag, this);
}

bool QLVSTRackRow::isInterestedInDragSource (const SourceDetails& details)
{
    const auto description = details.description.toString();
    return description == QLVSTRoundedTextButton::dragDescription || description == rowDrag;
}

// A plug-in from the list makes the whole row glow, as it will take over this slot. A dragged row
// gets an insertion line from itemDragMove instead.
void QLVSTRackRow::itemDragEnter (const SourceDetails& details)
{
    if (details.description.toString() == QLVSTRoundedTextButton::dragDescription)
    {
        glow = std::make_unique<juce::GlowEffect>();
        glow->setGlowProperties (5.0f, juce::Colour (0xffffff00).withAlpha (0.5f));
        setComponentEffect (glow.get());
    }
}

void QLVSTRackRow::itemDragMove (const SourceDetails& details)
{
    if (details.description.toString() != rowDrag)
        return;

    // Made on the first move and reused until the drag leaves or ends. It ignores the mouse, so it
    // does not get between the pointer and the row.
    if (highlight == nullptr)
    {
        highlight = std::make_unique<InsertPointHighlight>();
        highlight->setSize (100, 12);
        highlight->setAlwaysOnTop (true);
        highlight->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*highlight);
    }
    // A 3 pixel line along the top edge, because a row dropped on a filled one is inserted before
    // it.
    highlight->setBounds (0, 0, getWidth() - 20, 3);
}

void QLVSTRackRow::itemDragExit (const SourceDetails&)
{
    // The component holds only a plain pointer to the effect, so it is detached before the glow is
    // deleted.
    setComponentEffect (nullptr);
    glow.reset();
    if (highlight != nullptr)
    {
        removeChildComponent (highlight.get());
        highlight.reset();
    }
}

void QLVSTRackRow::itemDropped (const SourceDetails& details)
{
    // A drop arrives without an itemDragExit call, so the glow and the insertion line are removed
    // here.
    itemDragExit (details);

    auto* content = findContent();
    const auto description = details.description.toString();

    if (description == QLVSTRoundedTextButton::dragDescription)
    {
        auto* item = dynamic_cast<QLVSTRoundedTextButton*> (details.sourceComponent.get());
        // Accepts only a button that sits inside a rack content itself, and does nothing when this
        // row has no content to ask.
        if (item == nullptr || item->findParentComponentOfClass<QLVSTRackContentComponent>() == nullptr || content == nullptr)
            return;

        // The item's component properties win; the catalogue entry it shows fills in the rest.
        auto read = [item] (const char* key, const juce::var& fallback)
        {
            // A property that exists on the button wins even if its value is empty; the fallback
            // applies only when the catalogue entry lacks the key too.
            if (item->getProperties().contains (key))
                return item->getProperties()[key];
            return item->item.getProperty (key, fallback);
        };
        const int slot = getSlot();
        const auto name = read ("name", {}).toString();
        // Lets go of the old slot state and resets the controls; the name follows because clear()
        // overwrites it.
        clear();
        setPlugInName (name);
        content->openPlugIn (read ("path", "invalidpath").toString(), read ("id", {}).toString(), slot, name);
    }
    else if (description == rowDrag)
    {
        auto* source = dynamic_cast<QLVSTRackRow*> (details.sourceComponent.get());
        // A row dropped on itself is ignored. For any other row only the request goes out; neither
        // row is changed here.
        if (source == nullptr || source == this || content == nullptr)
            return;

        // Onto a filled row the plug-in is inserted before it; onto an empty row it moves there.
        content->movePlugIn (source->getSlot(), getSlot(), slotState.isValid());
    }
}

//==============================================================================
QLVSTRackRowHolder::QLVSTRackRowHolder()
    : layout (std::make_unique<QLFlexNode>())
{
    layout->setFlexGrow (1.0f);
}

QLVSTRackRowHolder::~QLVSTRackRowHolder()
{
    // The nodes are deleted here, as in the row's destructor. The rows themselves are not, because
    // a row added by pointer stays with its creator.
    for (int i = layout->getChildCount(); --i >= 0;)
        delete layout->getChild (i);
}

// Only adds the row to the end of the layout; it gets its bounds the next time resized() runs.
void QLVSTRackRowHolder::addRow (QLVSTRackRow* row)
{
    addAndMakeVisible (row);
    // The width is left undefined for the layout to settle, while the height is fixed at 30 pixels
    // with a 5 pixel margin below.
    auto* node = layout->appendNewChild (static_cast<juce::Component*> (row), QLFlexNode::undefined, 30.0f);
    node->setMargin (QLFlexNode::Edge::Bottom, 5.0f);
}

void QLVSTRackRowHolder::resized()
{
    // The setSize() call at the end changes the height and so calls resized() again. The flag
    // makes that inner call return at once, and the setter clears it on leaving.
    if (laying)
        return;

    const juce::ScopedValueSetter<bool> guard (laying, true);
    layout->setWidth ((float) getWidth());
    // The width is given and the height left undefined, so the rows decide how tall the holder
    // becomes. Applying the bounds also makes rows whose size changed lay out their own controls.
    layout->calculateLayout ((float) getWidth(), QLFlexNode::undefined);
    yogaApplyLayout (layout.get(), 0, 0, false);
    setSize (getWidth(), (int) layout->getLayoutHeight());
}
