/*
 * Checks that a changed preference, colour, table column or value reaches the controls and stored
 * settings that depend on it. The tests write to the application's property trees or to the table
 * header and then read the control, the setting or the fixture's record. Property tree listeners
 * run during the write, so most results can be read at once, whereas header changes need
 * deliverPostedMessages() and the DAW and mid-side values need settle() first. The customisation
 * tests load a Lua configuration before make() and clear it at the end, because the script state
 * and the alternating-row flag are shared by the whole process.
 */
#include "ContentWiringTestSupport.h"

#include "app/preferences/CantarMode.h"
#include "app/preferences/FlacInterop.h"
#include "scripting/host/QLLuaConfig.h"
#include "scripting/mainstate/QLLua.h"
#include "search/browser/OrmondTabbedComponent.h"
#include "spotting/connectors/QLDAWSpot.h"
#include "waveform/area/QLOverviewArea.h"

namespace
{
using ListenersFixture = qltest::WiringFixture;

/** A spotter that can spot, registered for one test under a name no real DAW has. */
struct SpottingDAW : public QLDAWSpot
{
    // This answer is what getDawCanSpot() has to report once the preference names this spotter.
    bool canSpot() override  { return true; }
};
}

TEST_F (ListenersFixture, RowHeightFollowsThePreferenceUntilASpectrogramColumnForces46)
{
    auto& view = make();
    auto* table = view.getResultsTable();
    auto& header = table->getHeader();

    app().v5Prefs.setProperty ("tableRowHeight", 30, nullptr);
    // Read without delivering messages: the height has to be applied inside the property write.
    EXPECT_EQ (table->getRowHeight(), 30);
    // The same height is copied to the "mini" child of the preferences, so the two have to stay in
    // step.
    EXPECT_EQ ((int) app().v5Prefs.getChildWithName ("mini")["height"], 30);

    header.addColumn ("Description", 1, 120);
    header.addColumn ("Spectrogram", QLListboxModel::spectrogramColumn, 172);
    ASSERT_TRUE (qltest::deliverPostedMessages());   // the header tells its listeners asynchronously
    // The preference still says 30, but the spectrogram column raises the rows to 46.
    EXPECT_EQ (table->getRowHeight(), 46);
    // The stored fields are the names of the visible columns in header order, which is why hiding
    // one below shortens the list.
    EXPECT_EQ (app().getStringArrayPreference ("displayFields", {}), qltest::strings ({ "Description", "Spectrogram" }));

    // Hiding the column keeps the height; the stored fields follow the header.
    header.setColumnVisible (QLListboxModel::spectrogramColumn, false);
    ASSERT_TRUE (qltest::deliverPostedMessages());   // the header tells its listeners asynchronously
    EXPECT_EQ (table->getRowHeight(), 46);
    EXPECT_EQ (app().getStringArrayPreference ("displayFields", {}), juce::StringArray ("Description"));
}

TEST_F (ListenersFixture, SortChangesAndWaveformWidthsReachTheControllerAndMiniPrefs)
{
    auto& view = make();
    auto& header = view.getResultsTable()->getHeader();
    header.addColumn ("Description", 1, 120);
    header.addColumn ("Waveform", QLListboxModel::waveformColumn, 200);
    ASSERT_TRUE (qltest::deliverPostedMessages());   // the header tells its listeners asynchronously

    // The header merges changes that arrive before its notice goes out. Three sort changes in a
    // row would reach the listeners as one, so messages are delivered after each.
    header.setSortColumnId (1, false);
    ASSERT_TRUE (qltest::deliverPostedMessages());   // the header tells its listeners asynchronously
    header.setSortColumnId (1, true);
    ASSERT_TRUE (qltest::deliverPostedMessages());   // the header tells its listeners asynchronously
    // Column id 0 stands for no column in JUCE, so this clears the sorting.
    header.setSortColumnId (0, true);
    ASSERT_TRUE (qltest::deliverPostedMessages());   // the header tells its listeners asynchronously
    // The number is the direction: 0 for backwards, 1 for forwards. Clearing the sort gives an
    // empty name and 0, even though the call passed true. The list is compared whole, so adding
    // the columns must not have recorded a sort.
    const std::vector<std::pair<juce::String, int>> expected { { "Description", 0 }, { "Description", 1 }, { "", 0 } };
    EXPECT_EQ (wiring.sorts, expected);

    // Differs from the 200 the column was added with, so the stored width can only come from this
    // resize.
    header.setColumnWidth (QLListboxModel::waveformColumn, 260);
    ASSERT_TRUE (qltest::deliverPostedMessages());   // the header tells its listeners asynchronously
    EXPECT_EQ ((int) app().v5Prefs.getChildWithName ("mini")["width"], 260);
}

TEST_F (ListenersFixture, ColoursReachTheControlsAndTheMetadataTabOnlyWhileDocked)
{
    auto& view = make();
    const auto colour = juce::Colour (0xff123456);
    // Colours are stored as text, hence toString() here and a comparison with the parsed colour
    // below.
    app().colours.setProperty ("controlTextColor", colour.toString(), nullptr);

    // One label is enough to reach the look-and-feel, where the colours of toggles, sliders and
    // editors are set as well.
    auto& look = view.getRecordLabel()->getLookAndFeel();
    EXPECT_EQ (look.findColour (juce::Label::textColourId), colour);
    EXPECT_EQ (look.findColour (juce::ToggleButton::textColourId), colour);
    EXPECT_EQ (look.findColour (juce::Slider::trackColourId), colour);
    // Highlighted text does not take the colour itself but one that contrasts with it, so it stays
    // readable against it.
    EXPECT_EQ (look.findColour (juce::TextEditor::highlightedTextColourId), colour.contrasting (0.5f));

    auto* tabs = view.getBrowserTabs();
    ASSERT_NE (tabs, nullptr);
    // The checks below address the metadata tab by position, which holds only while it is the
    // first one.
    ASSERT_EQ (tabs->getTabNames()[0], "Metadata");
    const auto docked = juce::Colour (0xff224466), poppedOut = juce::Colour (0xff663311);
    app().colours.setProperty ("mdPanelBGColor", docked.toString(), nullptr);
    EXPECT_EQ (tabs->getTabBackgroundColour (0), docked);

    // Once metadata has left, index 0 belongs to another tab. A listener that went by position
    // alone would now paint the wrong one.
    view.popOutMetadata();
    ASSERT_FALSE (tabs->getTabNames().contains ("Metadata"));
    juce::Array<juce::Colour> before;
    for (int i = 0; i < tabs->getNumTabs(); ++i)
        before.add (tabs->getTabBackgroundColour (i));
    // A colour different from the docked one, otherwise a wrong write to a tab could go unnoticed.
    app().colours.setProperty ("mdPanelBGColor", poppedOut.toString(), nullptr);
    for (int i = 0; i < tabs->getNumTabs(); ++i)
        EXPECT_EQ (tabs->getTabBackgroundColour (i), before[i]) << i;

    app().colours.setProperty ("mdPanelTextColor", colour.toString(), nullptr);
    // The panel's text colour goes to the default look-and-feel, so it arrives even while the
    // panel is popped out.
    EXPECT_EQ (juce::LookAndFeel::getDefaultLookAndFeel().findColour (0x2000002), colour);
}

TEST_F (ListenersFixture, TheDAWTheMidSideSwitchAndTheProgramWideFlagsFollowTheirValues)
{
    // The factory has to be registered before the preference names it; an unregistered name, as
    // tried below, leaves the view unable to spot.
    QLDAWSpot::registerSpotter ("Listener Test DAW", [] { return new SpottingDAW(); });
    auto& view = make();

    app().valuePrefs.setProperty ("daw", "Listener Test DAW", nullptr);
    settle();
    EXPECT_TRUE (view.getDawCanSpot());
    app().valuePrefs.setProperty ("daw", "No Such DAW", nullptr);
    settle();
    EXPECT_FALSE (view.getDawCanSpot());
    // The registry is reached through a static call and outlives this test, so the entry is
    // overwritten with an empty factory.
    QLDAWSpot::registerSpotter ("Listener Test DAW", {});

    auto* area = view.getOverviewArea();
    ASSERT_NE (area, nullptr);
    // Discards what building the view may have recorded, leaving just the two switches below to
    // compare.
    wiringPlayer.decodes.clear();
    // A juce::Value tells its listeners later and merges quick changes. Without the settle()
    // between the two writes, the false could be lost and the record would not read 0, 1.
    area->getSecondaryValue() = false;
    settle();
    area->getSecondaryValue() = true;
    settle();
    EXPECT_EQ (wiringPlayer.decodes, (std::vector<int> { 0, 1 }));
    EXPECT_TRUE ((bool) app().valuePrefs["decodeMS"]);

    // The results font takes the family and the size; a family the system lacks still draws.
    app().v5Prefs.setProperty ("tableFont", "DejaVu Serif", nullptr);
    ASSERT_NE (model, nullptr);
    // The family has to be installed where the test runs, or the fallback checked further down
    // would answer here too.
    EXPECT_EQ (model->getFont().getTypefaceName(), "DejaVu Serif");
    app().v5Prefs.setProperty ("tableFont", "No Such Family", nullptr);
    app().v5Prefs.setProperty ("tableFontSize", 20, nullptr);
    ASSERT_NE (model, nullptr);
    EXPECT_FLOAT_EQ (model->getFont().getHeight(), 20.0f);
    EXPECT_FLOAT_EQ (QLListboxModel::resultsFontSize(), 20.0f);
    // The unknown family is replaced by the default sans serif, while the size of 20 is still
    // honoured.
    EXPECT_EQ (model->getFont().getTypefaceName(), juce::Font::getDefaultSansSerifFontName());

    // Both flags are program-wide atomics. Ending the loop on false leaves them off for the tests
    // that follow.
    for (const bool on : { true, false })
    {
        app().v5Prefs.setProperty ("cantarMode", on, nullptr);
        app().v5Prefs.setProperty ("flacInterop", on, nullptr);
        EXPECT_EQ (cantarMode.load(), on);
        EXPECT_EQ (flacInterop.load(), on);
    }
}

TEST_F (ListenersFixture, AFontThatTheConfigurationOverridesLeavesTheResultsFontAlone)
{
    // A configuration that chooses its own typeface, read as start-up reads it.
    auto* L = QLLua::getInstance()->getLuaState();
    const auto resources = application.program.getChildFile ("Resources");
    resources.createDirectory();
    // Registered with the folder and a closing slash before any configuration is read.
    registerQlSystem (L, resources.getFullPathName() + "/");
    resources.getChildFile ("quillon.lua").replaceWithText ("qlcustom = {}\nfunction qlcustom:getWindowsFontName() return 'DejaVu Sans' end\n");
    // Lua keeps loaded modules in package.loaded and would hand back an earlier quillon. Clearing
    // the entry and putting this folder first in package.path makes the file above the one that is
    // read. A result of 0 means the script ran.
    ASSERT_EQ (QLLua::getInstance()->runString (("package.path = '" + resources.getFullPathName()
                                                 + "/?.lua;' .. package.path; qlcustom = nil; package.loaded.quillon = nil").toRawUTF8()), 0);
    QLCustomization::Ptr custom = QLCustomization::getInstance();
    // Read before make(), so the view is built with the customisation already in force.
    ASSERT_TRUE (custom->readConfiguration());

    make();
    ASSERT_NE (model, nullptr);
    const auto before = model->getFont();
    // A family other than the one the script returns, so a font taken from the preference would
    // show as a difference.
    app().v5Prefs.setProperty ("tableFont", "DejaVu Serif", nullptr);
    EXPECT_EQ (model->getFont(), before);

    // The Lua state is a singleton; globals left in it would customise the views of later tests.
    ASSERT_EQ (QLLua::getInstance()->runString ("qlcustom = nil; package.loaded.quillon = nil; qlsystem = nil"), 0);
}

// The script's choice of alternating rows has to win over the altRowColors preference, both when
// the view is built and when the preference changes later. The proof is taken from drawn pixels
// and not from the flag alone.
TEST_F (ListenersFixture, TheCustomisationsScriptValuesAlternateTheRowsAndBoldTheResults)
{
    auto* L = QLLua::getInstance()->getLuaState();
    const auto resources = application.program.getChildFile ("Resources");
    resources.createDirectory();
    registerQlSystem (L, resources.getFullPathName() + "/");
    // The two switches are plain fields of the table, whereas the alternate colour comes from a
    // function that returns a table of colours by name.
    resources.getChildFile ("quillon.lua").replaceWithText ("qlcustom = { alternatingRowColours = true, boldFont = true }\n"
                                                            "function qlcustom:getCustomColours()\n"
                                                            "  return { ResultsBackgroundAltColour = 'ff2050a0' } end\n");
    ASSERT_EQ (QLLua::getInstance()->runString (("package.path = '" + resources.getFullPathName()
                                                 + "/?.lua;' .. package.path; qlcustom = nil; package.loaded.quillon = nil").toRawUTF8()), 0);
    QLCustomization::Ptr custom = QLCustomization::getInstance();
    ASSERT_TRUE (custom->readConfiguration());
    app().colours.setProperty ("tableBGColor", "ff101010", nullptr);
    // With the preference off, alternating rows can come only from the script.
    app().v5Prefs.setProperty ("altRowColors", false, nullptr);

    auto& view = make();
    ASSERT_NE (model, nullptr);
    EXPECT_TRUE (model->getFont().isBold());
    listFiles ({ "", "", "", "", "", "" });
    auto* table = view.getResultsTable();
    // Room for the header, six full rows and 20 spare pixels, so that no sampled row is cut off.
    table->setSize (400, 25 + 6 * table->getRowHeight() + 20);

    // The middle of each row as the table draws it: rows 0, 2, 4 in the alternate colour.
    auto rowColours = [&] (const char* shotName)
    {
        // Each row is sampled halfway across and halfway down. With a header of 25 and rows of 20
        // pixels, row 2 would be read at y = 25 + 40 + 10 = 75.
        const auto shot = table->createComponentSnapshot (table->getLocalBounds());
        std::vector<juce::uint32> colours;
        for (int row = 0; row < 6; ++row)
            colours.push_back (shot.getPixelAt (200, table->getHeaderHeight() + row * table->getRowHeight()
                                                         + table->getRowHeight() / 2).getARGB());
        // Kept in the throwaway home (QL_TEST_KEEP_HOME=1 keeps it) to be looked at.
        juce::FileOutputStream png (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                        .getChildFile (shotName));
        // A FileOutputStream opens an existing file at its end, so an earlier picture has to be
        // rewound and cut off before writing.
        png.setPosition (0);
        png.truncate();
        juce::PNGImageFormat().writeImageToStream (shot, png);
        return colours;
    };
    const juce::uint32 alt = 0xff2050a0, plain = table->findColour (juce::ListBox::backgroundColourId).getARGB();
    // If both colours were equal, the pattern check would prove nothing.
    ASSERT_NE (alt, plain);
    EXPECT_EQ (rowColours ("results-rows-alternating.png"), (std::vector<juce::uint32> { alt, plain, alt, plain, alt, plain }));

    // A colour scheme chosen afterwards ("Reset to V5 Look" stores altRowColors off) leaves the
    // customisation's rows as they are.
    app().v5Prefs.setProperty ("altRowColors", true, nullptr);
    // The preference was off already, and a ValueTree reports only real changes. Switching it on
    // and off again makes sure the listener runs for both values.
    app().v5Prefs.setProperty ("altRowColors", false, nullptr);
    EXPECT_EQ (rowColours ("results-rows-kept.png"), (std::vector<juce::uint32> { alt, plain, alt, plain, alt, plain }));

    // The flag is static and would otherwise colour the rows of later tests.
    QLListboxModel::setAlternatingRowColours (false);
    ASSERT_EQ (QLLua::getInstance()->runString ("qlcustom = nil; package.loaded.quillon = nil; qlsystem = nil"), 0);
}

TEST_F (ListenersFixture, WithoutTheCustomisationsChoiceTheLightThemeKeepsEveryRowOnTheTableBackground)
{
    // "Reset to Light Theme": white table, black text, altRowColors stored on; the customisation
    // says nothing about the rows and defines no alternate colour.
    QLListboxModel::setAlternatingRowColours (false);
    // The scheme is stored before make(), so this covers a view built with it; changes to a live
    // view come at the end.
    app().colours.setProperty ("tableBGColor", "ffffffff", nullptr);
    app().colours.setProperty ("tableFontColor", "ff000000", nullptr);
    app().v5Prefs.setProperty ("altRowColors", true, nullptr);

    auto& view = make();
    // The preference is on, yet the flag stays off: the preference does not set it.
    EXPECT_FALSE (QLListboxModel::getAlternatingRowColours());
    listFiles ({ "", "", "", "" });
    auto* table = view.getResultsTable();
    table->setSize (400, 25 + 4 * table->getRowHeight() + 20);
    const auto shot = table->createComponentSnapshot (table->getLocalBounds());
    const auto plain = table->findColour (juce::ListBox::backgroundColourId).getARGB();
    // Four neighbouring rows cover even and odd positions, so an alternate colour on either would
    // be caught.
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ (shot.getPixelAt (200, table->getHeaderHeight() + row * table->getRowHeight() + table->getRowHeight() / 2)
                       .getARGB(), plain) << row;

    // Choosing another scheme later changes nothing either.
    app().v5Prefs.setProperty ("altRowColors", false, nullptr);
    app().v5Prefs.setProperty ("altRowColors", true, nullptr);
    EXPECT_FALSE (QLListboxModel::getAlternatingRowColours());
}
