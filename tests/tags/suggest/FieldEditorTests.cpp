/*
 * Checks which words a field completes from, how the floating editor lays itself out and hands on
 * keys and focus, and how the preference page follows its enable toggle. The word tests share a
 * fixture that fills temp trees and a small database of lambdas; each lookup sets up a fresh
 * editor and reads the words back from its provider. The later tests build their own editor or
 * page. Whatever they change in shared state, the support folder or the foreground check, is put
 * back at the end, after the objects using it are gone.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "tags/suggest/QLTypeAheadPrefs.h"
#include "tags/suggest/TextEditComponent.h"

namespace
{
/** A preferences model of its own, with the temp trees the word lists read. */
struct FieldWordsTest : public ::testing::Test
{
    // Declared first and so destroyed last: the folder is still there while the other members go.
    qltest::TempFolder support;
    QLApplication::Ptr app;
    // Decides which fields count as facets. CatID and Description are left out, so they have no
    // library values to fall back on.
    juce::StringArray facetTables { "Category", "Library", "Microphone", "Keywords" };
    // Read at the moment of a lookup, so a test may fill it after construction. A field without an
    // entry gets an empty list.
    std::map<juce::String, juce::StringArray> values;
    TypeAheadDatabase database;
    TextEditComponent editor { true };

    FieldWordsTest()
    {
        // The override comes before getInstance, so the preferences model is first asked for with
        // the temp folder in place.
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
        // Starts with all three word sources on; the tests then switch single ones off to see what
        // remains.
        for (auto key : { "typeaheaducs", "typeaheadmetatag", "typeaheadtabledata" })
            app->v5Prefs.setProperty (key, true, nullptr);

        auto catIDs = app->temp.getOrCreateChildWithName ("catids", nullptr);
        // The tree may already exist with other children, so it is emptied before the known ids go
        // in.
        catIDs.removeAllChildren (nullptr);
        auto addCatID = [&] (const char* id, const char* category, const char* sub)
        {
            juce::ValueTree node ("catid", { { "name", id } });
            node.appendChild (juce::ValueTree ("entry", { { "name", "Category" }, { "value", category } }), nullptr);
            node.appendChild (juce::ValueTree ("entry", { { "name", "SubCategory" }, { "value", sub } }), nullptr);
            catIDs.appendChild (node, nullptr);
        };
        addCatID ("WTHRRain", "WEATHER", "RAIN");
        addCatID ("WTHRWind", "WEATHER", "WIND");
        addCatID ("AMBRain", "AMBIENCE", "RAIN");
        // Differs from the entry above in case alone. SubCategory then holds RAIN, WIND, RAIN,
        // rain, which shows that duplicates are dropped on an exact match there.
        addCatID ("AMBrain", "AMBIENCE", "rain");

        auto metatags = app->temp.getOrCreateChildWithName ("metatags", nullptr);
        metatags.removeAllChildren (nullptr);
        juce::ValueTree keywords ("field", { { "name", "Keywords" } });
        // The repeated word is deliberate: the Keywords test expects both copies to survive.
        for (auto word : { "storm", "drizzle", "storm" })
            keywords.appendChild (juce::ValueTree ("word", { { "name", word } }), nullptr);
        metatags.appendChild (keywords, nullptr);

        database.facetTableNames = [this] { return facetTables; };
        database.distinctValues = [this] (const juce::String& field) { return values[field]; };
    }

    ~FieldWordsTest() override
    {
        // The trees are removed while the model is still held; after that the model is released,
        // and the folder override is cleared last.
        app->temp.removeChild (app->temp.getChildWithName ("catids"), nullptr);
        app->temp.removeChild (app->temp.getChildWithName ("metatags"), nullptr);
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    /** The words the editor was given; "(speller)" while it completes from the spelling service. */
    juce::StringArray wordsFor (const juce::String& field)
    {
        // A new editor for each lookup, so a provider installed under earlier preferences cannot
        // be mistaken for the present result.
        TextEditComponent fresh (true);
        customizeTypeAhead (&fresh, &database, field);
        // A word list shows itself by its type. Any other provider, or none, counts as the
        // spelling service.
        if (auto* list = dynamic_cast<RDBProvider*> (fresh.getEditor().getProvider()))
            return list->getWordList();
        return { "(speller)" };
    }
};

TEST_F (FieldWordsTest, UCSFieldsTakeTheCatIDTreeInItsOrder)
{
    EXPECT_EQ (wordsFor ("CatID"), juce::StringArray ({ "WTHRRain", "WTHRWind", "AMBRain", "AMBrain" }));
    // The order is that of first appearance: the second RAIN is skipped, while rain counts as a
    // new word.
    EXPECT_EQ (wordsFor ("SubCategory"), juce::StringArray ({ "RAIN", "WIND", "rain" }));
    EXPECT_EQ (wordsFor ("Category"), juce::StringArray ({ "WEATHER", "AMBIENCE" }));

    // With the UCS source off, Category is still a facet and takes sorted library values, but
    // CatID is no facet and falls back to the speller.
    app->v5Prefs.setProperty ("typeaheaducs", false, nullptr);
    values["Category"] = { "Rain", "Doors" };
    EXPECT_EQ (wordsFor ("Category"), juce::StringArray ({ "Doors", "Rain" }));   // a facet: the library's values
    EXPECT_EQ (wordsFor ("CatID"), juce::StringArray ("(speller)"));
}

TEST_F (FieldWordsTest, FacetFieldsTakeMetatagWordsAndLibraryValuesSortedIgnoringCase)
{
    values["Library"] = { "Rain", "rain", "Birds" };
    // Rain and rain are one word here and the first spelling stays, unlike the UCS lists, which
    // tell them apart.
    EXPECT_EQ (wordsFor ("Library"), juce::StringArray ({ "Birds", "Rain" }));

    // A library value is split at commas outside quotes. The first value gives two words, the
    // quoted one keeping its comma and quotes; the second value repeats one of them and is
    // dropped.
    values["Microphone"] = { "Schoeps MK4, \"Neumann, KM184\"", "Schoeps MK4" };
    EXPECT_EQ (wordsFor ("Microphone"), juce::StringArray ({ "\"Neumann, KM184\"", "Schoeps MK4" }));

    values["Keywords"] = { "Storm", "wind" };
    // Both storm entries from the metatag tree stay, but the library's Storm is dropped because it
    // matches them ignoring case. Only wind is added from the library.
    EXPECT_EQ (wordsFor ("Keywords"), juce::StringArray ({ "drizzle", "storm", "storm", "wind" }));

    app->v5Prefs.setProperty ("typeaheadmetatag", false, nullptr);
    // Without the metatag words nothing hides the library's Storm, so it appears in its own
    // spelling.
    EXPECT_EQ (wordsFor ("Keywords"), juce::StringArray ({ "Storm", "wind" }));
    app->v5Prefs.setProperty ("typeaheadtabledata", false, nullptr);
    EXPECT_EQ (wordsFor ("Keywords"), juce::StringArray ("(speller)"));

    EXPECT_EQ (wordsFor ("Description"), juce::StringArray ("(speller)"));   // no facet, no UCS field
    customizeTypeAhead (&editor, nullptr, "Library");                        // only asserts
}

TEST_F (FieldWordsTest, AHundredThousandValuesAreTakenOnceEachInOnePass)
{
    auto& many = values["Library"];
    for (int i = 0; i < 100000; ++i)
        many.add ("value " + juce::String (i));
    // Equals "value 7" ignoring case, so the count must stay at 100000 and not reach 100001.
    many.add ("VALUE 7");
    const auto words = wordsFor ("Library");
    EXPECT_EQ (words.size(), 100000);
}

TEST (FloatingFieldEditor, LaysOutTheEditorInsideTheBubble)
{
    TextEditComponent field (true);
    field.setSize (200, 60);
    // Margins are 8 at the sides, 15 above and 12 below: 200 - 16 = 184 wide and 60 - 15 - 12 = 33
    // high.
    EXPECT_EQ (field.getEditor().getBounds(), juce::Rectangle<int> (8, 15, 184, 33));

    field.setSize (10, 20);
    // Too small for the margins: 10 - 16 would be negative, so the width stops at 0, and the top
    // moves up from 15 to 20 - 12 = 8.
    EXPECT_EQ (field.getEditor().getBounds(), juce::Rectangle<int> (8, 8, 0, 0));   // top h - 12

}

TEST (FloatingFieldEditor, EscapeWithoutAListHidesThenCallsOnEscapeReturnGivesTheText)
{
    TextEditComponent field (true);
    field.setSize (200, 60);
    field.setVisible (true);
    juce::StringArray calls;
    // Notes the visibility at the moment of the call, which proves that the field is hidden before
    // the owner hears of Escape.
    field.onEscape = [&] { calls.add (field.isVisible() ? "escape shown" : "escape hidden"); };
    field.onReturn = [&] (const juce::String& text) { calls.add ("return " + text); };

    field.getEditor().setText ("rain", false);
    auto& inner = field.getEditor().getEditor();
    field.getEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey), &inner);
    EXPECT_TRUE (field.isVisible());
    field.getEditor().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), &inner);
    EXPECT_EQ (calls, juce::StringArray ({ "return rain", "escape hidden" }));

    field.setVisible (true);
    field.postCommandMessage (TextEditComponent::dismissCommandId);
    // The command was only posted, so the field stays visible until the message loop has run.
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_FALSE (field.isVisible());
}

TEST (FloatingFieldEditor, FocusElsewhereIsReportedWithinTwoHundredMillisecondsAndOnEveryTick)
{
    // The check is static and shared by all editors, so it is saved here and put back once the
    // field's scope has ended.
    const auto previous = TypeaheadEditor::foregroundCheck;
    TypeaheadEditor::foregroundCheck = [] { return true; };
    {
        TextEditComponent field (false);
        // A plain 200 ms timer started with the field: a loaded machine delays both alike, so the
        // field's first report comes before the plain timer's second tick.
        struct PlainTimer : juce::Timer
        {
            void timerCallback() override  { ticks.push_back (juce::Time::getMillisecondCounterHiRes()); }
            std::vector<double> ticks;
        } plain;
        plain.startTimer (200);
        std::vector<double> ticks;
        field.onFocusLost = [&] { ticks.push_back (juce::Time::getMillisecondCounterHiRes()); };
        // Three reports are needed because the last check measures the gap between the second and
        // the third.
        ASSERT_TRUE (qltest::waitUntil ([&] { return ticks.size() >= 3 && plain.ticks.size() >= 2; }));
        EXPECT_LT (ticks[0], plain.ticks[1]);
        // A gap of 150 leaves room for jitter around the 200 ms period, yet still rules out
        // reports that come in a burst.
        EXPECT_GE (ticks[2] - ticks[1], 150.0);
    }
    TypeaheadEditor::foregroundCheck = previous;
}

TEST (FloatingFieldEditor, EmptyWordsInstallAListThatNeverOffersAndTheLookIsWhiteOnDark)
{
    TextEditComponent field (true);
    field.setTypeAheadWords ({});
    auto* list = dynamic_cast<RDBProvider*> (field.getEditor().getProvider());
    // An empty list still installs a provider; it just has no word to match.
    ASSERT_NE (list, nullptr);
    EXPECT_TRUE (list->getWords ("ra").isEmpty());

    auto& look = field.getTextLookAndFeel();
    EXPECT_EQ (look.findColour (juce::TextEditor::highlightColourId).getARGB(), 0xffd3d3d3u);
    // The image starts out transparent, so a white pixel can only come from the background fill.
    juce::Image image (juce::Image::ARGB, 100, 30, true);
    {
        juce::Graphics g (image);
        look.fillTextEditorBackground (g, 100, 30, field.getEditor().getEditor());
    }
    EXPECT_EQ (look.getOutlineWidth(), 100);
    EXPECT_EQ (image.getPixelAt (50, 15), juce::Colours::white);
}

TEST (TypeAheadPreferences, TheSourceTogglesFollowTheEnableToggle)
{
    qltest::TempFolder support;
    QLApplication::setSupportFolderOverride (support.get());
    auto app = QLApplication::getInstance();
    // Set before the page exists, so the page has to read the stored value when it is built.
    app->v5Prefs.setProperty ("typeahead", false, nullptr);
    {
        // The inner scope destroys the page before the model it works on is released below.
        QLTypeAheadPrefs page;
        page.setSize (990, 400);
        EXPECT_FALSE (page.getUCSToggle().isEnabled());
        EXPECT_FALSE (page.getMetatagToggle().isEnabled());
        EXPECT_FALSE (page.getFieldToggle().isEnabled());
        EXPECT_FALSE (page.getHelpLabel().isEnabled());
        EXPECT_TRUE (page.getEnableToggle().isEnabled());

        page.getEnableToggle().setToggleState (true, juce::sendNotificationSync);
        EXPECT_TRUE ((bool) app->v5Prefs.getProperty ("typeahead"));
        ASSERT_TRUE (qltest::deliverPostedMessages());   // values tell their listeners later
        EXPECT_TRUE (page.getUCSToggle().isEnabled());
        EXPECT_TRUE (page.getHelpLabel().isEnabled());

        // The layout: a column 15 in, 40 down, the rows at their margins.
        EXPECT_EQ (page.getEnableToggle().getBounds(), juce::Rectangle<int> (15 + 50, 40 + 30, 990 - 30 - 50, 25));
        // The enable row starts at 40 + 30 = 70 and is 25 high; a gap of 10 puts the next row at
        // 105.
        EXPECT_EQ (page.getUCSToggle().getY(), 40 + 30 + 25 + 10);
        EXPECT_EQ (page.getUCSToggle().getX(), 15 + 80);
        EXPECT_EQ (page.getHelpLabel().getHeight(), 80);
        EXPECT_EQ (page.getHelpLabel().getName(), "tableHelp");
        // The page settles its own height: 400 was asked for above, 375 comes out.
        EXPECT_EQ (page.getHeight(), 40 + 320 + 15);
    }
    app = nullptr;
    QLApplication::setSupportFolderOverride ({});
}
}
