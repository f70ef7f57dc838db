/*
 * Stacks the facet columns in a flex layout and turns their choices, together with the filter
 * row's filters, into search requests and filter lists. A column reports a choice through
 * setColumnValue, which stores it and, when asked to notify, has applyFilters build the linked
 * request, flatten it into a list and hand it to the owner. Refreshes mostly arrive through one
 * timer shared by the methods here; when it fires, the first expanded column fetches its values
 * under a request that leaves out its own choice. Items in the selection tree take the place of
 * the column choices during such a fetch. The columns, their flex nodes and their animators are
 * parallel lists matched by index, so they must be built together and in the same order.
 */
#include "search/facets/QLRDBFilterHolder.h"

#include "app/branding/QLCustomization.h"
#include "platform/flex/QLFlexNode.h"
#include "search/look/QLCaptionFont.h"
#include "search/filters/QLTimeSearch.h"
#include "search/facets/QLRDBFiltering.h"
#include "waveform/animation/QLYogaAnimator.h"
#include "widgets/buttons/QLHelpButton.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/layout/QLYogaLayout.h"

namespace
{
    // Serves both as the top margin that pushes the stack down and as the stack position assumed
    // by getExpandedHeight while there is no stack node.
    constexpr int facetStackTopMargin = 25;
    constexpr int facetColumnSideMargin = 12;
    constexpr double facetAnimationSeconds = 0.2;
    constexpr juce::uint32 facetPanelOutlineColour = 0xff353535;

    // A filter without a "sidefilter" member counts as a side filter. The facet objects made in
    // buildLinkedRequest rely on this default, as they carry only "facet" and "value".
    bool facetIsSideFilter (const juce::var& filter)
    {
        return (bool) filter.getProperty ("sidefilter", true);
    }

    // A choice is a non-empty array. Void, an empty array and a bare string all count as no
    // choice.
    bool facetHasChoice (const juce::var& choice)
    {
        return choice.isArray() && choice.size() > 0;
    }

    std::unique_ptr<QLInterfaceButton> facetMakeImageButton (const juce::String& name, const juce::String& image,
                                                             juce::uint32 colour, int width, int height)
    {
        auto button = std::make_unique<QLInterfaceButton> (name, false);
        QLInterfaceButtonStyle style;
        style.normalPath = QLCustomization::getInstance()->getPath (image);
        style.fillColour = colour;
        style.width = width;
        style.height = height;
        button->setStyle (style, false);
        return button;
    }
}

// The time-search button has to exist before buildLayout, which stores its pointer in a node. The
// selection tree listener lets removals made by whoever shares the tree trigger a refresh too.
QLRDBFilterHolder::QLRDBFilterHolder()
    : juggler (QLAnimatableJuggler<QLYogaAnimator>::getInstance())
{
    // The order here is the stacking order from top to bottom, and also the order in which
    // setAvailableFields hands out fields.
    for (auto* name : { "Category", "Pathname", "Library" })
    {
        auto* column = columns.add (new QLRDBFiltering (*this));
        column->setName (name);
        addAndMakeVisible (column);
    }

    clearAllButton = facetMakeImageButton ("clearall", "clear", 0xff8ce8fc, 15, 15);
    clearAllButton->clicked.connect ([this] (bool) { clearAll(); });
    addAndMakeVisible (*clearAllButton);

    timeSearchButton = facetMakeImageButton ("timesearch", "timesearch", 0xffacacac, 90, 20);
    timeSearchButton->clicked.connect ([this] (bool) { showTimeSearch(); });
    addAndMakeVisible (*timeSearchButton);

    helpButton = std::make_unique<QLHelpButton> ("filtersearch", juce::Colour (0xffacacac));
    addAndMakeVisible (*helpButton);

    titleFont = QLCaptionFont::getFont (12.0f);
    logo = QLCustomization::getInstance()->getImage ("qllogo");

    selectionTree.addListener (this);
    buildLayout();
}

QLRDBFilterHolder::~QLRDBFilterHolder()
{
    stopTimer();
    selectionTree.removeListener (this);

    // The last tick that removeAll runs may still move our nodes, so they go only after it.
    juggler->removeAll();
    // The animators hold plain pointers to the nodes, so they are destroyed before the node tree
    // is freed.
    animators.clear();
    if (rootNode != nullptr)
        QLFlexNode::freeRecursive (rootNode);
    // With a null root, a late call of layoutNodes returns at once.
    rootNode = nullptr;
}

// Builds a column of four parts: an empty spacer, the stack of facet columns, a filler and the
// time-search row. Only rootNode is freed later, so each node created here must be inserted
// somewhere below it.
void QLRDBFilterHolder::buildLayout()
{
    rootNode = QLFlexNode::create();
    rootNode->setFlexDirection (QLFlexNode::Direction::Column);

    auto* top = QLFlexNode::create();
    top->setMargin (QLFlexNode::Edge::Top, (float) facetStackTopMargin);
    rootNode->insertChild (top, rootNode->getChildCount());

    stackNode = QLFlexNode::create();
    stackNode->setFlexDirection (QLFlexNode::Direction::Column);
    rootNode->insertChild (stackNode, rootNode->getChildCount());

    for (auto* column : columns)
    {
        auto* node = QLFlexNode::create();
        node->setHeight ((float) QLRDBFiltering::collapsedHeight);
        node->setMargin (QLFlexNode::Edge::Left, (float) facetColumnSideMargin);
        node->setMargin (QLFlexNode::Edge::Right, (float) facetColumnSideMargin);
        node->setMargin (QLFlexNode::Edge::Bottom, (float) columnGap);
        node->setContext (column);
        stackNode->insertChild (node, stackNode->getChildCount());
        columnNodes.push_back (node);
        // The callback lays out the entire tree and not just this node, because a column that
        // changes height also moves the columns below it.
        animators.add (new QLYogaAnimator (node, [this] { layoutNodes(); }));
    }

    // The filler takes the height left over, which keeps the time-search row at the bottom of the
    // panel.
    auto* filler = QLFlexNode::create();
    filler->setFlex (1.0f);
    rootNode->insertChild (filler, rootNode->getChildCount());

    timeSearchNode = QLFlexNode::create();
    timeSearchNode->setWidth (90.0f);
    timeSearchNode->setHeight ((float) timeSearchRowHeight);
    timeSearchNode->setMargin (QLFlexNode::Edge::Left, 7.0f);
    timeSearchNode->setMargin (QLFlexNode::Edge::Bottom, 5.0f);
    timeSearchNode->setAlignSelf (QLFlexNode::Align::FlexStart);
    timeSearchNode->setContext (timeSearchButton.get());
    rootNode->insertChild (timeSearchNode, rootNode->getChildCount());
}

void QLRDBFilterHolder::layoutNodes()
{
    if (rootNode == nullptr)
        return;
    rootNode->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyLayout (rootNode, 0, 0, false);
}

// What remains once the stack's top offset, the other columns in collapsed form, 10 spare pixels
// and the time-search row are taken off. With a height of 600, the stack at 25 and three columns
// this is 600 - 25 - 2 * collapsedHeight - 10 - 20, or 545 less two collapsed columns. Of the 10
// spare pixels, 5 are the time-search row's bottom margin. The sum holds only while at most one
// column is expanded.
int QLRDBFilterHolder::getExpandedHeight() const
{
    const int stackTop = stackNode != nullptr ? (int) stackNode->getLayoutTop() : facetStackTopMargin;
    return getHeight() - stackTop - (QLRDBFiltering::collapsedHeight + columnGap) * (columns.size() - 1) - 10
           - timeSearchRowHeight;
}

bool QLRDBFilterHolder::isAnimating() const
{
    return juggler->getNumRunning() > 0;
}

// The first layout settles the stack's position, which getExpandedHeight reads. An expanded column
// then gets the height that fits the new size, and a second layout is run only if some height
// really changed. While an animation runs the heights belong to the animators and are left alone.
void QLRDBFilterHolder::resized()
{
    layoutNodes();

    if (! isAnimating())
    {
        const float expanded = (float) getExpandedHeight();
        bool changed = false;
        for (size_t i = 0; i < columnNodes.size(); ++i)
        {
            if (columns[(int) i]->isExpanded() && columnNodes[i]->getHeight() != expanded)
            {
                columnNodes[i]->setHeight (expanded);
                changed = true;
            }
        }
        if (changed)
            layoutNodes();
    }

    // These two buttons are not in the flex tree, so they are placed by hand. The offset of 25
    // from the right edge is used again in paint to find the room for the title.
    helpButton->setTopLeftPosition (7, 5);
    clearAllButton->setBounds (getWidth() - 25, 8, 15, 15);
}

void QLRDBFilterHolder::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds();
    const auto inner = area.reduced (5);

    g.setColour (juce::Colour (0xff1e1e1e));
    g.fillRect (inner);
    g.setColour (juce::Colour (0xff353535));
    g.drawRect (area, 5);
    g.setColour (juce::Colour (facetPanelOutlineColour));
    g.drawRect (inner, 1);

    // The title runs from x 30 to the clear-all button; in a narrow panel it is drawn narrower
    // rather than running under the button.
    const juce::String title ("LINKED FILTER SEARCH");
    // The 25 is the clear-all button's offset from the right edge, 4 a gap and 30 the title's left
    // edge. At a width of 200 the room is 141, so a title with a natural width of 188 is drawn at
    // three quarters of its width. The minimum of 1 keeps the scale positive in a tiny panel.
    const auto room = (float) juce::jmax (1, getWidth() - 25 - 4 - 30);
    const auto natural = titleFont.getStringWidthFloat (title);
    g.setColour (juce::Colour (0xffe2e2e2));
    g.setFont (natural > room ? titleFont.withHorizontalScale (titleFont.getHorizontalScale() * room / natural) : titleFont);
    g.drawSingleLineText (title, 30, 20);

    if (logo.isValid() && getHeight() > 200)
    {
        const int x = area.getX(), y = area.getY();
        // The box leaves 30 pixels at the left, right and bottom and starts at 150 from the top. A
        // panel of 260 by 600 gives a box of 200 by 420.
        const juce::Rectangle<int> box (x + 30, 150, juce::jmax (0, area.getWidth() - 60),
                                        juce::jmax (0, y + 30 + (area.getHeight() - 60) - 150));
        g.setColour (juce::Colour (0xff1e1e1e).withAlpha (0.05f));
        // The last argument makes the image's alpha channel act as a mask for the current colour,
        // so the logo appears as a faint shape and not in its own colours.
        g.drawImageWithin (logo, box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                           juce::RectanglePlacement::centred, true);
    }
}

// scheduleRefresh ignores calls while the panel is hidden, so showing it has to ask for the
// refresh that may have been missed.
void QLRDBFilterHolder::visibilityChanged()
{
    if (isVisible())
        scheduleRefresh();
}

int QLRDBFilterHolder::getNumColumns() const noexcept
{
    return columns.size();
}

// An index out of range gives nullptr, as OwnedArray checks its bounds.
QLRDBFiltering* QLRDBFilterHolder::getColumn (int index) const noexcept
{
    return columns[index];
}

// Resets the panel for a new database. A null list still clears the shown values and the stored
// choices, but leaves each column's field choices as they were, and setColumnValue then ignores
// calls until a list is set.
void QLRDBFilterHolder::setAvailableFields (SharedStrings fields)
{
    availableFields = fields;

    for (int i = 0; i < columns.size(); ++i)
    {
        auto* column = columns[i];
        // Without notifying: the database changed under the choices, so there is nothing to
        // apply and no pill of the old database to mark.
        column->getValueLabel().setText ({}, juce::dontSendNotification);
        column->getClearButton().setVisible (false);
        for (auto& entry : columnChoices)
            if (entry.first == column)
                entry.second = juce::var();

        if (fields == nullptr)
            continue;

        // The shared list is copied because fields are about to be removed from it. The columns
        // are handled in order, each losing the fields of those above it: with "Category" and
        // "Pathname" in the first two, the third is offered neither.
        auto choices = boost::make_shared<juce::StringArray> (*fields);
        for (int j = 0; j < i; ++j)
            choices->removeString (columns[j]->getField());
        column->setFieldChoices (i == 0 ? fields : choices, column->getField(), true);
    }
}

void QLRDBFilterHolder::getColumnFields (juce::StringArray& fields) const
{
    for (auto* column : columns)
        fields.add (column->getField());
}

// Every column lets go of its field before the first new one is selected, so a list that merely
// swaps two columns' fields does not meet the old assignment. Surplus fields are ignored, and
// columns beyond the end of a short list stay deselected.
void QLRDBFilterHolder::setColumnFields (const juce::StringArray& fields)
{
    collapseAll();
    for (auto* column : columns)
        column->deselectField();
    for (int i = 0; i < juce::jmin (fields.size(), columns.size()); ++i)
        columns[i]->selectField (fields[i]);
}

juce::StringArray QLRDBFilterHolder::getPanelFields()
{
    juce::StringArray fields;
    getColumnFields (fields);
    return fields;
}

void QLRDBFilterHolder::setPanelFields (const juce::StringArray& fields)
{
    setColumnFields (fields);
}

void QLRDBFilterHolder::clearAllFilters()
{
    for (auto* column : columns)
        column->setValue ({}, false);
}

// Starts the timer even while the panel is hidden, unlike scheduleRefresh.
void QLRDBFilterHolder::clearAndRefresh()
{
    clearAllFilters();
    startTimer (100);
}

// Starting a running timer restarts its countdown with the new interval. A call right after
// clearAndRefresh therefore replaces the wait of 100 ms by 300 ms if the panel is visible.
void QLRDBFilterHolder::scheduleRefresh()
{
    if (isVisible())
        startTimer (300);
}

void QLRDBFilterHolder::clearSelections()
{
    selectionTree.removeAllChildren (nullptr);
    scheduleRefresh();
}

// The column choices are cleared first because the selection tree takes their place when values
// are fetched. The tree keeps one item per field here: adding "Library" with "A" and then with "B"
// leaves a single item holding "B".
void QLRDBFilterHolder::addSelection (const juce::String& field, const juce::String& value)
{
    clearAndRefresh();

    auto entry = selectionTree.getChildWithProperty ("field", field);
    if (! entry.isValid())
    {
        entry = juce::ValueTree ("item");
        entry.setProperty ("field", field, nullptr);
        selectionTree.appendChild (entry, nullptr);
    }
    // The entry is a handle to the node now in the tree, so setting the value after appending
    // still reaches the tree.
    entry.setProperty ("value", value, nullptr);
    scheduleRefresh();
}

// Also runs for the removals made in setColumnValue and offerFilterRemoval, which therefore need
// no refresh call of their own for the selection tree.
void QLRDBFilterHolder::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    scheduleRefresh();
}

// A false result leaves the removal to the filter row. True is returned only for a side filter
// whose field a column shows, when clearing that column can lead to a rebuilt list.
bool QLRDBFilterHolder::offerFilterRemoval (const juce::var& filter)
{
    auto* object = filter.getDynamicObject();
    if (object == nullptr)
        return false;

    // These filters belong to no column, so there is nothing to clear. The row removes them
    // itself, and the delayed refresh then fetches values without them.
    for (auto* key : { "dur", "adv", "advanced", "artwork" })
    {
        if (object->hasProperty (key))
        {
            startTimer (100);
            return false;
        }
    }

    if (! object->hasProperty ("facet"))
        return false;

    const auto name = object->getProperty ("facet").toString();
    if (name.isEmpty())
    {
        jassertfalse;   // a facet filter always names its field
        return false;
    }

    bool removed = false;
    if (facetIsSideFilter (filter))
    {
        for (auto* column : columns)
        {
            if (column->getField() != name)
                continue;

            // The pill goes away only through the rebuilt filter list, which needs a database
            // and an owner to apply it; without them the row has to remove the pill itself.
            removed = availableFields != nullptr && applyFilterList;
            // The mark has to be set before the column is cleared, because a list rebuilt from
            // that point on leaves out facets marked as deleted.
            object->setProperty ("deleted", true);
            column->clearValue();
            break;
        }
    }
    else
    {
        startTimer (100);
    }

    // A suggestion for the same field would go on narrowing the fetched values, so it is removed
    // together with the filter, whether or not that was a side filter.
    if (selectionTree.getNumChildren() > 0)
    {
        auto entry = selectionTree.getChildWithProperty ("field", name);
        if (entry.isValid())
            selectionTree.removeChild (entry, nullptr);
    }

    return removed;
}

juce::var QLRDBFilterHolder::getColumnValue (QLRDBFiltering* column) const
{
    for (auto& entry : columnChoices)
        if (entry.first == column)
            return entry.second;
    return {};
}

// Stores one choice per column, brings the selection tree and the filter row into line with it and
// updates the fields that the other columns offer. Without a database or a column it does nothing.
// The list goes to the owner only when notify is set, and only after the rest is up to date.
void QLRDBFilterHolder::setColumnValue (QLRDBFiltering* column, const juce::var& choice, bool notify)
{
    if (availableFields == nullptr || column == nullptr)
        return;

    bool stored = false;
    for (auto& entry : columnChoices)
    {
        if (entry.first == column)
        {
            entry.second = choice;
            stored = true;
        }
    }
    if (! stored)
        columnChoices.emplace_back (column, choice);

    // The column's own choice takes over from a suggestion for the same field. Once the last
    // suggestion is gone, fetches use the column choices again.
    const auto field = column->getField();
    if (selectionTree.getNumChildren() > 0)
    {
        auto entry = selectionTree.getChildWithProperty ("field", field);
        if (entry.isValid())
            selectionTree.removeChild (entry, nullptr);
    }

    // The filter row shares its filter values with us: marking the pill of the column's field
    // makes the next rebuilt list leave it out.
    if (! facetHasChoice (choice) && currentFilters)
    {
        const auto filters = currentFilters();
        // The conditional expression yields a temporary copy of the array, but its elements refer
        // to the same reference-counted objects, so the mark set below still reaches the row's
        // filter.
        for (auto& filter : filters.isArray() ? *filters.getArray() : juce::Array<juce::var>())
        {
            auto* object = filter.getDynamicObject();
            if (object != nullptr && object->getProperty ("facet").toString() == field
                && object->hasProperty ("facet") && facetIsSideFilter (filter))
            {
                object->setProperty ("deleted", true);
                break;
            }
        }
    }

    // Each other column may offer its own field and those that no column uses. With the fields
    // Artist, Category, Library and Pathname and the three default columns, the "Pathname" column
    // offers Artist and Pathname.
    for (auto* other : columns)
    {
        if (other == column)
            continue;
        auto choices = boost::make_shared<juce::StringArray> (*availableFields);
        for (auto* c : columns)
            if (c != other)
                choices->removeString (c->getField());
        other->setFieldChoices (choices, other->getField(), false);
    }

    if (notify)
        applyFilters();
}

// Column choices come first and the row's filters fill in the rest, so a column's choice wins over
// a row facet of the same field. Taking Category "Rain" in a column and a "dur" filter in the row,
// the request holds "facets" with that one pair and "dur". Row filters are cloned, so changing the
// request does not change the row.
juce::var QLRDBFilterHolder::buildLinkedRequest (QLRDBFiltering* except) const
{
    // Field -> chosen value, case-insensitive by field and kept in insertion order.
    std::vector<std::pair<juce::String, juce::String>> chosen;
    const auto chosenIndex = [&chosen] (const juce::String& field) -> int
    {
        for (size_t i = 0; i < chosen.size(); ++i)
            if (chosen[i].first.equalsIgnoreCase (field))
                return (int) i;
        return -1;
    };

    for (auto* column : columns)
    {
        if (column == except)
            continue;
        const auto choice = getColumnValue (column);
        if (! facetHasChoice (choice))
            continue;
        const auto field = column->getField();
        const int index = chosenIndex (field);
        // Only the first element of a choice is used. If two columns have the same field, the
        // lower one's value replaces the upper one's.
        if (index >= 0)
            chosen[(size_t) index].second = choice[0].toString();
        else
            chosen.emplace_back (field, choice[0].toString());
    }

    auto* request = new juce::DynamicObject();
    // This var owns the object from here on, so the plain pointer stays valid until the return,
    // and an empty request is freed when void is returned instead.
    juce::var result (request);

    juce::var facets { juce::Array<juce::var>() };
    for (auto& entry : chosen)
    {
        auto* facet = new juce::DynamicObject();
        facet->setProperty ("facet", entry.first);
        facet->setProperty ("value", entry.second);
        facets.append (juce::var (facet));
    }
    if (facets.size() > 0)
        request->setProperty ("facets", facets);

    if (currentFilters)
    {
        const auto filters = currentFilters();
        // The text terms take part only while the search field has text and no suggestion is
        // selected.
        if (searchText && selectionTree.getNumChildren() == 0 && searchText().isNotEmpty()
            && filters.isArray())
        {
            juce::var terms { juce::Array<juce::var>() };
            for (auto& filter : *filters.getArray())
                if (filter.isObject() && filter.hasProperty ("term"))
                    terms.append (filter.clone());
            if (terms.size() > 0)
                request->setProperty ("terms", terms);
        }

        const auto again = currentFilters();
        if (again.isArray())
        {
            for (auto& filter : *again.getArray())
            {
                auto* object = filter.getDynamicObject();
                if (object == nullptr)
                    continue;

                // The first matching key decides the kind of a filter. For "dur", "adv" and
                // "artwork" the request has one member each, so a later filter of that kind
                // replaces an earlier one.
                if (object->hasProperty ("dur"))
                {
                    request->setProperty ("dur", object->getProperty ("dur").clone());
                }
                else if (object->hasProperty ("advanced"))
                {
                    request->setProperty ("adv", object->getProperty ("advanced").clone());
                }
                else if (object->hasProperty ("artwork"))
                {
                    // The request carries artwork as a list, here of one element; applyFilters
                    // takes that element out again.
                    juce::var artwork { juce::Array<juce::var>() };
                    artwork.append (object->getProperty ("artwork").clone());
                    request->setProperty ("artwork", artwork);
                }
                else if (object->hasProperty ("facet"))
                {
                    const auto name = object->getProperty ("facet").toString();
                    if ((bool) object->getProperty ("deleted") || chosenIndex (name) >= 0)
                        continue;
                    // The excepted column's choice was skipped above, so its field is not among
                    // the chosen ones and its pill needs this test of its own. Otherwise the
                    // column would be narrowed to the value already chosen in it. A facet that is
                    // not a side filter still narrows it.
                    if (facetIsSideFilter (filter) && except != nullptr && except->getField() == name)
                        continue;
                    facets.append (filter.clone());
                    // Set again here because the member does not exist yet when no column has a
                    // choice.
                    request->setProperty ("facets", facets);
                }
            }
        }
    }

    return request->getProperties().size() > 0 ? result : juce::var();
}

// Turns the request back into a flat filter list, one entry per filter: "adv" becomes "advanced"
// again, and the "facets" and "terms" lists are spread into single entries. A request with two
// facets and a "dur" gives a list of three. A void request gives an empty list, which is still
// handed over and so empties the filter row.
void QLRDBFilterHolder::applyFilters()
{
    if (! applyFilterList)
        return;

    const auto request = buildLinkedRequest (nullptr);
    juce::var list { juce::Array<juce::var>() };

    if (auto* object = request.getDynamicObject())
    {
        for (auto& member : object->getProperties())
        {
            const auto key = member.name.toString();
            auto* item = new juce::DynamicObject();
            if (key == "dur")
            {
                item->setProperty ("dur", member.value);
                list.append (juce::var (item));
            }
            else if (key == "adv")
            {
                item->setProperty ("advanced", member.value);
                list.append (juce::var (item));
            }
            else if (key == "artwork")
            {
                item->setProperty ("artwork", member.value[0]);
                list.append (juce::var (item));
            }
            else
            {
                // No var has taken ownership of the item in this branch, so it has to be deleted
                // by hand.
                delete item;
                if (member.value.size() == 0)
                    jassertfalse;   // a request never holds an empty list
                if (auto* elements = member.value.getArray())
                    for (auto& element : *elements)
                        list.append (element);
            }
        }
    }

    applyFilterList (list);
}

QLRDBFilterHolder::SharedStrings QLRDBFilterHolder::fetchColumnValues (QLRDBFiltering* column) const
{
    if (column == nullptr)
        return {};
    if (! facetValues)
    {
        jassertfalse;   // the owner installs facetValues right after construction
        return {};
    }

    const auto field = column->getField();

    // Without suggestions the column's own choice is left out, so it goes on listing the
    // alternatives to the chosen value.
    if (selectionTree.getNumChildren() == 0)
        return facetValues (field, buildLinkedRequest (column));

    // A suggestion chosen in the search field stands in for the column choices. The row's own
    // request is copied member by member, so replacing its facets does not reach the row.
    juce::var current;
    if (currentRequest)
        current = currentRequest();
    else
        jassertfalse;   // the owner installs currentRequest right after construction

    auto* request = new juce::DynamicObject();
    juce::var result (request);
    if (auto* object = current.getDynamicObject())
        for (auto& member : object->getProperties())
            request->setProperty (member.name, member.value);

    juce::var facets { juce::Array<juce::var>() };
    for (const auto& entry : selectionTree)
    {
        auto* facet = new juce::DynamicObject();
        facet->setProperty ("facet", entry.getProperty ("field"));
        facet->setProperty ("value", entry.getProperty ("value"));
        facets.append (juce::var (facet));
    }
    // Replaces any facets copied from the row's request, so the suggestions are the only facets in
    // effect.
    request->setProperty ("facets", facets);
    return facetValues (field, result);
}

// Keeps at most one column open: expanding one collapses any other that is expanded in the same
// 0.2 seconds, while collapsing one leaves the others alone. A column already in the wanted state
// is skipped.
void QLRDBFilterHolder::animateColumn (QLRDBFiltering* column, bool expand)
{
    for (int i = 0; i < columns.size(); ++i)
    {
        auto* c = columns[i];
        auto* animator = animators[i];
        if (c == column)
        {
            if (c->isExpanded() == expand)
                continue;
            const int target = expand ? getExpandedHeight() : QLRDBFiltering::collapsedHeight;
            if (target == QLRDBFiltering::collapsedHeight)
                c->closeDisclosure();
            animator->animateHeight ((float) target, facetAnimationSeconds);
        }
        else if (expand && c->isExpanded())
        {
            c->closeDisclosure();
            animator->animateHeight ((float) QLRDBFiltering::collapsedHeight, facetAnimationSeconds);
        }
    }
}

void QLRDBFilterHolder::collapseAll()
{
    for (auto* column : columns)
        if (column->isExpanded())
            animateColumn (column, false);
}

void QLRDBFilterHolder::timerCallback()
{
    refreshNow();
}

// Stopping the timer makes each start count for one refresh and cancels a pending one when this is
// called directly. Collapsed columns fetch nothing; with none expanded, no values are fetched at
// all.
void QLRDBFilterHolder::refreshNow()
{
    stopTimer();
    for (auto* column : columns)
    {
        if (column->isExpanded())
        {
            column->setValues (fetchColumnValues (column), column->getField());
            return;
        }
    }
}

// Listeners of the signal run first, so the list built by applyFilters reflects what they changed.
// The refresh is only timed here, and its values are fetched after the new list has been handed
// over.
void QLRDBFilterHolder::clearAll()
{
    clearAllRequested();
    clearAndRefresh();
    applyFilters();
}

// The box takes ownership of the editor, so the plain pointer is read before the move. The launch
// returns at once, and the panel or the box may be gone when the editor finishes, hence the safe
// pointers to both. With no parent component the box is a desktop window, which is why the
// button's screen bounds are passed.
void QLRDBFilterHolder::showTimeSearch()
{
    auto editor = std::make_unique<QLTimeSearch>();
    auto* editorPtr = editor.get();
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (editor), timeSearchButton->getScreenBounds(), nullptr);
    juce::Component::SafePointer<juce::CallOutBox> safeBox (&box);
    juce::Component::SafePointer<QLRDBFilterHolder> safeThis (this);

    editorPtr->finished.connect ([safeThis, safeBox, editorPtr] (bool accepted)
    {
        // The filter is built before the box is dismissed, because the editor lives inside the
        // box.
        if (accepted && safeThis != nullptr)
            safeThis->takeTimeSearch (editorPtr->buildFilter());
        if (safeBox != nullptr)
            safeBox->dismiss();
    });
}

void QLRDBFilterHolder::takeTimeSearch (const juce::var& filter)
{
    if (timeSearchDone)
        timeSearchDone (filter);
    else
        jassertfalse;   // the owner installs timeSearchDone right after construction
    // Runs after the owner has taken the filter, so the values are fetched with the duration in
    // effect, and it replaces any refresh still waiting on the timer.
    refreshNow();
}

bool QLRDBFilterHolder::isInterestedInDragSource (const SourceDetails& details)
{
    return details.description.toString() == "filter";
}

// The panel accepts a dragged filter as a target, but the drop changes nothing in it.
void QLRDBFilterHolder::itemDropped (const SourceDetails&)
{
}
