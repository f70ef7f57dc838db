/*
 * Chooses the words a field editor completes from, and builds the preferences page that switches
 * those sources on and off. The two halves meet only in the v5Prefs properties: the page's toggles
 * are bound to them, and customizeTypeAhead reads them afresh on each call, so a change applies
 * the next time an editor is set up. The UCS lists are tried first and, if they give anything,
 * used alone; otherwise a facet field merges its metatag words with the library's values. On the
 * page, a flex layout places the controls and also decides the page's height.
 */
#include "tags/suggest/QLTypeAheadPrefs.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "platform/flex/QLFlexNode.h"
#include "tags/suggest/TextEditComponent.h"
#include "widgets/layout/QLYogaLayout.h"
#include "widgets/prefs/QLPrefsFonts.h"

#include <unordered_set>

namespace
{
// The set answers whether a word is new and the array keeps the order of arrival. Words put into
// the array by other means must be in the set too, or they can be added a second time.
void addIfAbsentCaseSensitive (juce::StringArray& words, std::unordered_set<juce::String>& seen, const juce::String& word)
{
    if (seen.insert (word).second)
        words.add (word);
}
}

void customizeTypeAhead (TextEditComponent* editor, const TypeAheadDatabase* database, const juce::String& field)
{
    if (field.isEmpty() || database == nullptr)
        jassertfalse;
    if (editor == nullptr || database == nullptr || field.isEmpty())
        return;

    auto app = QLApplication::getInstance();
    const auto& prefs = app->v5Prefs;

    // One word from the UCS lists is enough to end the function below, and then neither metatags
    // nor library values are read. If they give none, the field still gets its chance as a facet.
    if ((bool) prefs.getProperty ("typeaheaducs", true))
    {
        auto catIDs = app->temp.getOrCreateChildWithName ("catids", nullptr);
        juce::StringArray words;
        std::unordered_set<juce::String> seen;

        if (field == "CatID")
        {
            for (const auto& entry : catIDs)
                if (const auto name = entry.getProperty ("name").toString(); name.isNotEmpty())
                    words.add (name);
        }
        else if (field.startsWith ("Category") || field.startsWith ("SubCategory"))
        {
            // The same value can stand under several CatIDs, hence the set. The prefix test only
            // lets the field in; an entry counts when its name equals the field exactly, so
            // "Category" does not collect the values of "SubCategory".
            for (const auto& catID : catIDs)
                for (const auto& entry : catID)
                    if (entry.getProperty ("name").toString() == field)
                        if (const auto value = entry.getProperty ("value").toString(); value.isNotEmpty())
                            addIfAbsentCaseSensitive (words, seen, value);
        }
        if (! words.isEmpty())
        {
            editor->setTypeAheadWords (words);
            return;
        }
    }

    // Without a function for the facet tables the list is empty, so every field stops here. The
    // name must match in case as well.
    const auto facets = database->facetTableNames ? database->facetTableNames() : juce::StringArray();
    if (! facets.contains (field, false))
        return;

    juce::StringArray words;
    const auto metatags = app->temp.getChildWithName ("metatags");
    if ((bool) prefs.getProperty ("typeaheadmetatag", true) && metatags.isValid())
        for (const auto& fieldWords : metatags)
            if (fieldWords.getProperty ("name").toString() == field)
            {
                for (const auto& word : fieldWords)
                    if (const auto name = word.getProperty ("name").toString(); name.isNotEmpty())
                        words.add (name);
                break;
            }

    if ((bool) prefs.getProperty ("typeaheadtabledata", true) && database->distinctValues)
    {
        // A hash of what the list holds, not a search of it: a field can have a great many values.
        const auto values = database->distinctValues (field);
        if (field == "Microphone")
        {
            // Starts with the metatag words, so a piece that repeats one is dropped. Commas inside
            // double quotes do not split, and the quotes stay: the value left, "mid, side", left
            // gives the two words left and "mid, side". Case counts here, unlike in the branch
            // below.
            std::unordered_set<juce::String> seen (words.begin(), words.end());
            for (const auto& value : values)
            {
                juce::StringArray pieces;
                pieces.addTokens (value, ",", "\"");
                for (const auto& piece : pieces)
                    if (const auto trimmed = piece.trim(); trimmed.isNotEmpty())
                        addIfAbsentCaseSensitive (words, seen, trimmed);
            }
        }
        else
        {
            // Compares in lower case but stores the spelling met first. Metatag words are already
            // in the list, so a metatag "Rain" keeps out a library value "rain".
            std::unordered_set<juce::String> seen;
            for (const auto& word : words)
                seen.insert (word.toLowerCase());
            for (const auto& value : values)
                if (seen.insert (value.toLowerCase()).second)
                    words.add (value);
        }
    }

    // Setting an empty list would still replace the editor's present source of completions, so it
    // is left in place.
    if (words.isEmpty())
        return;
    // Sorted only now, so that metatag words and library values end up in one alphabetical run.
    words.sort (true);
    editor->setTypeAheadWords (words);
}

//==================================================================================================
QLTypeAheadPrefs::QLTypeAheadPrefs()
    : layout (QLFlexNode::create(), &QLFlexNode::freeRecursive)
{
    if (auto customisation = QLCustomization::getInstance())
        ucsLogo = customisation->getPath ("ucs_transparent_simple");
    // The logo keeps its proportions inside a 25 pixel square. The square's top, 105, is the sum
    // of the margins and heights down to the UCS row below (40 + 30 + 25 + 10), so a change to
    // those rows has to move the logo as well.
    if (! ucsLogo.isEmpty())
        ucsLogo.applyTransform (ucsLogo.getTransformToScaleToFit ({ 60.0f, 105.0f, 25.0f, 25.0f }, true, juce::Justification::centred));

    auto app = QLApplication::getInstance();
    const std::pair<juce::ToggleButton*, const char*> toggles[] = {
        { &enable, "typeahead" }, { &ucs, "typeaheaducs" }, { &fieldData, "typeaheadtabledata" }, { &metatag, "typeaheadmetatag" }
    };
    for (const auto& [toggle, key] : toggles)
    {
        // Binds the toggle to the stored preference in both directions: a click writes the
        // property, and a change made elsewhere shows on the toggle.
        toggle->getToggleStateValue().referTo (app->v5Prefs.getPropertyAsValue (key, nullptr));
        toggle->setColour (juce::ToggleButton::textColourId, juce::Colour (0xffd3d3d3));
        addAndMakeVisible (*toggle);
    }

    help.setText ("Fields that are in the left filter panel are fields where typically there is a lot of common entries.\r"
                  "If you go to edit one of these fields, Quillon can pull existing data from the field to suggest.",
                  juce::dontSendNotification);
    help.setFont (QLPrefsFonts::helpFont());
    help.setColour (juce::Label::textColourId, juce::Colour (0xffd3d3d3).withAlpha (0.4f));
    help.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (help);

    // A second Value on the property the enable toggle uses, so the listener hears of a change
    // whether it comes from the toggle or from other code.
    watched.referTo (app->v5Prefs.getPropertyAsValue ("typeahead", nullptr));
    watched.addListener (this);

    using Edge = QLFlexNode::Edge;
    layout->setMargin (Edge::All, 15.0f);
    layout->setMargin (Edge::Top, 40.0f);
    layout->setFlexGrow (1.0f);
    layout->setHeight (320.0f);
    const struct { juce::Component* component; float height, top, left; } rows[] = {
        { &enable, 25, 30, 50 }, { &ucs, 25, 10, 80 }, { &metatag, 25, 5, 80 }, { &fieldData, 25, 5, 80 }, { &help, 80, 5, 100 }
    };
    for (const auto& row : rows)
    {
        auto* node = layout->appendNewChild (row.component, QLFlexNode::undefined, row.height);
        node->setMargin (Edge::Top, row.top);
        node->setMargin (Edge::Left, row.left);
    }

    // The listener reports later changes only; this call sets the enabled state for the value
    // stored now.
    valueChanged (watched);
    // Comes last because it runs resized(), which needs the finished layout nodes.
    setSize (990, 400);
}

QLTypeAheadPrefs::~QLTypeAheadPrefs()
{
    watched.removeListener (this);
}

void QLTypeAheadPrefs::valueChanged (juce::Value& value)
{
    if (! value.refersToSameSourceAs (watched))
        return;
    // The enable toggle is not among the components below: disabled along with them, it could not
    // be used to turn completion on again.
    const bool on = (bool) watched.getValue();
    for (juce::Component* c : { (juce::Component*) &ucs, (juce::Component*) &metatag, (juce::Component*) &fieldData, (juce::Component*) &help })
        c->setEnabled (on);
}

void QLTypeAheadPrefs::resized()
{
    layout->calculateLayout ((float) getWidth(), QLFlexNode::undefined);
    yogaApplyRootLayout (layout.get());
    // The column's own height and margins (an edge not set on its own takes the "all" margin):
    // the layout is computed with the height left free.
    auto margin = [this] (QLFlexNode::Edge edge)
    {
        const auto value = layout->getMargin (edge);
        return QLFlexNode::isUndefined (value) ? layout->getMargin (QLFlexNode::Edge::All) : value;
    };
    // With the margins set in the constructor this gives 40 + 320 + 15 = 375, the bottom edge
    // taking the general 15.
    const int height = (int) (margin (QLFlexNode::Edge::Top) + layout->getHeight() + margin (QLFlexNode::Edge::Bottom));
    // Setting the size runs resized() again; the second pass finds the height already right, and
    // this test ends the recursion.
    if (height != getHeight())
        setSize (getWidth(), height);
}

void QLTypeAheadPrefs::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323030));
    g.setColour (juce::Colour (0xff5b5b5e));
    g.fillRect (0, 0, getWidth(), 30);
    g.setColour (juce::Colour (0xffe8e8e8));
    g.setFont (QLPrefsFonts::rowFont (15.0f));
    // The text box is 6 pixels taller than the strip, which puts the title 3 pixels below the
    // strip's middle.
    g.drawText ("AUTOCOMPLETE PREFS", 0, 0, getWidth(), 36, juce::Justification::centred, false);
    if (! ucsLogo.isEmpty())
    {
        g.setColour (juce::Colour (0xff8e8c8c));
        g.fillPath (ucsLogo);
    }
}
