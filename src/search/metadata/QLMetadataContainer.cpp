/*
 * Builds a vertical list of row widgets from a record and turns clicks, label edits and drags on
 * them into callbacks or preference changes. setRecord filters and orders the keys, creates the
 * rows and lays them out; rowClicked then either reports the value or opens the one shared editor,
 * whose result arrives in labelTextChanged. A drag reorders the row list and the stored order
 * together, and itemDropped asks for the save. The current mode decides which rows start visible
 * and what a click does, so setMode rebuilds the rows from the same record.
 */
#include "search/metadata/QLMetadataContainer.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLRecordFieldText.h"
#include "search/metadata/MetadataTraverser.h"
#include "search/metadata/SearchBubbleLabel.h"
#include "widgets/buttons/QLLyricsButton.h"
#include "widgets/buttons/QLMetadataButton.h"
#include "widgets/components/editors/EditLabel.h"

namespace
{
constexpr int metadataRowGap = 5;

// Reading passes false, so a missing order comes back as an invalid tree and is not created. A
// ValueTree is a handle to shared data, so changes to the returned tree land in the display
// preferences directly.
juce::ValueTree metadataSidePanelOrder (bool create)
{
    auto app = QLApplication::getInstance();
    return create ? app->displayPrefs.getOrCreateChildWithName ("sidePanelOrder", nullptr)
                  : app->displayPrefs.getChildWithName ("sidePanelOrder");
}

/** Moves every key that the order tree names (by the property) to the front, in the tree's order,
    after sorting all keys ignoring case. */
void metadataApplyOrder (juce::StringArray& keys, const juce::ValueTree& order, const juce::Identifier& property)
{
    keys.sort (true);
    int front = 0;

    // With sorted keys A, B, C, D and an order of C, A, the first step moves C to 0 and the second
    // puts A at 1, which gives C, A, B, D. An absent name has index -1 and a repeated one lies
    // below front, so both are passed over.
    for (const auto& child : order)
    {
        const auto name = child.getProperty (property, "invalid").toString();
        const auto index = keys.indexOf (name);

        if (index >= front)
            keys.move (index, front++);
    }
}

int metadataChildWithField (const juce::ValueTree& order, const juce::String& field)
{
    for (int i = 0; i < order.getNumChildren(); ++i)
        if (order.getChild (i)["field"].toString() == field)
            return i;

    return -1;
}
}

QLMetadataContainer::QLMetadataContainer (const QLMetadataCallbacks& panelCallbacks)
    : callbacks (panelCallbacks)
{
    // The viewport must not delete the content, which is a member. The editor and the bubble are
    // added to the viewport itself, so they lie over the rows and totalHeight does not count them.
    setViewedComponent (&content, false);
    setScrollBarsShown (true, false);
    getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff5c5c70));

    inlineEditor = std::make_unique<EditLabel> ("EditText", juce::String());
    inlineEditor->setEditable (false, false, true);
    inlineEditor->setColour (juce::Label::backgroundColourId, juce::Colour (0xff2b2b2b));
    inlineEditor->addListener (this);
    addChildComponent (*inlineEditor);

    fieldBubble = std::make_unique<SearchBubbleLabel>();
    addChildComponent (*fieldBubble);
    // The connection is declared after the editor, so it is cut before the editor is destroyed.
    editorClosed = inlineEditor->editingFinished.connect ([this] { fieldBubble->setVisible (false); });
}

QLMetadataContainer::~QLMetadataContainer()
{
    animator.cancelAllAnimations (false);
    inlineEditor->removeListener (this);
    rowConnections.clear();
    content.removeAllChildren();
}

// Holds the keys that setRecord gave no row as well, so an index here need not match one in rows.
juce::StringArray QLMetadataContainer::getOrderedKeys() const
{
    return orderedKeys;
}

bool QLMetadataContainer::isSystemField (const juce::String& field)
{
    return QLApplication::getInstance()->getSystemFieldNames().contains (field);
}

void QLMetadataContainer::setRecord (boost::shared_ptr<QLCFDictionary> newRecord)
{
    // Animations, child list, connections and raw pointers all refer to the rows, so they are
    // dropped before ownedRows deletes them. The parameter is a copy of the pointer, which lets
    // setMode pass the current record back in.
    animator.cancelAllAnimations (false);
    content.removeAllChildren();
    rowConnections.clear();
    rows.clear();
    ownedRows.clear();
    orderedKeys.clear();
    record = std::move (newRecord);

    auto app = QLApplication::getInstance();
    const auto& ignored = app->getIgnoredFields();
    dragMoved = false;

    if (record != nullptr && record->count() > 0)
    {
        orderedKeys = record->getAllKeys();
        const auto fieldOrder = app->v5Prefs.getChildWithName ("fieldOrder");
        const auto sideOrder = metadataSidePanelOrder (false);

        // fieldOrder wins unless its preference is off or it does not exist; the panel's own order
        // comes next. With neither, the keys stay as the record lists them, unsorted.
        if ((bool) app->v5Prefs.getProperty ("mdpanelfollowfieldorder", true) && fieldOrder.isValid())
            metadataApplyOrder (orderedKeys, fieldOrder, "source");
        else if (sideOrder.isValid())
            metadataApplyOrder (orderedKeys, sideOrder, "field");

        for (auto& key : orderedKeys)
        {
            if (key == "Picture" || key == "Pitch" || key.startsWith ("_") || key.equalsIgnoreCase ("RecID")
                || key == "comp" || ignored.contains (key, true))
                continue;

            const auto value = recordFieldText (*record, key);
            std::unique_ptr<QLMetadataButton> row;

            if (key == "Lyrics")
            {
                row = std::make_unique<QLLyricsButton> (value, app->getIntPreference ("lyricToggleState", 0) != 0);
            }
            else
            {
                row = std::make_unique<QLMetadataButton> (key, value);

                switch (record->getValueType (key))
                {
                    case QLCFDictionary::typeString:  row->getProperties().set ("type", "string"); break;
                    case QLCFDictionary::typeInteger: row->getProperties().set ("type", "integer"); break;
                    case QLCFDictionary::typeDate:    row->getProperties().set ("type", "date"); break;
                    default: break;
                }
            }

            // In click mode an empty field gets a hidden row rather than none, so showAll can
            // reveal it later without a rebuild.
            row->setVisible (value.isNotEmpty() || mode != clickMode);
            rowConnections.emplace_back (row->clickedSignal.connect ([this] (QLMetadataButton* clicked) { rowClicked (clicked); }));
            content.addChildComponent (*row);
            rows.push_back (row.get());
            ownedRows.push_back (std::move (row));
        }
    }

    resized();
}

void QLMetadataContainer::setMode (int newMode)
{
    // The mode is stored first because setRecord reads it to decide whether empty rows are
    // visible.
    mode = newMode;
    setRecord (record);

    if (mode == editMode)
        inlineEditor->setFocusTraverserFactory ([this] { return std::make_unique<MetadataTraverser> (*this); });
    else
        inlineEditor->setFocusTraverserFactory (nullptr);
}

// Each visible row counts with its gap, the last one too: two rows of 20 pixels give 50. placeRows
// steps by the same amount.
int QLMetadataContainer::totalHeight (int width)
{
    int total = 0;

    for (auto* child : content.getChildren())
        if (auto* row = dynamic_cast<QLMetadataButton*> (child))
            if (row->isVisible())
                total += row->getHeightForWidth (width) + metadataRowGap;

    return total;
}

void QLMetadataContainer::placeRows (bool animated, int milliseconds)
{
    const auto width = getWidth() - getScrollBarThickness();
    content.setBounds (0, 0, juce::jmax (0, width), totalHeight (width));

    if (animated)
        animator.cancelAllAnimations (false);

    int y = 0;

    for (auto* row : rows)
    {
        if (! row->isVisible())
            continue;

        const juce::Rectangle<int> place (0, y, width, row->getHeightForWidth (width));

        if (animated)
            animator.animateComponent (row, place, 1.0f, milliseconds, false, 1.0, 1.0);
        else
            row->setBounds (place);

        y += place.getHeight() + metadataRowGap;
    }
}

void QLMetadataContainer::resized()
{
    placeRows (false, 0);
    juce::Viewport::resized();
}

void QLMetadataContainer::relayoutAnimated()
{
    placeRows (true, 250);
}

void QLMetadataContainer::showAll (bool show)
{
    animator.cancelAllAnimations (false);

    for (auto* row : rows)
        if (show)
            row->setVisible (true);
        else if (row->getValueText().isEmpty())
            row->setVisible (false);

    storeOrderAndAnimate();
    updateContentSize();
}

void QLMetadataContainer::storeOrderAndAnimate()
{
    auto order = metadataSidePanelOrder (true);
    jassert (order.isValid());

    // Only visible fields without an item are appended. Existing items keep their place and none
    // are removed, so a field that is hidden now does not lose its position.
    for (auto* row : rows)
        if (row->isVisible() && metadataChildWithField (order, row->getFieldName()) < 0)
        {
            juce::ValueTree item ("item");
            item.setProperty ("field", row->getFieldName(), nullptr);
            order.appendChild (item, nullptr);
        }

    placeRows (true, 150);
    repaint();
}

void QLMetadataContainer::updateContentSize()
{
    const auto width = getWidth() - getScrollBarThickness();
    content.setBounds (0, 0, juce::jmax (0, width), totalHeight (width));
    juce::Viewport::resized();
}

void QLMetadataContainer::triggerSave()
{
    // A ValueTree tells its listeners only about a changed value, so the running clock serves to
    // make the next call differ from the last.
    QLApplication::getInstance()->displayPrefs.setProperty ("triggerSave", juce::Time::getMillisecondCounterHiRes(), nullptr);
}

int QLMetadataContainer::indexOfRow (const QLMetadataButton* row) const
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == row)
            return (int) i;

    return -1;
}

void QLMetadataContainer::rowClicked (QLMetadataButton* row)
{
    // The lyrics row is handled before the mode and drag checks, so its toggle works in every
    // mode. setRecord reads the stored 1 or 0 back when it next builds the row.
    if (auto* lyrics = dynamic_cast<QLLyricsButton*> (row))
    {
        QLApplication::getInstance()->setIntPreference ("lyricToggleState", lyrics->getToggleState() ? 1 : 0);
        relayoutAnimated();
        repaint();
        return;
    }

    if (row == nullptr || dragMoved)
        return;

    if (mode == clickMode)
    {
        auto value = row->getClickedText().isNotEmpty() ? row->getClickedText() : row->getValueText();
        // A time stamp reads as a date but filters by the number the library keeps.
        if (isAbsoluteTimeField (row->getFieldName()) && record != nullptr)
            value = record->getString (row->getFieldName());

        if (row->getValueText().isNotEmpty() && callbacks.fieldClicked != nullptr)
            callbacks.fieldClicked (row->getFieldName(), value, row->getClickFlag());

        return;
    }

    beginFieldEdit (row);
}

void QLMetadataContainer::beginFieldEdit (QLMetadataButton* row)
{
    if (row == nullptr)
        return;

    juce::String text;

    if (mode == editMode)
    {
        // The program fills the technical fields itself; they are never edited by hand.
        if (isSystemField (row->getFieldName()))
            return;

        text = row->getValueText();
    }

    // Row bounds are relative to the content, but the editor lies in the viewport: a row at y 120
    // with the view scrolled by 100 puts the editor at y 20.
    inlineEditor->setBounds (row->getBounds() - getViewPosition());
    inlineEditor->setText (text, juce::dontSendNotification);

    // In edit mode losing the focus keeps the typed text; otherwise a preference decides whether
    // it is discarded.
    if (mode == editMode)
        inlineEditor->setEditable (true, false, false);
    else
        inlineEditor->setEditable (true, false,
                                   (bool) QLApplication::getInstance()->valuePrefs.getProperty ("discardChangeOnFocusLost", false));

    inlineEditor->setVisible (true);
    inlineEditor->toFront (false);
    // labelTextChanged learns the target field from this property, since the one label serves all
    // rows.
    inlineEditor->getProperties().set ("field", row->getFieldName());
    inlineEditor->getProperties().set ("index", indexOfRow (row));
    inlineEditor->showEditor();

    fieldBubble->setText (row->getFieldName());
    fieldBubble->setPosition (inlineEditor->getBounds().withSize (juce::jmax (1, row->getWidth()), juce::jmax (1, row->getHeight())),
                              0, 0);
    fieldBubble->setVisible (true);
    fieldBubble->toFront (false);
}

void QLMetadataContainer::beginEditAt (int index, bool forward)
{
    const auto count = (int) rows.size();

    // Every row is tried once at most: a record of system fields only leaves the editor closed.
    for (int tries = 0; tries < count; ++tries)
    {
        // With 3 rows of which only the last is a system field, going forward to index 2 steps to
        // 3, wraps to 0 and posts row 0. Going back to -1 starts at 2, skips it and posts row 1.
        if (index <= -1)
        {
            jassert (! forward);
            index = count - 1;
        }
        else if (index >= count)
        {
            jassert (forward);
            index = 0;
        }

        auto* row = rows[(size_t) index];

        if (! isSystemField (row->getFieldName()))
        {
            postFieldEdit (index);
            return;
        }

        index += forward ? 1 : -1;
    }
}

void QLMetadataContainer::postFieldEdit (int index)
{
    // The key event that moves the editor is still being handled: the editor opens after it.
    // The index is looked up when the edit runs, as the rows may have been rebuilt meanwhile
    // (a new record), and an index beyond them opens nothing.
    juce::Component::SafePointer<QLMetadataContainer> safeThis (this);

    juce::MessageManager::callAsync ([safeThis, index]
    {
        if (safeThis != nullptr)
            safeThis->beginFieldEdit (safeThis->rowAtIndex (index));
    });
}

QLMetadataButton* QLMetadataContainer::rowAtIndex (int index) const
{
    return juce::isPositiveAndBelow (index, (int) rows.size()) ? rows[(size_t) index] : nullptr;
}

void QLMetadataContainer::labelTextChanged (juce::Label* label)
{
    if (label != inlineEditor.get())
        return;

    const auto text = inlineEditor->getText();
    const auto field = inlineEditor->getProperties().getWithDefault ("field", juce::String()).toString();

    // Emptied text is ignored, so neither a search nor an edit with an empty value goes out.
    if (text.isEmpty() || field.isEmpty())
        return;

    if (mode == searchMode)
    {
        if (callbacks.searchInField != nullptr)
            callbacks.searchInField (field, text);
    }
    else if (mode == editMode)
    {
        // Without an owner that writes metadata there is nothing to hand the value to.
        jassert (callbacks.editField != nullptr);

        if (callbacks.editField != nullptr)
            callbacks.editField (field, text);
    }
}

bool QLMetadataContainer::isInterestedInDragSource (const SourceDetails& details)
{
    return details.description.toString() == "MetadataButton";
}

void QLMetadataContainer::itemDragEnter (const SourceDetails&)
{
    lastDragY = getViewPositionY();
}

QLMetadataButton* QLMetadataContainer::rowAt (juce::Point<int> contentPosition) const
{
    for (auto* row : rows)
        if (row->isVisible() && row->getBounds().contains (contentPosition))
            return row;

    return nullptr;
}

void QLMetadataContainer::itemDragMove (const SourceDetails& details)
{
    const auto position = details.localPosition;
    autoScroll (position.x, position.y, 20, 10);

    auto* source = dynamic_cast<QLMetadataButton*> (details.sourceComponent.get());
    const auto y = position.y + getViewPositionY();
    auto* target = rowAt ({ position.x + getViewPositionX(), y });

    if (source == nullptr || target == nullptr || target == source)
        return;

    // A row at y 100 with height 20 has its middle at 110, so a downward drag swaps from 111 on
    // and an upward one from 109.
    const auto middle = target->getY() + target->getHeight() / 2;
    const bool down = lastDragY < y, up = y < lastDragY;
    const auto sourceIndex = indexOfRow (source), targetIndex = indexOfRow (target);

    const bool crossed = (down && y > middle) || (up && y < middle);
    // A swap can leave the pointer over the row just passed. Going down with that row directly
    // above the source, or up with it directly below, would move the source against the drag, so
    // nothing happens.
    const bool besideWrongWay = (down && targetIndex == sourceIndex - 1) || (up && targetIndex == sourceIndex + 1);

    if (crossed && ! besideWrongWay && sourceIndex >= 0 && targetIndex >= 0)
    {
        // The target index is taken before the removal and used after it: in A, B, C, D, dragging
        // B onto D gives A, C, D, B, and dragging D onto B gives A, D, B, C. The source lands past
        // the target in the drag's direction.
        rows.erase (rows.begin() + sourceIndex);
        rows.insert (rows.begin() + targetIndex, source);
        // This gives every visible row an item in the order tree, so both lookups below can find
        // one.
        storeOrderAndAnimate();

        auto order = metadataSidePanelOrder (false);
        jassert (order.isValid());
        const auto from = metadataChildWithField (order, source->getFieldName());
        const auto to = metadataChildWithField (order, target->getFieldName());
        jassert (from >= 0 && to >= 0);

        if (from >= 0 && to >= 0)
            order.moveChild (from, to, nullptr);

        dragMoved = true;
    }

    // Moves over the source itself or over a gap return early, so the direction is measured from
    // the last move over another row.
    lastDragY = y;
}

void QLMetadataContainer::itemDropped (const SourceDetails&)
{
    dragMoved = false;
    triggerSave();
}
