/*
 * Tests the metadata panel from the record it is given to the callbacks it fires. Each test sets
 * preferences, builds a view with makeView() and hands it a record, from which the list makes its
 * rows. Clicks, edits and drags then act on those rows, and the callbacks write what they receive
 * into one list of strings, in order. Mode, row order and toggle state live in the preferences of
 * a temporary application, so they outlast a view. Button clicks and deferred edits are posted, so
 * their results can be read only after the messages are delivered.
 */
#include "../SearchTestSupport.h"

#include "foundation/values/QLCFDate.h"
#include "foundation/values/QLCFDictionary.h"
#include "search/browser/QLMetadataView.h"
#include "search/metadata/MetadataTraverser.h"
#include "search/metadata/QLMetadataContainer.h"
#include "search/metadata/SearchBubbleLabel.h"
#include "widgets/buttons/QLLyricsButton.h"
#include "widgets/buttons/QLMetadataButton.h"
#include "widgets/components/editors/EditLabel.h"

#include <boost/make_shared.hpp>

#include <cmath>

namespace
{
using MetadataRecord = boost::shared_ptr<QLCFDictionary>;

// Pairs are written as name and value, while setString() takes the value first, so the two are
// swapped below. Values go in as text; tests that need numbers add them afterwards.
MetadataRecord metadataRecord (std::initializer_list<std::pair<const char*, const char*>> fields)
{
    auto record = boost::make_shared<QLCFDictionary>();
    for (auto& field : fields)
        record->setString (field.second, field.first);
    return record;
}

}

/** A panel whose callbacks record what they were given, over a throwaway preferences model. */
struct MetadataPanelFixture : ::testing::Test
{
    MetadataPanelFixture()
    {
        qltest::prepareXServer();
        // Turned off before a view exists, so rows do not follow a stored "fieldOrder" unless a
        // test turns this on again.
        app->v5Prefs.setProperty ("mdpanelfollowfieldorder", false, nullptr);
    }

    // Without the optional callbacks, editing, opening a URL and popping out stay unset; the panel
    // then has no pop-out button.
    void makeView (bool withOptional = true)
    {
        QLMetadataView::Callbacks callbacks;
        callbacks.artworkClicked = [this] (const juce::String& hash) { calls.add ("artwork " + hash); };
        callbacks.artworkExcludeClicked = [this] (const juce::String& hash) { calls.add ("exclude " + hash); };
        callbacks.searchInField = [this] (const juce::String& field, const juce::String& text) { calls.add ("search " + field + "=" + text); };
        // The bool is left out of the log, so the expectations cover only field and value.
        callbacks.fieldClicked = [this] (const juce::String& field, const juce::String& value, bool) { calls.add ("field " + field + "=" + value); };

        if (withOptional)
        {
            callbacks.editField = [this] (const juce::String& field, const juce::String& text) { calls.add ("edit " + field + "=" + text); };
            callbacks.openURL = [this] (const juce::String& url) { calls.add ("url " + url); };
            callbacks.popOut = [this] (juce::Button*) { calls.add ("popout"); };
        }

        view = std::make_unique<QLMetadataView> (std::move (callbacks), app->colours);
        // Later position checks count on this width: the pop-out button's x is worked out from
        // 300.
        view->setSize (300, 600);
    }

    QLMetadataContainer& list()  { return view->getContainer(); }

    // Reads the row's own visible flag, which works although the view is never put on screen.
    // Without visibleOnly, rows that exist but are hidden are listed too.
    juce::StringArray rowFields (bool visibleOnly = false)
    {
        juce::StringArray fields;
        for (auto* row : list().getRows())
            if (! visibleOnly || row->isVisible())
                fields.add (row->getFieldName());
        return fields;
    }

    // Matches the name exactly, including case, and gives nullptr if there is no such row. Look a
    // row up again after setRecord(), which rebuilds the rows.
    QLMetadataButton* row (const juce::String& field)
    {
        for (auto* r : list().getRows())
            if (r->getFieldName() == field)
                return r;
        return nullptr;
    }

    // 0 is search, 1 is click and any other number is edit. The notification is synchronous, so
    // the mode has changed on return. A JUCE button that is already on sends none, so choosing the
    // current mode again does nothing.
    void setMode (int mode)
    {
        auto& button = mode == 0 ? view->getSearchModeButton() : mode == 1 ? view->getClickModeButton() : view->getEditModeButton();
        button.setToggleState (true, juce::sendNotificationSync);
    }

    // A missing "sidePanelOrder" child gives an invalid tree, which has no children, so the result
    // is then empty.
    juce::StringArray sidePanelOrder()
    {
        juce::StringArray fields;
        for (const auto& child : app->displayPrefs.getChildWithName ("sidePanelOrder"))
            fields.add (child["field"].toString());
        return fields;
    }

    // The order of these members matters: app is copied from temporary, and the view, built with
    // the app's colours, is destroyed before both.
    searchtest::TemporaryApplication temporary;
    QLApplication::Ptr app = temporary.app;
    std::unique_ptr<QLMetadataView> view;
    juce::StringArray calls;
};

TEST_F (MetadataPanelFixture, HiddenAndInternalFieldsGetNoRowAndLyricsGetTheLyricsRow)
{
    makeView();
    // "_Dirty", "Picture" and the number "RecID" have values but get no row. rowFields() would
    // list hidden rows as well, so this shows that none were made.
    auto record = metadataRecord ({ { "Description", "Door slam" }, { "_Dirty", "1" }, { "Lyrics", "la la" }, { "Picture", "x" } });
    record->setInt (7, "RecID");
    view->setRecord (record);

    EXPECT_EQ (juce::StringArray ({ "Description", "Lyrics" }), rowFields());
    EXPECT_NE (nullptr, dynamic_cast<QLLyricsButton*> (row ("Lyrics")));
    EXPECT_EQ ("string", row ("Description")->getProperties()["type"].toString());
    EXPECT_TRUE (view->getClickModeButton().isVisible());
}

TEST_F (MetadataPanelFixture, NoRecordOrAnEmptyOneGivesAnEmptyListWithoutModeButtons)
{
    makeView();
    // A null record and one without fields must look the same: no rows and no mode buttons.
    for (auto record : { MetadataRecord(), boost::make_shared<QLCFDictionary>() })
    {
        view->setRecord (record);
        EXPECT_TRUE (list().getRows().empty());
        EXPECT_FALSE (view->getSearchModeButton().isVisible());
        EXPECT_FALSE (view->getClickModeButton().isVisible());
        EXPECT_FALSE (view->getEditModeButton().isVisible());
    }
}

TEST_F (MetadataPanelFixture, TheFieldOrderComesFirstAndTheRestFollowsIgnoringCase)
{
    app->v5Prefs.setProperty ("mdpanelfollowfieldorder", true, nullptr);
    auto order = app->v5Prefs.getOrCreateChildWithName ("fieldOrder", nullptr);
    // Each child names its field in "source". The order is stored before makeView(), so the view
    // finds it from the start.
    for (auto* field : { "Library", "Category" })
        order.appendChild (juce::ValueTree ("item").setProperty ("source", field, nullptr), nullptr);

    makeView();
    // Library and Category lead in the stored order, not the record's; the other three follow as
    // Alpha, beta, zeta.
    view->setRecord (metadataRecord ({ { "zeta", "1" }, { "Category", "2" }, { "Alpha", "3" }, { "Library", "4" }, { "beta", "5" } }));
    EXPECT_EQ (juce::StringArray ({ "Library", "Category", "Alpha", "beta", "zeta" }), rowFields());
}

TEST_F (MetadataPanelFixture, ClickModeHidesEmptyRowsAndOtherModesShowAndRecordThem)
{
    makeView();
    // The fallback of -1 is not a mode, so reading 1 shows that the preference really holds a
    // value.
    EXPECT_EQ (1, app->getIntPreference ("clickMode", -1));
    EXPECT_EQ (1, list().getMode());
    view->setRecord (metadataRecord ({ { "Description", "Door" }, { "Category", "" }, { "Library", "Lib" } }));
    EXPECT_EQ (juce::StringArray ({ "Description", "Library" }), rowFields (true));

    setMode (0);
    EXPECT_EQ (0, app->getIntPreference ("clickMode", -1));
    EXPECT_EQ (3, rowFields (true).size());
    // Category is in the stored order although its value is empty, since this mode shows all three
    // rows.
    EXPECT_EQ (juce::StringArray ({ "Category", "Description", "Library" }), sidePanelOrder());

    setMode (1);
    EXPECT_EQ (1, app->getIntPreference ("clickMode", -1));
    EXPECT_EQ (2, rowFields (true).size());

    // The stored mode comes back with the next view.
    setMode (2);
    // Assigning a new view directly would build it before the old one is destroyed. Clearing it
    // first means that only the preference carries the mode over.
    view = nullptr;
    makeView();
    EXPECT_TRUE (view->getEditModeButton().getToggleState());
    EXPECT_EQ (2, list().getMode());
}

TEST_F (MetadataPanelFixture, ClickModeClicksSearchForTheValue)
{
    makeView();
    view->setRecord (metadataRecord ({ { "Description", "Door" }, { "Category", "" } }));
    // A new view is already in click mode, so going through search mode first makes the next call
    // a real change.
    setMode (0);
    setMode (1);
    list().rowClicked (row ("Description"));
    // Category is empty and hidden in this mode; a click sent to it directly still fires no
    // callback.
    list().rowClicked (row ("Category"));
    EXPECT_EQ (juce::StringArray ({ "field Description=Door" }), calls);
}

// The library keeps EntryDate and TouchedDate as absolute times; the panel shows them in the form
// of the dates it stores as text, and a click still filters by the number.
TEST_F (MetadataPanelFixture, TimeStampsReadAsDatesLikeTheStoredDatesAndClickByTheirNumber)
{
    makeView();
    auto record = metadataRecord ({ { "CreationDate", "2026-12-17 04:21:09" }, { "Description", "Door" } });
    // juce::Time counts months from 0, so 11 is December, as in the text of CreationDate.
    const auto entered = juce::Time (2026, 11, 17, 4, 21, 9);
    const QLCFDate enteredDate (entered);
    // One stamp is stored as a number and the other as text of whole seconds. Both lose their
    // fraction and must read as the same date.
    record->setDouble (std::floor (enteredDate.getAbsoluteTime()), "EntryDate");
    record->setString (juce::String ((juce::int64) std::floor (enteredDate.getAbsoluteTime())), "TouchedDate");
    view->setRecord (record);

    for (auto* field : { "EntryDate", "TouchedDate" })
    {
        auto* r = row (field);
        if (r == nullptr)
            continue;   // a field the preferences hide
        EXPECT_EQ (r->getValueText(), "2026-12-17 04:21:09") << field;
    }
    ASSERT_NE (row ("EntryDate"), nullptr);

    setMode (0);
    setMode (1);
    list().rowClicked (row ("EntryDate"));
    // The expected value comes from the record's own text for the number, so passing on the
    // displayed date would fail here.
    EXPECT_EQ (juce::StringArray ({ "field EntryDate=" + record->getString ("EntryDate") }), calls);
}

TEST_F (MetadataPanelFixture, SearchModeCommitsSearchInsideTheField)
{
    makeView();
    view->setRecord (metadataRecord ({ { "Description", "Door slam" } }));
    setMode (0);

    auto& editor = list().getInlineEditor();
    list().rowClicked (row ("Description"));
    ASSERT_TRUE (editor.isBeingEdited());
    // Search mode opens the editor empty instead of with the row's value, as the text is a query
    // and not a change.
    EXPECT_EQ ("", editor.getCurrentTextEditor()->getText());
    editor.getCurrentTextEditor()->setText ("wind door");
    // The false keeps the typed text, so closing the editor commits it; the inline editor then
    // shrinks to empty bounds.
    editor.hideEditor (false);
    EXPECT_EQ (juce::StringArray ({ "search Description=wind door" }), calls);
    EXPECT_EQ (juce::Rectangle<int>(), editor.getBounds());

    // An empty text commits nothing; nor does an editor without a field.
    calls.clear();
    list().rowClicked (row ("Description"));
    editor.getCurrentTextEditor()->setText ("");
    editor.hideEditor (false);
    // The editor finds the field to commit to in this property. With the name blank, even "text"
    // must not reach a callback.
    editor.getProperties().set ("field", "");
    editor.showEditor();
    editor.getCurrentTextEditor()->setText ("text");
    editor.hideEditor (false);
    EXPECT_TRUE (calls.isEmpty());
}

TEST_F (MetadataPanelFixture, EditModeSkipsSystemFieldsAndTabWrapsAround)
{
    makeView();
    app->displayPrefs.getOrCreateChildWithName ("sidePanelOrder", nullptr);
    view->setRecord (metadataRecord ({ { "Category", "C" }, { "Description", "D" }, { "Duration", "1.0" }, { "Library", "L" } }));
    setMode (2);
    ASSERT_EQ (juce::StringArray ({ "Category", "Description", "Duration", "Library" }), rowFields());

    auto& editor = list().getInlineEditor();
    // Duration is a system field: it has a row in edit mode, but a click on it opens no editor.
    list().rowClicked (row ("Duration"));
    EXPECT_FALSE (editor.isBeingEdited());

    // Starts an edit in one row, moves on as Tab or Shift+Tab would, and returns the field being
    // edited afterwards. The traverser's return value is ignored: what counts is the edit it
    // posts, so messages are delivered before the property is read.
    auto fieldAfter = [&] (const char* from, bool forward)
    {
        list().beginFieldEdit (row (from));
        auto traverser = editor.createKeyboardFocusTraverser();
        EXPECT_NE (nullptr, dynamic_cast<MetadataTraverser*> (traverser.get()));
        if (forward)
            traverser->getNextComponent (editor.getCurrentTextEditor());
        else
            traverser->getPreviousComponent (editor.getCurrentTextEditor());
        EXPECT_TRUE (qltest::deliverPostedMessages());
        return editor.getProperties()["field"].toString();
    };

    // The rows are Category, Description, Duration, Library. Forward from Description skips
    // Duration to reach Library, and forward from Library wraps to Category. The two backward
    // moves do the same in reverse.
    EXPECT_EQ ("Library", fieldAfter ("Description", true));
    EXPECT_EQ ("Category", fieldAfter ("Library", true));
    EXPECT_EQ ("Library", fieldAfter ("Category", false));
    EXPECT_EQ ("Description", fieldAfter ("Library", false));

    list().beginFieldEdit (row ("Library"));
    editor.getCurrentTextEditor()->setText ("New lib");
    editor.hideEditor (false);
    EXPECT_TRUE (calls.contains ("edit Library=New lib"));
}

TEST_F (MetadataPanelFixture, EditModeWithOnlySystemFieldsOpensNoEditor)
{
    makeView();
    view->setRecord (metadataRecord ({ { "Duration", "1.0" }, { "SampleRate", "48000" } }));
    setMode (2);
    // Neither row can be edited, so the search for the next editable one, which wraps around, has
    // to end without opening the editor instead of circling.
    list().getInlineEditor().getProperties().set ("index", 0);
    list().beginEditAt (1, true);
    EXPECT_TRUE (qltest::deliverPostedMessages());
    EXPECT_FALSE (list().getInlineEditor().isBeingEdited());
}

TEST_F (MetadataPanelFixture, AnEditCommitWithoutAnEditCallbackIsAnAssertionAndNothingElse)
{
    makeView (false);
    EXPECT_EQ (nullptr, view->getPopOutButton());
    view->setRecord (metadataRecord ({ { "Description", "D" } }));
    setMode (2);

    // Capturing starts before the commit, because the assertion is recognised only by its log
    // line. JUCE writes that line only in builds that log assertions, so this check depends on
    // such a build.
    qltest::LogCapture log;
    list().rowClicked (row ("Description"));
    list().getInlineEditor().getCurrentTextEditor()->setText ("changed");
    list().getInlineEditor().hideEditor (false);
    EXPECT_TRUE (log.contains ("JUCE Assertion failure"));
    EXPECT_TRUE (calls.isEmpty());
}

TEST_F (MetadataPanelFixture, TheURLButtonCompletesOnlyTheWWWForm)
{
    makeView();
    struct Case { const char* url; const char* passed; };
    const Case cases[] = { { "WWW.x", "url http://WWW.x" }, { "www.example.com/a", "url http://www.example.com/a" },
                           { "https://example.com", "url https://example.com" }, { "file:///usr/bin/xterm", "url file:///usr/bin/xterm" } };

    for (auto& c : cases)
    {
        calls.clear();
        view->setRecord (metadataRecord ({ { "URL", c.url } }));
        ASSERT_TRUE (view->getURLButton().isVisible());
        view->getURLButton().triggerClick();
        EXPECT_TRUE (qltest::deliverPostedMessages());
        EXPECT_EQ (juce::StringArray (c.passed), calls) << c.url;
    }

    view->setRecord (metadataRecord ({ { "URL", "" } }));
    EXPECT_FALSE (view->getURLButton().isVisible());
}

TEST_F (MetadataPanelFixture, ArtworkClicksNeedAHashAndModifiersExclude)
{
    makeView();
    // Without artwork there is no hash to pass on, so a click does nothing.
    view->artworkClickedWith ({});
    EXPECT_TRUE (calls.isEmpty());

    view->setArtwork (juce::Image (juce::Image::ARGB, 128, 128, true), "abc");
    view->artworkClickedWith ({});
    // Each modifier is tried alone, and any one of the three turns the click into an exclusion;
    // the plain click before them gives the first entry.
    for (auto modifier : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
        view->artworkClickedWith (juce::ModifierKeys (modifier));

    EXPECT_EQ (juce::StringArray ({ "artwork abc", "exclude abc", "exclude abc", "exclude abc" }), calls);
}

TEST_F (MetadataPanelFixture, TheListStartsBelowWhatIsShownAboveIt)
{
    makeView();
    view->setRecord (metadataRecord ({ { "Description", "D" } }));
    // The list starts at 30 without a URL, and the URL button moves it down by another 30.
    EXPECT_EQ (30, list().getY());

    view->setRecord (metadataRecord ({ { "URL", "www.x" } }));
    EXPECT_EQ (60, list().getY());

    view->setArtwork (juce::Image (juce::Image::ARGB, 128, 128, true), "abc");
    // The artwork button covers y 5 to 165 and the list starts just below it, at 166. The URL
    // button adds nothing to this.
    EXPECT_EQ (166, list().getY());
    EXPECT_EQ (juce::Rectangle<int> (5, 5, 128, 160), view->getArtworkButton().getBounds());

    view->getArtworkVisible() = 0;
    // Lays the panel out again after the flag is changed. The record still has a URL, so the list
    // returns to 60 and not to 30.
    view->resized();
    EXPECT_FALSE (view->getArtworkButton().isVisible());
    EXPECT_EQ (60, list().getY());

    ASSERT_NE (nullptr, view->getPopOutButton());
    // The button sits 98 from the right edge of the 300 wide view, at x 202.
    EXPECT_EQ (300 - 75 - 23, view->getPopOutButton()->getX());
    view->getPopOutButton()->triggerClick();
    EXPECT_TRUE (qltest::deliverPostedMessages());
    EXPECT_TRUE (calls.contains ("popout"));
}

TEST_F (MetadataPanelFixture, DraggingARowPastTheMiddleOfTheNextSwapsThemAndTheDropSaves)
{
    makeView();
    view->setRecord (metadataRecord ({ { "Alpha", "a" }, { "Beta", "b" }, { "Gamma", "c" } }));
    // Entering search mode writes the current rows to "sidePanelOrder", which the drag below then
    // rearranges.
    setMode (0);
    ASSERT_EQ (juce::StringArray ({ "Alpha", "Beta", "Gamma" }), sidePanelOrder());
    // The rows need their positions before the middle of Beta is worked out from its y and height.
    list().resized();

    auto* alpha = row ("Alpha");
    auto* beta = row ("Beta");
    juce::DragAndDropTarget::SourceDetails start ("MetadataButton", alpha, { 10, 0 });
    EXPECT_TRUE (list().isInterestedInDragSource (start));
    EXPECT_FALSE (list().isInterestedInDragSource ({ "ListboxDrag", alpha, { 10, 0 } }));
    list().itemDragEnter (start);

    // Taken once, before any swap, so both moves are measured against Beta's first position: 2
    // above its middle changes nothing, 2 below swaps the rows.
    const auto middle = beta->getY() + beta->getHeight() / 2;
    list().itemDragMove ({ "MetadataButton", alpha, { 10, middle - 2 } });
    EXPECT_EQ (juce::StringArray ({ "Alpha", "Beta", "Gamma" }), rowFields());
    EXPECT_FALSE (list().isDragMoving());

    list().itemDragMove ({ "MetadataButton", alpha, { 10, middle + 2 } });
    EXPECT_EQ (juce::StringArray ({ "Beta", "Alpha", "Gamma" }), rowFields());
    EXPECT_EQ (juce::StringArray ({ "Beta", "Alpha", "Gamma" }), sidePanelOrder());
    EXPECT_TRUE (list().isDragMoving());

    // The stored order changes during the drag, but "triggerSave" appears only with the drop, so
    // moves alone do not ask for a save.
    EXPECT_FALSE (app->displayPrefs.hasProperty ("triggerSave"));
    list().itemDropped ({ "MetadataButton", alpha, { 10, middle + 2 } });
    EXPECT_TRUE (app->displayPrefs.hasProperty ("triggerSave"));
    EXPECT_FALSE (list().isDragMoving());

    // The stored order is the next record's order.
    view->setRecord (metadataRecord ({ { "Gamma", "c" }, { "Alpha", "a" }, { "Beta", "b" } }));
    EXPECT_EQ (juce::StringArray ({ "Beta", "Alpha", "Gamma" }), rowFields());
}

TEST_F (MetadataPanelFixture, TheLyricsRowKeepsItsToggleStateInThePreferences)
{
    // Set before the row exists, which takes its first toggle state from here.
    app->setIntPreference ("lyricToggleState", 1);
    makeView();
    view->setRecord (metadataRecord ({ { "Lyrics", "la la" } }));
    auto* lyrics = dynamic_cast<QLLyricsButton*> (row ("Lyrics"));
    ASSERT_NE (nullptr, lyrics);
    EXPECT_TRUE (lyrics->getToggleState());

    lyrics->triggerClick();
    EXPECT_TRUE (qltest::deliverPostedMessages());
    EXPECT_FALSE (lyrics->getToggleState());
    EXPECT_EQ (0, app->getIntPreference ("lyricToggleState", -1));
    // Unlike other rows in click mode, the lyrics row only toggles: the click starts no search for
    // its value.
    EXPECT_TRUE (calls.isEmpty());
}

TEST_F (MetadataPanelFixture, TheFieldBubbleIsAsWideAsItsTextPlusEighteenAndOneAndAHalfFontsHigh)
{
    makeView();
    auto& bubble = list().getFieldBubble();
    // Has to match the font the bubble measures with, or the expected sizes are wrong.
    const juce::Font font (15.0f, juce::Font::bold);

    // -1 cannot be a real size, so an output that getContentSize() left alone would show up.
    int width = -1, height = -1;
    bubble.getContentSize (width, height);
    // With no text only the 18 of padding is left. The height does not depend on the text: 1.6
    // times the font height, cut to an int, so 15 gives 24.
    EXPECT_EQ (width, 18);
    EXPECT_EQ (height, (int) (font.getHeight() * 1.6f));

    bubble.setText ("Description");
    bubble.getContentSize (width, height);
    EXPECT_EQ (width, font.getStringWidth ("Description") + 18);
}

TEST_F (MetadataPanelFixture, OnlyTheListsOwnRowsAreAcceptedAsDrops)
{
    makeView();
    // A plain component that is not a row. It is accepted in the first case, so the description
    // alone decides.
    juce::Component source;
    // The description must be exactly this string: other case, a trailing space, an array holding
    // the string and a void value are refused.
    const std::pair<juce::var, bool> cases[] = {
        { "MetadataButton", true },
        { "metadatabutton", false },
        { "MetadataButton ", false },
        { "ListboxDrag", false },
        { juce::Array<juce::var> { "MetadataButton" }, false },
        { juce::var(), false },
    };

    for (const auto& [description, accepted] : cases)
        EXPECT_EQ (list().isInterestedInDragSource ({ description, &source, {} }), accepted)
            << juce::JSON::toString (description, true);
}

TEST_F (MetadataPanelFixture, ADeferredEditOpensTheRowAtItsIndexWhenItRunsAndNothingOutsideTheRows)
{
    makeView();
    view->setRecord (metadataRecord ({ { "Category", "C" }, { "Description", "D" }, { "Library", "L" } }));
    setMode (2);
    auto& editor = list().getInlineEditor();

    // Three rows make 0 to 2 valid; these are one below, the first past the end and one far
    // beyond.
    for (int outside : { -1, 3, 99 })
    {
        list().postFieldEdit (outside);
        EXPECT_TRUE (qltest::deliverPostedMessages());
        EXPECT_FALSE (editor.isBeingEdited()) << outside;
    }

    // The index is read when the edit runs: rows rebuilt for a shorter record in between leave
    // the posted index outside them.
    list().postFieldEdit (2);
    view->setRecord (metadataRecord ({ { "Category", "C" } }));
    EXPECT_TRUE (qltest::deliverPostedMessages());
    EXPECT_FALSE (editor.isBeingEdited());

    view->setRecord (metadataRecord ({ { "Category", "C" }, { "Description", "D" }, { "Library", "L" } }));
    list().postFieldEdit (1);
    // Posting alone opens nothing; the editor appears only once the message is delivered, at index
    // 1, which is Description.
    EXPECT_FALSE (editor.isBeingEdited());
    EXPECT_TRUE (qltest::deliverPostedMessages());
    EXPECT_TRUE (editor.isBeingEdited());
    EXPECT_EQ (editor.getProperties()["field"].toString(), "Description");
    // The true discards the text, so the open edit ends without a commit before the view is
    // destroyed.
    editor.hideEditor (true);
}
