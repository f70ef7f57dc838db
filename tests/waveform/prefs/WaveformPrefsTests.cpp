/*
 * Drives a QLWaveformPrefs page through its own controls and compares the result with the shared
 * "ovPrefs" tree, in both directions. The fixture seeds the two zoom values before a page is
 * constructed, because the page picks its combo box choices from them, and puts the properties
 * back when it goes. It is declared before the page in each test, so that it is destroyed after
 * it. Toggles write at once, whereas a choice made while the page is being built reaches the tree
 * only when the message loop runs.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "waveform/prefs/QLWaveformPrefs.h"
#include "widgets/buttons/QLHelpButton.h"

namespace
{
    /** The "ovPrefs" tree with the given zoom values, put back as it was afterwards. */
    struct WaveformPrefsFixture
    {
        WaveformPrefsFixture (const juce::var& zoomLevel, const juce::var& maxDuration)
        {
            // A deep copy: a second handle on the same tree would change along with the writes
            // below and leave nothing to restore.
            saved = ovPrefs.createCopy();
            ovPrefs.setProperty ("zoomLevel", zoomLevel, nullptr);
            ovPrefs.setProperty ("maxDurationToView", maxDuration, nullptr);
        }
        ~WaveformPrefsFixture()
        {
            // The properties are exchanged on the shared node itself, so other holders of it stay
            // attached to the same tree. Child nodes are not restored.
            ovPrefs.removeAllProperties (nullptr);
            ovPrefs.copyPropertiesFrom (saved, nullptr);
        }

        QLApplication::Ptr app { QLApplication::getInstance() };
        juce::ValueTree ovPrefs { app->extraPrefs.getOrCreateChildWithName ("ovPrefs", nullptr) };
        juce::ValueTree saved;
    };

    juce::StringArray comboTexts (juce::ComboBox& box)
    {
        // Each entry pairs the item's ID with its label, so "3 2 seconds" is ID 3 labelled "2
        // seconds"; a changed ID fails as well as a changed text.
        juce::StringArray texts;
        for (int i = 0; i < box.getNumItems(); ++i)
            texts.add (juce::String (box.getItemId (i)) + " " + box.getItemText (i));
        return texts;
    }

    /** A command manager that knows "Zoom to Duration" with its default key "/". */
    struct ZoomCommandTarget : juce::ApplicationCommandTarget
    {
        juce::ApplicationCommandTarget* getNextCommandTarget() override  { return nullptr; }
        void getAllCommands (juce::Array<juce::CommandID>& ids) override  { ids.add (QLWaveformPrefs::zoomToDurationCommand); }
        void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo& info) override
        {
            info.setInfo ("Zoom to Duration", "", "View", 0);
            // Registering the target makes this the command's key in the manager's key mappings.
            info.addDefaultKeypress ('/', juce::ModifierKeys());
        }
        bool perform (const InvocationInfo&) override  { return true; }
    };
}

TEST (WaveformPrefs, TheComboBoxesOfferTheirChoicesAndWriteTheChosenValue)
{
    WaveformPrefsFixture f (10.0, -1.0);
    QLWaveformPrefs page;
    EXPECT_EQ (comboTexts (page.getZoomCombo()),
               juce::StringArray ({ "1 0.5 seconds", "2 1 seconds", "3 2 seconds", "4 5 seconds", "5 10 seconds", "6 30 seconds" }));
    EXPECT_EQ (comboTexts (page.getMaxDurationCombo()),
               juce::StringArray ({ "1 No Limit", "2 30 Seconds", "3 1 minute", "4 2 minutes", "5 5 minutes", "6 10 minutes" }));
    EXPECT_EQ (page.getZoomCombo().getText(), "10 seconds");
    EXPECT_EQ (page.getMaxDurationCombo().getText(), "No Limit");

    // Delivers what the construction posted, so that a late report cannot overwrite the choices
    // made below.
    ASSERT_TRUE (qltest::deliverPostedMessages());
    page.getZoomCombo().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ ((double) f.ovPrefs.getProperty ("zoomLevel"), 2.0);
    page.getMaxDurationCombo().setSelectedId (5, juce::sendNotificationSync);
    // The tree holds seconds: ID 5 is "5 minutes", so 5 x 60 = 300.
    EXPECT_DOUBLE_EQ ((double) f.ovPrefs.getProperty ("maxDurationToView"), 300.0);
}

TEST (WaveformPrefs, StoredValuesThatMatchNoChoiceAreReplacedOnceTheBoxesReport)
{
    // Neither 3 nor 45 is on offer. The zoom falls back to its first choice, the duration to 30
    // seconds and not to "No Limit".
    WaveformPrefsFixture f (3.0, 45.0);
    QLWaveformPrefs page;
    EXPECT_EQ (page.getZoomCombo().getText(), "0.5 seconds");
    EXPECT_EQ (page.getMaxDurationCombo().getText(), "30 Seconds");
    EXPECT_DOUBLE_EQ ((double) f.ovPrefs.getProperty ("zoomLevel"), 3.0);   // not yet: the report is asynchronous

    qltest::waitUntil ([&] { return (double) f.ovPrefs.getProperty ("maxDurationToView") == 30.0; });
    EXPECT_DOUBLE_EQ ((double) f.ovPrefs.getProperty ("zoomLevel"), 0.5);
    EXPECT_DOUBLE_EQ ((double) f.ovPrefs.getProperty ("maxDurationToView"), 30.0);
}

TEST (WaveformPrefs, TogglesWriteTheirPreferencesAtOnceAndFollowThem)
{
    WaveformPrefsFixture f (5.0, -1.0);
    f.ovPrefs.setProperty ("viewTimeline", true, nullptr);
    QLWaveformPrefs page;

    struct Case { const char* text; const char* key; };
    const Case cases[] = {
        { "VIEW TIMELINE", "viewTimeline" }, { "VIEW ARTWORK", "viewArtwork" },
        { "VIEW AUTODETECTED REGIONS", "viewIdentMarkers" }, { "VIEW TRACK LABELS", "viewTrackLabels" },
        { "VIEW WAVE MARKERS", "viewMarkers" }, { "VIEW DRAG TRANSFER BAR", "waveformDrag" },
        { "VIEW EXTRA WAVEFORM CONTROLS", "viewExtraControls" },
    };
    for (const auto& c : cases)
    {
        auto* toggle = page.findToggle (c.text);
        ASSERT_NE (toggle, nullptr) << c.text;
        EXPECT_EQ (toggle->findColour (juce::ToggleButton::textColourId), juce::Colour (0xffd3d3d3));
        // A property that was missing reads as false too, so it is the change back to true that
        // proves the write.
        toggle->setToggleState (false, juce::sendNotificationSync);
        EXPECT_FALSE ((bool) f.ovPrefs.getProperty (c.key)) << c.key;
        toggle->setToggleState (true, juce::sendNotificationSync);
        EXPECT_TRUE ((bool) f.ovPrefs.getProperty (c.key)) << c.key;
    }

    // The loop left the toggle on, so this is a real change, and it must show without the message
    // loop running.
    f.ovPrefs.setProperty ("viewTimeline", false, nullptr);
    EXPECT_FALSE (page.findToggle ("VIEW TIMELINE")->getToggleState());
}

TEST (WaveformPrefs, TheZoomHelpNamesTheShortcutAndThePageIsItsLayoutPlus70)
{
    WaveformPrefsFixture f (5.0, -1.0);
    {
        QLWaveformPrefs page;
        EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (0, 0, 990, 305 + 70));   // as the window's tabs show it
        EXPECT_TRUE (page.getZoomHelp().getText().endsWith ("within the waveform.\r"));
        EXPECT_FALSE (page.getZoomHelp().getText().contains ("shortcut key"));
    }

    juce::ApplicationCommandManager commands;
    ZoomCommandTarget target;
    commands.registerAllCommandsForTarget (&target);
    QLWaveformPrefs page (&commands);
    EXPECT_TRUE (page.getZoomHelp().getText().endsWith ("\rThe current shortcut key is:/"));
    EXPECT_EQ (page.getZoomHelp().getName(), "zoomHelp");

    // The left column is the taller: 15 + 7 x 25 + 100 + 15 = 305 of layout below the root's
    // top margin of 40, then 70 more.
    page.setSize (900, 100);
    // The height of 100 asked for does not last: the page sets its own.
    EXPECT_EQ (page.getHeight(), 305 + 70);
    // 40 of top margin plus 15 of padding gives y = 55; the next toggle is one row of 25 lower, at
    // 80.
    EXPECT_EQ (page.findToggle ("VIEW TIMELINE")->getPosition(), juce::Point<int> (15, 55));
    EXPECT_EQ (page.findToggle ("VIEW ARTWORK")->getY(), 80);
    EXPECT_EQ (page.getHelpButton().getPosition(), juce::Point<int> (5, 5));
}
