/*
 * Builds a small form over a preferences tree and turns its state into a duration filter. build()
 * binds the four text fields straight to their properties, while the chosen mode is held by the
 * toggles until finished fires. That signal first runs the editor's own slot, updateActiveMode,
 * which writes the mode and fills in zeros. A slot connected later can then call buildFilter,
 * which goes by the stored settings and not by the toggle states. The layout is a flex tree made
 * once in buildLayout and solved anew in resized.
 */
#include "search/filters/QLTimeSearch.h"

#include "app/preferences/QLApplication.h"
#include "platform/flex/QLFlexNode.h"
#include "search/query/SearchCriterion.h"
#include "widgets/layout/QLYogaLayout.h"

namespace
{
const juce::Colour timeSearchTextColour (0xffd3d3d3);

// A width or height of 0 leaves that dimension unset, so the layout decides it. The node is
// appended after its siblings, so the order of the calls is the order on screen. A null component
// makes a plain container or a spacer.
QLFlexNode* timeSearchNode (QLFlexNode* parent, juce::Component* component, float width, float height)
{
    auto* node = QLFlexNode::create();
    node->setContext (component);
    if (width > 0.0f)  node->setWidth (width);
    if (height > 0.0f) node->setHeight (height);
    parent->insertChild (node, parent->getChildCount());
    return node;
}

QLFlexNode* timeSearchRow (QLFlexNode* root, float top, float bottom)
{
    auto* row = timeSearchNode (root, nullptr, 0.0f, 25.0f);
    row->setFlexDirection (QLFlexNode::Direction::Row);
    row->setMargin (QLFlexNode::Edge::Top, top);
    row->setMargin (QLFlexNode::Edge::Bottom, bottom);
    row->setMargin (QLFlexNode::Edge::Left, 10.0f);
    row->setMargin (QLFlexNode::Edge::Right, 10.0f);
    return row;
}

// The callers pair comparison 3 with the caption ">=" and 4 with "<=". The value goes in as text
// whether the property holds a string or a number.
SearchCriterion timeSearchCriterion (int comparison, const juce::var& value)
{
    SearchCriterion criterion;
    criterion.field = "_Time";
    criterion.type = comparison;
    criterion.datatype = SearchCriterion::text;
    criterion.value = value.toString();
    return criterion;
}

// A missing property reads as an empty string too, so it also becomes 0.
void timeSearchZeroIfEmpty (juce::ValueTree& settings, const char* key)
{
    if (settings.getProperty (key).toString().isEmpty())
        settings.setProperty (key, 0, nullptr);
}
}

QLTimeSearch::QLTimeSearch (juce::ValueTree preferences)
    : settings (preferences.getOrCreateChildWithName ("timesearch", nullptr)),
      layoutRoot (nullptr, &QLFlexNode::freeRecursive)
{
    // build() has to come first: setSize calls resized(), which uses the layout tree that build()
    // creates.
    build();
    setSize (350, 160);
}

QLTimeSearch::QLTimeSearch()
    : QLTimeSearch (QLApplication::getInstance()->v5Prefs)
{
}

QLTimeSearch::~QLTimeSearch()
{
    finished.disconnect_all_slots();
    for (auto* field : { &lessField, &greaterField, &rangeStartField, &rangeEndField })
        field->removeListener (this);
    for (auto* toggle : { &lessToggle, &betweenToggle, &greaterToggle })
        toggle->setLookAndFeel (nullptr);
    // The nodes carry raw pointers to the member components, so the tree is freed while those
    // still exist.
    layoutRoot.reset();
}

void QLTimeSearch::build()
{
    // Older preferences kept the greater value as a number; the field edits it as text.
    const auto greater = settings.getProperty ("greatvalue").toString();
    // Text with a point becomes a double, other text a 64-bit integer: "12.5" gives 12.5, "12"
    // gives 12, and a missing or empty value gives 0. This runs before the fields are bound, so
    // the field starts with the converted value.
    settings.setProperty ("greatvalue", greater.containsChar ('.') ? juce::var (greater.getDoubleValue())
                                                                  : juce::var (greater.getLargeIntValue()), nullptr);

    // The component IDs are the very letters stored under "active"; buildFilter compares against
    // them, so they must match what updateActiveMode writes.
    const std::pair<juce::ToggleButton*, const char*> toggles[] = {
        { &lessToggle, "l" }, { &betweenToggle, "b" }, { &greaterToggle, "g" } };
    const char* captions[] = { "Less Than", "Between", "Greater Than" };
    const auto active = settings.getProperty ("active", "b").toString();
    for (int i = 0; i < 3; ++i)
    {
        auto* toggle = toggles[i].first;
        toggle->setComponentID (toggles[i].second);
        toggle->setButtonText (juce::translate (captions[i]) + ":");
        // The shared non-zero group makes the toggles exclusive: switching one on switches its
        // siblings off.
        toggle->setRadioGroupId (1);
        toggle->setClickingTogglesState (true);
        toggle->setLookAndFeel (&radioLook);
        toggle->setColour (juce::ToggleButton::textColourId, timeSearchTextColour);
        toggle->setToggleState (active == toggles[i].second, juce::dontSendNotification);
        addAndMakeVisible (toggle);
    }

    const std::pair<juce::TextEditor*, const char*> fields[] = {
        { &lessField, "lessvalue" }, { &greaterField, "greatvalue" },
        { &rangeStartField, "rangestart" }, { &rangeEndField, "rangeend" } };
    for (int i = 0; i < 4; ++i)
    {
        auto* field = fields[i].first;
        boundValues[i].referTo (settings.getPropertyAsValue (fields[i].second, nullptr));
        field->setMultiLine (false);
        field->setInputRestrictions (6, "0123456789.");
        // referTo adopts the source that the other Value has at that moment, so boundValues[i]
        // must be tied to the property before the field is tied to boundValues[i].
        field->getTextValue().referTo (boundValues[i]);
        field->addListener (this);
        addAndMakeVisible (field);
    }

    dashLabel.setText ("-", juce::dontSendNotification);
    dashLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (dashLabel);
    for (auto* label : { &lessSeconds, &betweenSeconds, &greaterSeconds })
    {
        label->setText (juce::translate ("Seconds"), juce::dontSendNotification);
        label->setJustificationType (juce::Justification::centredLeft);
        label->setColour (juce::Label::textColourId, timeSearchTextColour);
        addAndMakeVisible (label);
    }

    okButton.setButtonText (juce::translate ("OK"));
    cancelButton.setButtonText (juce::translate ("Cancel"));
    for (auto* button : { &okButton, &cancelButton })
    {
        // Only OK and Cancel report clicks here. The toggles have no listener; their state is read
        // when the editor finishes.
        button->addListener (this);
        addAndMakeVisible (button);
    }

    // Slots run in the order they were connected, so making this connection during construction
    // puts it ahead of any opener's slot, which then finds the mode and the zeros stored. The flag
    // is ignored: Cancel stores the mode as well.
    ownConnection = finished.connect ([this] (bool) { updateActiveMode(); });
    buildLayout();
}

void QLTimeSearch::buildLayout()
{
    layoutRoot.reset (QLFlexNode::create());
    auto* root = layoutRoot.get();
    root->setFlexGrow (1.0f);

    auto withLeftMargin = [] (QLFlexNode* node) { node->setMargin (QLFlexNode::Edge::Left, 5.0f); };

    auto* less = timeSearchRow (root, 10.0f, 5.0f);
    timeSearchNode (less, &lessToggle, 95.0f, 0.0f);
    timeSearchNode (less, &lessField, 60.0f, 0.0f);
    withLeftMargin (timeSearchNode (less, &lessSeconds, 60.0f, 0.0f));

    // The widest row: 90 + 60 + 30 + 60 + 5 + 60 = 305, plus the side margins of 10 each makes 325
    // of the 350 pixels.
    auto* between = timeSearchRow (root, 5.0f, 5.0f);
    timeSearchNode (between, &betweenToggle, 90.0f, 0.0f);
    timeSearchNode (between, &rangeStartField, 60.0f, 0.0f);
    timeSearchNode (between, &dashLabel, 30.0f, 0.0f);
    timeSearchNode (between, &rangeEndField, 60.0f, 0.0f);
    withLeftMargin (timeSearchNode (between, &betweenSeconds, 60.0f, 0.0f));

    auto* greater = timeSearchRow (root, 5.0f, 5.0f);
    timeSearchNode (greater, &greaterToggle, 115.0f, 0.0f);
    timeSearchNode (greater, &greaterField, 60.0f, 0.0f);
    withLeftMargin (timeSearchNode (greater, &greaterSeconds, 60.0f, 0.0f));

    // The spacer takes the height left over and so pushes the buttons to the bottom. The three
    // rows need 75 plus 35 of margins and the buttons 20 plus 10, which leaves it 20 of the 160
    // pixels.
    timeSearchNode (root, nullptr, 0.0f, 0.0f)->setFlexGrow (1.0f);

    auto* buttons = timeSearchNode (root, nullptr, 0.0f, 20.0f);
    buttons->setFlexDirection (QLFlexNode::Direction::Row);
    buttons->setJustifyContent (QLFlexNode::Justify::FlexEnd);
    buttons->setMargin (QLFlexNode::Edge::Bottom, 10.0f);
    for (auto [button, width] : { std::pair<juce::Component*, float> { &cancelButton, 70.0f }, { &okButton, 50.0f } })
    {
        auto* node = timeSearchNode (buttons, button, width, 0.0f);
        node->setMargin (QLFlexNode::Edge::Left, 5.0f);
        node->setMargin (QLFlexNode::Edge::Right, 5.0f);
    }
}

//==============================================================================
void QLTimeSearch::updateActiveMode()
{
    // "active" is written only here, from the toggles. Just the chosen mode's values are filled
    // in; empty values of the other modes stay empty.
    if (lessToggle.getToggleState())
    {
        settings.setProperty ("active", "l", nullptr);
        timeSearchZeroIfEmpty (settings, "lessvalue");
    }
    else if (betweenToggle.getToggleState())
    {
        settings.setProperty ("active", "b", nullptr);
        timeSearchZeroIfEmpty (settings, "rangestart");
        timeSearchZeroIfEmpty (settings, "rangeend");
    }
    else if (greaterToggle.getToggleState())
    {
        settings.setProperty ("active", "g", nullptr);
        timeSearchZeroIfEmpty (settings, "greatvalue");
    }
    else
    {
        jassertfalse;
    }
}

juce::var QLTimeSearch::buildFilter() const
{
    // Call this after updateActiveMode: a toggle clicked since then is not seen, and with no mode
    // stored at all the last branch is taken.
    const auto active = settings.getProperty ("active").toString();
    juce::Array<juce::var> items;
    juce::String caption;

    // The texts go in as typed: the fields only let digits and points through, and a mode's
    // empty values became 0 when the editor finished.
    if (active == lessToggle.getComponentID())
    {
        const auto value = settings.getProperty ("lessvalue");
        items.add (timeSearchCriterion (4, value).toVar());
        caption = "<=" + value.toString();
    }
    else if (active == greaterToggle.getComponentID())
    {
        const auto value = settings.getProperty ("greatvalue");
        items.add (timeSearchCriterion (3, value).toVar());
        caption = ">=" + value.toString();
    }
    else if (active == betweenToggle.getComponentID())
    {
        // A range is two criteria, the lower bound first. With "30" and "60" the items are 3 with
        // "30" and 4 with "60", and the caption is ">=30 <=60".
        const auto start = settings.getProperty ("rangestart"), end = settings.getProperty ("rangeend");
        items.add (timeSearchCriterion (3, start).toVar());
        items.add (timeSearchCriterion (4, end).toVar());
        caption = ">=" + start.toString() + " " + "<=" + end.toString();
    }
    else
    {
        jassertfalse;
    }

    juce::DynamicObject::Ptr duration (new juce::DynamicObject());
    if (caption.isNotEmpty())
        duration->setProperty ("labl", caption);
    // Without a known mode the member is still present but void, not an empty array, and there is
    // no caption.
    duration->setProperty ("items", items.isEmpty() ? juce::var() : juce::var (items));

    juce::DynamicObject::Ptr filter (new juce::DynamicObject());
    // The "dur" key is what QLSearchRequest::kindOf recognises the filter by; build then copies
    // the inner object into the request. The var holds its own reference, so the object outlives
    // the local pointer.
    filter->setProperty ("dur", juce::var (duration.get()));
    return juce::var (filter.get());
}

//==============================================================================
void QLTimeSearch::buttonClicked (juce::Button* button)
{
    if (button == &okButton)
        finished (true);
    else if (button == &cancelButton)
        finished (false);
}

void QLTimeSearch::textEditorReturnKeyPressed (juce::TextEditor&)
{
    finished (true);
}

void QLTimeSearch::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    finished (false);
}

void QLTimeSearch::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323030));
}

void QLTimeSearch::resized()
{
    // Positions are solved for the current size first and only then handed to the components.
    layoutRoot->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyRootLayout (layoutRoot.get());
}
