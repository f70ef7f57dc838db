/*
 * Exercises the strip of channel buttons, region controls, recall buttons and export button that
 * goes with an overview. File records built by stripFile enter through setCurrentFile, and their
 * metadata decides the channel names, the stored matrix and the mid/side state; what the strip
 * signals back is collected as short strings. Tests that may raise alerts, choosers or drags put
 * recorders in their place first. Placing the strip in an area and replacing the exporter work
 * through global factories, which that test sets back to null when it is done.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "foundation/audio/QLMonitorMatrixSettings.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/dragdrop/QLExternalDragPresenter.h"
#include "search/overview/QLAdditionalOverview.h"
#include "transfer/derived/QLRegionExporter.h"
#include "waveform/area/QLOverviewArea.h"
#include "waveform/container/QLOverviewContainer.h"

#include <boost/make_shared.hpp>

#include <cstdlib>

namespace
{
    // The path need not exist. An empty layout leaves its key out of the dictionary instead of
    // storing an empty string, so the strip falls back to its next source of names.
    playerAttributes stripFile (const juce::String& path, int channels, const juce::String& layout = {},
                                const juce::String& ixml = {})
    {
        playerAttributes record;
        record.sourceType = 6;
        record.sourcePath = path;
        record.metadata = boost::make_shared<QLCFDictionary>();
        record.metadata->setInt (channels, "Channels");
        if (layout.isNotEmpty())
            record.metadata->setString (layout, "ChannelLayout");
        if (ixml.isNotEmpty())
            record.metadata->setString (ixml, "ixmlTrackLayout");
        return record;
    }

    /** A 700 x 30 strip recording its channel toggles. */
    struct StripFixture
    {
        // The members already exist when this body runs, so the colours reach the strip as changes
        // to a tree that it was given empty.
        StripFixture()
        {
            colours.setProperty ("identColor", "ff9e938b", nullptr);
            colours.setProperty ("waveColor", "ff00ff00", nullptr);
            strip.setSize (700, 30);
            strip.channelToggled.connect ([this] (int c, bool on, bool byUser, bool exclusive)
            {
                // A plain click on channel 2 reads "2 on user exclusive"; a channel switched on by
                // a stored matrix reads "2 on", without "user".
                toggles.add (juce::String (c) + (on ? " on" : " off") + (byUser ? " user" : "") + (exclusive ? " exclusive" : ""));
            });
            strip.monitorMatrixFound.connect ([this] { ++matrices; });
        }

        juce::StringArray buttonTexts()
        {
            juce::StringArray texts;
            for (auto* b : strip.getPicker().getLegButtons())
                texts.add (b->getButtonText());
            return texts;
        }

        juce::ValueTree prefs { "extraPrefs" };
        // A child of prefs, and declared before the strip, whose initialiser takes it together
        // with the colours.
        juce::ValueTree settings { prefs.getOrCreateChildWithName ("ovPrefs", nullptr) };
        juce::ValueTree colours { "colours" };
        QLAdditionalOverview strip { settings, colours };
        juce::StringArray toggles;
        int matrices = 0;
    };
}

TEST (AdditionalOverviewPicker, ChannelsAreNamedFromTheTrackLayoutThenTheChannelLayoutThenByNumber)
{
    StripFixture f;
    auto& picker = f.strip.getPicker();

    f.strip.setCurrentFile (stripFile ("/a.wav", 4, "L/R/C"));
    // Three names for four channels: the last one falls back to its number, counted from 1.
    EXPECT_EQ (f.buttonTexts(), juce::StringArray ({ "L", "R", "C", "Track 4" }));
    f.strip.setCurrentFile (stripFile ("/b.wav", 3, "L/R/C", "Dialog,Music"));
    // The track layout wins for the first two channels, and the third, which it doesn't cover,
    // takes C from the channel layout.
    EXPECT_EQ (f.buttonTexts(), juce::StringArray ({ "Dialog", "Music", "C" }));

    // Six channels still get the large bold font; the seventh brings the height down from 13 to
    // 10.
    f.strip.setCurrentFile (stripFile ("/six.wav", 6));
    EXPECT_FLOAT_EQ (picker.getLegButtons()[0]->getFont().getHeight(), 13.0f);
    EXPECT_TRUE (picker.getLegButtons()[0]->getFont().isBold());
    f.strip.setCurrentFile (stripFile ("/seven.wav", 7));
    EXPECT_FLOAT_EQ (picker.getLegButtons()[0]->getFont().getHeight(), 10.0f);

    // The pager right of the expand and lock buttons; the buttons in a row 8 apart.
    EXPECT_EQ (picker.getPager().getName(), "picker_pager");
    EXPECT_EQ (picker.getPager().getBounds(), juce::Rectangle<int> (48, 0, picker.getWidth() - 48, picker.getHeight()));
    auto* first = picker.getLegButtons()[0];
    auto* second = picker.getLegButtons()[1];
    // The width is the text's glyph box plus 15, cut to a whole number.
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (0, 3, (int) (first->getGlyphBox().getWidth() + 15.0f), 20));
    // The gap follows the real width: a first button 40 wide would put the second at 48.
    EXPECT_EQ (second->getX(), first->getWidth() + 8);
    EXPECT_EQ (picker.getExpandButton()->getBounds(), juce::Rectangle<int> (0, 5, 20, 20));

    // No "Channels": an empty picker.
    auto none = stripFile ("/none.wav", 0);
    // Removes the key itself, which is a different case from a count of 0.
    none.metadata->removeValue ("Channels");
    f.strip.setCurrentFile (none);
    EXPECT_TRUE (picker.getLegButtons().isEmpty());

    // Runs just when the variable is set: it writes a picture to look at and checks nothing.
    if (const char* dir = std::getenv ("QL_SNAPSHOT_DIR"))
    {
        f.strip.setCurrentFile (stripFile ("/ms.wav", 4, "L/R/C"));
        picker.clickLeg (1, {});
        juce::FileOutputStream png (juce::File (dir).getChildFile ("strip.png"));
        // JUCE opens an existing file for appending, so without the rewind and the truncation a
        // second run would put its picture behind the old one.
        png.setPosition (0);
        png.truncate();
        juce::Image shot (juce::Image::ARGB, 700, 30, true);
        juce::Graphics g (shot);
        // The image starts out transparent, so the strip needs a background to be readable.
        g.fillAll (juce::Colour (0xff303030));
        f.strip.paintEntireComponent (g, true);
        juce::PNGImageFormat().writeImageToStream (shot, png);
    }
}

TEST (AdditionalOverviewPicker, ClicksChooseAloneAddWithCtrlAndFillWithShift)
{
    StripFixture f;
    auto& picker = f.strip.getPicker();
    f.strip.setCurrentFile (stripFile ("/ten.wav", 10));

    picker.clickLeg (2, {});
    // Ctrl adds to the choice, so the toggle isn't exclusive and channel 2 stays on.
    picker.clickLeg (8, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (f.toggles, juce::StringArray ({ "2 on user exclusive", "8 on user" }));
    f.toggles.clear();

    // Fills from the clicked channel 5 up to channel 8, the last one clicked. Channel 8 is already
    // on and is not reported again, and channel 2, outside the range, stays chosen.
    picker.clickLeg (5, juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (f.toggles, juce::StringArray ({ "5 on user", "6 on user", "7 on user" }));
    juce::BigInteger expected;
    for (int c : { 2, 5, 6, 7, 8 })
        expected.setBit (c);
    EXPECT_EQ (picker.getSelectedLegs(), expected);

    // A plain click chooses one channel alone.
    f.toggles.clear();
    picker.clickLeg (0, {});
    // One exclusive toggle stands for the whole change; the five channels that go off send no
    // "off" of their own.
    EXPECT_EQ (f.toggles, juce::StringArray ({ "0 on user exclusive" }));
    EXPECT_FALSE (picker.findLegButton (5)->getToggleState());

    // The same file again keeps the choice.
    f.strip.setCurrentFile (stripFile ("/ten.wav", 10));
    EXPECT_TRUE (picker.findLegButton (0)->getToggleState());
    EXPECT_EQ (picker.getSelectedLegs().countNumberOfSetBits(), 1);

    // With the lock on, a new file with channels of the same names starts with them chosen.
    picker.clickLeg (3, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    picker.setRememberSelection (true);
    f.toggles.clear();
    f.strip.setCurrentFile (stripFile ("/other.wav", 5));
    // The channels are matched by name: "Track 1" and "Track 4" exist in the five-channel file as
    // well. They are reported as user toggles, but not as exclusive, since that would drop the
    // first when the second comes.
    EXPECT_EQ (f.toggles, juce::StringArray ({ "0 on user", "3 on user" }));
    f.strip.setCurrentFile (stripFile ("/third.wav", 2, "L/R"));
    // The lock is still on, but L and R match none of the remembered names, so nothing is chosen.
    EXPECT_TRUE (picker.getSelectedLegs().isZero());
}

TEST (AdditionalOverviewPicker, AStoredMatrixChoosesItsAudibleLegs)
{
    StripFixture f;
    QLMonitorMatrixSettings matrix;
    matrix.clear();
    matrix.setRoute (0, 0);
    matrix.setRoute (2, 1);
    matrix.setRoute (3, 3);
    // Leg 3 has a route but is muted, so it must not be chosen.
    matrix.legs[3].muted = true;
    matrix.setRoute (6, 0);   // no channel button for leg 6 in a four-channel file

    auto file = stripFile ("/matrix.wav", 4);
    file.metadata->setString (matrix.toXmlText(), "_monitormatrix");
    f.strip.setCurrentFile (file);
    EXPECT_EQ (f.matrices, 1);
    // Of the routed legs 0, 2, 3 and 6, the muted one and the one without a button drop out. The
    // missing "user" tells listeners that the choice came from the file.
    EXPECT_EQ (f.toggles, juce::StringArray ({ "0 on", "2 on" }));

    // A default or unreadable matrix is announced and chooses nothing.
    QLMonitorMatrixSettings identity;
    identity.reset();
    for (const auto& text : { identity.toXmlText(), juce::String ("not xml") })
    {
        f.toggles.clear();
        // The running count gives each record its own path, /other1.wav and then /other2.wav; with
        // a repeated path the strip would take it for the same file.
        auto other = stripFile ("/other" + juce::String (f.matrices) + ".wav", 4);
        other.metadata->setString (text, "_monitormatrix");
        f.strip.setCurrentFile (other);
        EXPECT_TRUE (f.toggles.isEmpty());
    }
    // One signal from the first file and one from each of the two here, including the text that
    // isn't XML.
    EXPECT_EQ (f.matrices, 3);
}

TEST (AdditionalOverviewStrip, MidSideZoomAndRegionControlsFollowTheFileAndTheSelection)
{
    StripFixture f;
    f.strip.setCurrentFile (stripFile ("/ms.wav", 2, "M/S"));
    EXPECT_TRUE (f.strip.getMidSideButton().isVisible());
    // The channel layout alone switches decoding on in the settings, and the next file with L/R
    // switches it off again.
    EXPECT_TRUE ((bool) f.settings.getProperty ("decodeMS"));
    f.strip.setCurrentFile (stripFile ("/lr.wav", 2, "L/R"));
    EXPECT_FALSE (f.strip.getMidSideButton().isVisible());
    EXPECT_FALSE ((bool) f.settings.getProperty ("decodeMS"));

    juce::Value in (juce::var (0.0)), out (juce::var (0.0));
    // A juce::Value shares its source with its copies, so assigning to in or out later is seen by
    // the strip.
    f.strip.setSelectionStart (in);
    f.strip.setSelectionEnd (out);
    auto* zoom = f.strip.getButton ("zoomtoselection");
    // Start and end are both 0.0, an empty selection; moving the end to 0.5 gives the zoom
    // something to show.
    EXPECT_FALSE (zoom->isEnabled());
    // Value changes are delivered asynchronously.
    out = 0.5;
    EXPECT_TRUE (qltest::waitUntil ([&] { return zoom->isEnabled(); }));
    out = 0.0;
    EXPECT_TRUE (qltest::waitUntil ([&] { return ! zoom->isEnabled(); }));

    EXPECT_EQ (f.strip.getButton ("identsilence")->getTooltip(), "Auto Identify Region Settings");
    EXPECT_EQ (f.strip.getButton ("skipNext")->getBounds().getWidth(), 25);
    // Lays the strip out anew, so that the position read next is current.
    f.strip.resized();
    const int rowLeft = f.strip.getButton ("identsilence")->getX();
    EXPECT_GT (rowLeft, 300);
    f.strip.setRegionControlsVisible (false);
    EXPECT_FALSE (f.strip.getButton ("identsilence")->isVisible());
    // With the region controls gone the picker takes over their room: 700 less 5.
    EXPECT_EQ (f.strip.getPicker().getWidth(), 700 - 5);

    // A record without a metadata dictionary hides the region controls.
    f.strip.setRegionControlsVisible (true);
    // The controls were switched on just before, so it is the bare record that hides them.
    f.strip.setCurrentFile (playerAttributes());
    EXPECT_FALSE (f.strip.getButton ("capture")->isVisible());
    EXPECT_FALSE (f.strip.getExportButton().isVisible());
}

TEST (AdditionalOverviewStrip, RecallsAskFirstAndCancelRaisesNothing)
{
    StripFixture f;
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scoped (alerts);
    // The counters can't go down, so a sum of 0 shows that none of the three signals fired.
    int racks = 0, patches = 0, embedded = 0;
    f.strip.recallRack.connect ([&] { ++racks; });
    f.strip.recallPatch.connect ([&] { ++patches; });
    f.strip.recallEmbeddedPatches.connect ([&] { ++embedded; });

    alerts.setAnswer (1);   // Cancel
    // Calling clicked runs the handler at once, whereas triggerClick would post it.
    for (const char* name : { "recallplug", "recallferrite", "recallferritepatch" })
        f.strip.getButton (name)->clicked (false);
    EXPECT_EQ (racks + patches + embedded, 0);

    alerts.setAnswer (0);   // OK
    f.strip.getButton ("recallplug")->clicked (false);
    EXPECT_EQ (racks, 1);

    const auto shown = alerts.alerts();
    // Three cancelled questions and one accepted: the recorder keeps them in click order, so
    // indexes 0 to 2 are the three different texts.
    ASSERT_EQ (shown.size(), 4u);
    EXPECT_EQ (shown[0].title, "Recall Plug-In Rack");
    EXPECT_EQ (shown[0].text, "This will clear out your current rack and load it with what was used to manipulate the current file.  Do you want to continue?");
    EXPECT_EQ (shown[1].title, "Recall Ferrite Patch");
    EXPECT_EQ (shown[1].text, "This will load the sound up with some stored settings.  Do you want to continue?");
    EXPECT_EQ (shown[2].title, "Recall Embedded Ferrite Patches");
    EXPECT_EQ (shown[2].text, "This will try to recall the sounds and settings used to create this file.  Do you want to continue?");
}

TEST (AdditionalOverviewStrip, TheAreaPlacesTheStripAndAnExportDragWithoutFilesStartsNothing)
{
    qltest::prepareXServer();
    // Must come before createChildren, where the area makes its strip through the installed
    // factory.
    QLAdditionalOverview::installAsAreaStrip();
    juce::ValueTree prefs ("ovPrefs"), host ("ovcallbacks"), colours ("colours");
    QLOverviewArea area (prefs, host, colours);
    area.createChildren (true);
    area.setSize (800, 200);
    ASSERT_NE (area.getAdditionalOverview(), nullptr);
    // From the 800 x 200 area: 150 stay free on the left, leaving 650, and a height of 30 puts the
    // top at 170.
    EXPECT_EQ (area.getAdditionalOverview()->getBounds(), juce::Rectangle<int> (150, 170, 650, 30));
    // Compares addresses: the area hands out the strip's own Value and not an equal copy.
    EXPECT_EQ (&area.getDecodeMSValue(), &area.getAdditionalOverview()->getDecodeMSValue());

    auto* strip = dynamic_cast<QLAdditionalOverview*> (area.getAdditionalOverview());
    ASSERT_NE (strip, nullptr);

    // Skip and capture run the host tree's callables.
    juce::StringArray called;
    // The captured name is a pointer to a literal, so it stays valid after the loop. Button and
    // property names differ: "capture" has to call captureRegion.
    for (const char* name : { "skipPrevious", "skipNext", "captureRegion" })
        host.setProperty (name, juce::var::NativeFunction ([&called, name] (const juce::var::NativeFunctionArgs&)
                                                           { called.add (name); return juce::var(); }), nullptr);
    for (const char* button : { "skipprevious", "skipNext", "capture" })
        strip->getButton (button)->clicked (false);
    EXPECT_EQ (called, juce::StringArray ({ "skipPrevious", "skipNext", "captureRegion" }));
    // The record goes in through the area here, and the export button works on it below.
    area.setFileRecord (stripFile ("/x.wav", 2));
    auto& exportButton = strip->getExportButton();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f },
                              juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0, 0, 0, 0,
                              &exportButton, &exportButton, now, { 5.0f, 5.0f }, now, 1, false);
    // The file does not exist: the export only says so, and a drag has nothing to drag. The
    // transfer folder exists, and no chooser may come up in any case.
    qltest::TempFolder xfer;
    auto app = QLApplication::getInstance();
    // An existing transfer folder keeps the export from having to ask for one.
    app->valuePrefs.setProperty ("xferPath", xfer.get().getFullPathName(), nullptr);
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter scopedChooser (chooser);
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scopedAlerts (alerts);
    QLRecordingExternalDragPresenter drags;
    QLScopedExternalDragPresenter scopedDrags (drags);
    // Pressing the button creates the exporter and starts the export; dragging then looks for
    // written files, and releasing lets go of the exporter. The three events therefore have to
    // come in this order.
    exportButton.mouseDown (e);
    ASSERT_NE (exportButton.getExporter(), nullptr);
    exportButton.mouseDrag (e);
    EXPECT_EQ (drags.count(), 0);
    // The one alert covers both press and drag, so the drag adds no second message.
    EXPECT_EQ (alerts.count(), 1);
    exportButton.mouseUp (e);
    EXPECT_EQ (exportButton.getExporter(), nullptr);

    // An export still running: a drag starts nothing and the release cancels it.
    struct SlowExporter : QLRegionExporter
    {
        // Counts through a reference, because the exporter is gone by the time the test reads the
        // number.
        SlowExporter (juce::Component* owner, int& cancels) : QLRegionExporter (owner), cancelled (cancels) {}
        // Registers a written file while isIdle still returns false, so it is the running export
        // and not a lack of files that holds the drag back.
        void exportRegions (const playerAttributes&) override  { addWrittenFile ("/tmp/slice.wav"); }
        bool isIdle() const override  { return done; }
        // Sets done as well, so the exporter counts as idle once it has been cancelled.
        void cancelExport() override  { ++cancelled; done = true; QLRegionExporter::cancelExport(); }
        int& cancelled;
        bool done = false;
    };
    int cancels = 0;
    // Set before the next mouseDown, since that is when the button asks for an exporter.
    QLRegionExporter::factory() = [&cancels] (juce::Component* owner) { return std::make_unique<SlowExporter> (owner, cancels); };
    exportButton.mouseDown (e);
    exportButton.mouseDrag (e);
    EXPECT_EQ (drags.count(), 0);
    exportButton.mouseUp (e);
    EXPECT_EQ (cancels, 1);
    EXPECT_EQ (exportButton.getExporter(), nullptr);
    // The lambda refers to a local counter, so it must not stay in the global factory after this
    // test.
    QLRegionExporter::factory() = nullptr;

    area.getContainer()->clearSound();
    // Undoes installAsAreaStrip, so that areas made by later tests don't get this strip.
    QLAdditionalOverviewStrip::factory() = nullptr;
}

TEST (AdditionalOverviewStrip, TheIdentifyButtonOpensTheSettingsAndColoursFollowTheColourTree)
{
    qltest::prepareXServer();
    StripFixture f;
    juce::Component parent;
    parent.setSize (900, 100);
    parent.addAndMakeVisible (f.strip);
    // On the desktop the strip has a real window and a screen position for the call-out to point
    // at.
    parent.addToDesktop (0);
    parent.setVisible (true);

    f.strip.getButton ("identsilence")->clicked (false);
    juce::CallOutBox* box = nullptr;
    qltest::waitUntil ([&]
    {
        // The call-out box is a desktop component of its own and not a child of the strip, so it
        // is searched for among the top-level components.
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* b = dynamic_cast<juce::CallOutBox*> (juce::Desktop::getInstance().getComponent (i)))
                box = b;
        return box != nullptr;
    });
    ASSERT_NE (box, nullptr);
    auto* panel = box->findChildWithID ({}) != nullptr ? dynamic_cast<juce::Component*> (box->getChildComponent (0)) : nullptr;
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getName(), "identifysilence");
    EXPECT_EQ (panel->getWidth(), 500);
    EXPECT_EQ (panel->getHeight(), 250);
    // Dismissing deletes the box later, from the message loop. The SafePointer turns null at that
    // moment, where a plain pointer would dangle.
    juce::Component::SafePointer<juce::CallOutBox> gone (box);
    box->dismiss();
    EXPECT_TRUE (qltest::waitUntil ([&] { return gone == nullptr; }));

    // identColor reaches the capture and export buttons, waveColor the zoom button. Both take
    // effect within setProperty, so there is no waiting here.
    f.colours.setProperty ("identColor", "ff00ff00", nullptr);
    EXPECT_EQ (f.strip.getButton ("capture")->getStyle().fillColour, 0xff00ff00u);
    EXPECT_EQ (f.strip.getExportButton().findColour (juce::TextButton::textColourOnId), juce::Colour (0xff00ff00));
    f.colours.setProperty ("waveColor", "ff0000ff", nullptr);
    EXPECT_EQ (f.strip.getButton ("zoomtoselection")->getStyle().fillColour, 0xff0000ffu);
    // Still the identColor from before: changing waveColor must not recolour this button.
    EXPECT_EQ (f.strip.getButton ("capture")->getStyle().fillColour, 0xff00ff00u);
}

TEST (AdditionalOverviewPicker, TheExpandButtonFadesTheChannelsAndTheLockInAndOut)
{
    StripFixture f;
    auto& picker = f.strip.getPicker();
    f.strip.setCurrentFile (stripFile ("/a.wav", 2));
    // The buttons fade in after a new file, and a click during that time is ignored, so the test
    // has to wait before collapsing the picker.
    qltest::waitUntil ([&] { return ! picker.isFadingIn(); });
    EXPECT_TRUE (picker.getRememberButton()->isVisible());

    picker.getExpandButton()->triggerClick();
    ASSERT_TRUE (qltest::deliverPostedMessages());   // a triggered click is posted
    EXPECT_FALSE (picker.isExpanded());
    // The lock disappears at once, while the channel buttons fade out through the holder's alpha.
    EXPECT_FALSE (picker.getRememberButton()->isVisible());
    // The result of the wait isn't used; the check after it reports a fade that never ended.
    qltest::waitUntil ([&] { return picker.getHolder().getAlpha() == 0.0f; });
    EXPECT_FLOAT_EQ (picker.getHolder().getAlpha(), 0.0f);

    picker.setExpanded (true);
    EXPECT_TRUE (picker.isFadingIn());
    picker.getExpandButton()->triggerClick();   // ignored while the buttons fade in
    ASSERT_TRUE (qltest::deliverPostedMessages());
    // Had the click counted, it would have collapsed the picker again.
    EXPECT_TRUE (picker.isExpanded());
    qltest::waitUntil ([&] { return ! picker.isFadingIn(); });
    EXPECT_FLOAT_EQ (picker.getHolder().getAlpha(), 1.0f);
    EXPECT_TRUE (picker.getRememberButton()->isVisible());
}
