/*
 * Drives a QLOverviewContainer directly, by setters and hand-built mouse, wheel and file-drop
 * calls, and checks the state and signals that come back. Positions along the waveform are
 * fractions from 0 to 1 of the container's width, so most expected numbers are a pixel x divided
 * by 800, the width the fixture sets. Two of the container's signals are turned into text in the
 * fixture's event list, which a test reads and empties with takeEvents; other signals are
 * connected inside the test that needs them. The application object is shared by the tests, so
 * whatever a test leaves in its trees or preferences has to be undone before the next one runs.
 */
#include "QLTestSupport.h"
#include "../support/QLTestMouse.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "waveform/container/QLMarkerPrompt.h"
#include "waveform/container/QLOverviewContainer.h"
#include "waveform/container/QLPlaybackScrubControl.h"
#include "waveform/markers/QLIdentAudioDisplay.h"
#include "waveform/markers/QLMarkerDisplay.h"
#include "waveform/overview/QLOverviewComponent.h"
#include "waveform/regions/FerriteRegionList.h"
#include "waveform/timeline/QLOverviewTimeline.h"

#include <boost/make_shared.hpp>

namespace
{
    // Members are built in declaration order, so the application exists before the container and
    // is released after it. The signal slots capture this, so a fixture must stay where it was
    // built.
    struct OverviewContainerFixture
    {
        OverviewContainerFixture()
        {
            container.setSize (800, 200);
            // The flag becomes the word "picked" only when it is true, so an expected text without
            // that word also checks that the flag was false.
            container.selectionUpdated.connect ([this] (float in, float out, bool flag)
                                                { events.add ("selection " + juce::String (in) + " " + juce::String (out) + (flag ? " picked" : "")); });
            container.positionClicked.connect ([this] (float p, int y) { events.add ("click " + juce::String (p) + " " + juce::String (y)); });
        }

        ~OverviewContainerFixture()
        {
            // The regions tree belongs to the shared application and would outlive the fixture.
            // Emptying it keeps one test's regions from showing up in the next test's container.
            app->temp.getOrCreateChildWithName ("regions", nullptr).removeAllChildren (nullptr);
        }

        // Builds a metadata record from key and number pairs. An empty list gives an empty record,
        // not a null pointer.
        static boost::shared_ptr<QLCFDictionary> record (std::initializer_list<std::pair<const char*, double>> numbers)
        {
            auto r = boost::make_shared<QLCFDictionary>();
            // The dictionary's setter takes the value first and the key second, the reverse of the
            // order in the pair.
            for (const auto& n : numbers)
                r->setDouble (n.second, n.first);
            return r;
        }

        // Returns the events since the last call and forgets them, so each expectation covers just
        // the steps between two calls. Two events come back as one text joined by a comma.
        juce::String takeEvents()
        {
            const auto text = events.joinIntoString (", ");
            events.clear();
            return text;
        }

        QLApplication::Ptr app { QLApplication::getInstance() };
        QLOverviewContainer container { juce::ValueTree ("ovPrefs"), juce::ValueTree ("colours") };
        juce::StringArray events;
    };
}

TEST (OverviewContainer, InAndOutPointsPushEachOtherOnlyOutsideSamplerMode)
{
    OverviewContainerFixture f;
    auto& c = f.container;
    // The out point is still below 0.3 here, which is why setting the in point moves it.
    c.setInPoint (0.3f);
    EXPECT_FLOAT_EQ (c.getOutPoint(), 1.0f);   // in past out: out goes to the end
    c.setOutPoint (0.2f);
    EXPECT_FLOAT_EQ (c.getInPoint(), 0.0f);    // out before in: in goes to the start
    EXPECT_FLOAT_EQ (c.getOutPoint(), 0.2f);
    // Each call must hand back a Value on the same source, so that a listener attached through one
    // call hears changes made through another.
    EXPECT_TRUE (c.getInPointValue().refersToSameSourceAs (c.getInPointValue()));

    juce::Value loopStart, loopEnd;
    c.enterSamplerMode (loopStart, loopEnd);
    // In sampler mode the same kind of step, in at 0.5 with out at 0.2, leaves out alone. The
    // points may then stand in reverse order until something else corrects them.
    c.setInPoint (0.5f);
    EXPECT_FLOAT_EQ (c.getOutPoint(), 0.2f);
    c.resetSelection();
    EXPECT_FLOAT_EQ (c.getInPoint(), 0.0f);
    EXPECT_FLOAT_EQ (c.getOutPoint(), 1.0f);   // a sampler sound plays whole by default
}

TEST (OverviewContainer, TheSelectionIsAnnouncedOnlyWhenAskedWithItsFlag)
{
    OverviewContainerFixture f;
    auto& c = f.container;
    juce::StringArray ranges;
    // selectionChanged is a different signal from the selectionUpdated the fixture records, so it
    // gets its own list.
    c.selectionChanged.connect ([&] (float in, float out) { ranges.add (juce::String (in) + " " + juce::String (out)); });

    c.setInPoint (0.25f);
    c.setOutPoint (0.5f);
    // The first argument decides whether anything is announced and the second is only the flag
    // passed along. The two setters before it are silent as well, since the event list is still
    // empty.
    c.announceSelection (false, true);
    EXPECT_EQ (f.takeEvents(), "");
    c.announceSelection (true, false);
    EXPECT_EQ (f.takeEvents(), "selection 0.25 0.5");
    // Setting both points at once announces by itself, with the flag on, unlike the single setters
    // above.
    c.setSelection (0.1f, 0.2f);
    c.getIdentDisplay()->identClicked (0.3f, 0.4f);   // the silence display picks a span
    EXPECT_EQ (f.takeEvents(), "selection 0.1 0.2 picked, selection 0.3 0.4 picked");
    // The list holds one entry afterwards, so none of the earlier steps fired this signal. It
    // carries the current points, 0.3 and 0.4, without a flag.
    c.announceSelectionChanged();
    EXPECT_EQ (ranges.joinIntoString (", "), "0.3 0.4");
}

TEST (OverviewContainer, TheDurationComesFromTheTransferredOrTotalFramesOverTheRate)
{
    struct Case { std::initializer_list<std::pair<const char*, double>> numbers; float seconds; };
    // Transferred frames win over total frames: 96000 / 48000 is 2 seconds although the total
    // would give 10. A missing or zero rate, or no frame count at all, gives 0 instead of a
    // division by zero.
    const Case cases[] = {
        { { { "TransferredFrames", 96000 }, { "TotalFrames", 480000 }, { "SampleRate", 48000 } }, 2.0f },
        { { { "TotalFrames", 480000 }, { "SampleRate", 48000 } }, 10.0f },
        { { { "TotalFrames", 480000 } }, 0.0f },
        { { { "TotalFrames", 480000 }, { "SampleRate", 0 } }, 0.0f },
        { { { "SampleRate", 48000 } }, 0.0f },
    };
    // A new fixture for each case keeps a duration from the previous sound out of the result.
    for (const auto& c : cases)
    {
        OverviewContainerFixture f;
        playerAttributes sound;
        sound.metadata = OverviewContainerFixture::record (c.numbers);
        f.container.setSound (sound);
        EXPECT_FLOAT_EQ (f.container.getDurationSeconds(), c.seconds);
        // This compares pointers, so the timeline must hold the very record of the sound and not
        // an equal copy.
        EXPECT_EQ (f.container.getTimeline()->getRecord(), sound.metadata);
    }
}

TEST (OverviewContainer, ThePlayHeadAndTheTimelineBandFollowTheContainer)
{
    OverviewContainerFixture f;
    auto& c = f.container;
    // 0.25 of 800 is x = 200. The head is 3 pixels wide and as tall as the whole container,
    // timeline band included.
    c.setPlayPosition (0.25f);
    EXPECT_EQ (c.getPlayHead()->getBounds(), juce::Rectangle<int> (200, 0, 3, 200));
    // The position is kept as a fraction, so a resize alone moves the head to 0.25 of 1600, which
    // is 400.
    c.setSize (1600, 150);
    EXPECT_EQ (c.getPlayHead()->getBounds(), juce::Rectangle<int> (400, 0, 3, 150));

    EXPECT_EQ (c.findChildWithID ("timeline"), c.getTimeline());
    EXPECT_EQ (c.getTimelineHeight(), 20);
    EXPECT_EQ (c.getTimeline()->getBounds(), juce::Rectangle<int> (0, 0, 1600, 20));

    juce::Array<bool> shown;
    c.timelineShown.connect ([&] (bool s) { shown.add (s); });
    // Hiding the timeline takes its band out of the layout, so the height reads 0 and not 20, and
    // the signal fires once with the new state.
    c.setTimelineVisible (false);
    EXPECT_EQ (c.getTimelineHeight(), 0);
    EXPECT_EQ (shown, juce::Array<bool> ({ false }));

    // The preference is read while the container is built, so a stored false hides the band
    // without a call to setTimelineVisible.
    QLOverviewContainer withoutTimeline (juce::ValueTree ("ovPrefs").setProperty ("viewTimeline", false, nullptr), {});
    EXPECT_EQ (withoutTimeline.getTimelineHeight(), 0);
}

TEST (OverviewContainer, AClickReportsItsPositionAndADragMakesTheSelection)
{
    OverviewContainerFixture f;
    auto& c = f.container;

    // The helper gets the pointer's position first and the press position after it; the two are
    // equal for a click and differ once the mouse has been dragged.
    c.mouseDown (qlmousetest::at (c, 200.0f, 30.0f, true, 200.0f, 30.0f, false));
    c.mouseUp (qlmousetest::at (c, 200.0f, 30.0f, false, 200.0f, 30.0f, false));
    // The x is reported as a fraction, 200 / 800, but the y stays in pixels.
    EXPECT_EQ (f.takeEvents(), "click 0.25 30");

    // A fresh drag to the left of the press: in = pointer, out = press point.
    c.mouseDown (qlmousetest::at (c, 400.0f, 30.0f, true, 400.0f, 30.0f, false));
    c.mouseDrag (qlmousetest::at (c, 200.0f, 30.0f, true, 400.0f, 30.0f, true));
    c.mouseUp (qlmousetest::at (c, 200.0f, 30.0f, false, 400.0f, 30.0f, true));
    // The whole gesture gives a single announcement and no click, and the points come out in
    // ascending order although the drag ran from right to left.
    EXPECT_EQ (f.takeEvents(), "selection 0.25 0.5");

    // Grabbing the in point and dragging it past the out point hands the grab over.
    c.mouseDown (qlmousetest::at (c, 210.0f, 30.0f, true, 210.0f, 30.0f, false));
    // The selection covers pixels 200 to 400, so a press at 210 lies close enough to the in point
    // to take hold of it, and 600 is well past the out point.
    c.mouseDrag (qlmousetest::at (c, 600.0f, 30.0f, true, 210.0f, 30.0f, true));
    c.mouseDrag (qlmousetest::at (c, 700.0f, 30.0f, true, 210.0f, 30.0f, true));
    // After the hand-over the in point is at 0.25, where it was before the grab, while the out
    // point follows the pointer to 700 / 800 = 0.875.
    EXPECT_FLOAT_EQ (c.getInPoint(), 0.25f);
    EXPECT_FLOAT_EQ (c.getOutPoint(), 0.875f);
    c.mouseUp (qlmousetest::at (c, 700.0f, 30.0f, false, 210.0f, 30.0f, true));
    // The result is thrown away on purpose: the drag's own announcements would otherwise be
    // counted with those of the next press.
    f.takeEvents();

    // A press outside the selection clears it.
    c.mouseDown (qlmousetest::at (c, 780.0f, 30.0f, true, 780.0f, 30.0f, false));
    // 780 / 800 is 0.975, past the out point at 0.875. The press alone clears the selection, with
    // no release needed, and a cleared selection is announced as 0 and 0.
    EXPECT_FALSE (c.hasSelection());
    EXPECT_EQ (f.takeEvents(), "selection 0 0");
}

TEST (OverviewContainer, EveryPressIsAnnouncedUnlessAPanelCoversTheWaveform)
{
    OverviewContainerFixture f;
    int presses = 0;
    f.container.mousePressed.connect ([&] { ++presses; });
    // Pressing twice at the same spot shows that an unchanged position is not filtered out: each
    // press counts and each release reports 100 / 800 = 0.125.
    for (int i = 0; i < 2; ++i)
    {
        f.container.mouseDown (qlmousetest::at (f.container, 100.0f, 30.0f, true, 100.0f, 30.0f, false));
        f.container.mouseUp (qlmousetest::at (f.container, 100.0f, 30.0f, false, 100.0f, 30.0f, false));
    }
    EXPECT_EQ (presses, 2);
    EXPECT_EQ (f.takeEvents(), "click 0.125 30, click 0.125 30");

    // A panel shown over the waveform takes the mouse away from the selection.
    juce::Component panel;
    f.container.addOverlay (&panel);
    f.container.showOverlay (&panel);
    // The panel is laid out below the 20-pixel timeline band, so it gets the remaining 180 of the
    // 200 pixels.
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 20, 800, 180));
    // The handlers are called on the container itself, past JUCE's own choice of the component
    // under the mouse. The container therefore has to check for a visible panel in its handlers.
    f.container.mouseDown (qlmousetest::at (f.container, 100.0f, 30.0f, true, 100.0f, 30.0f, false));
    f.container.mouseUp (qlmousetest::at (f.container, 100.0f, 30.0f, false, 100.0f, 30.0f, false));
    EXPECT_EQ (presses, 2);
    EXPECT_EQ (f.takeEvents(), "");
    f.container.hideOverlays();
    EXPECT_FALSE (panel.isVisible());
    // The panel is a local of this test, so it is detached here before it goes out of scope;
    // hiding is checked by its visibility alone.
    f.container.removeChildComponent (&panel);
}

TEST (OverviewContainer, TheWheelReportsItsPositionOrWithTheCommandKeyZoomsTheOverviewVertically)
{
    OverviewContainerFixture f;
    auto& c = f.container;
    QLOverviewComponent overview;
    // The container is told about the overview in no other way than as a child with this ID, so a
    // different ID would leave the zoom below without a target.
    overview.setComponentID ("overviewComponent");
    c.addAndMakeVisible (overview);
    juce::StringArray wheels;
    c.wheelScrolled.connect ([&] (float p, float amount, int pixel)
                          { wheels.add (juce::String (p) + " " + juce::String (amount) + " " + juce::String (pixel)); });

    // The braces zero the struct, which leaves a purely vertical turn once deltaY is set.
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;
    // Builds a wheel event in the middle of the container, x = 400 of 800, in which only the
    // modifier keys vary.
    const auto event = [&c] (juce::ModifierKeys mods)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 400.0f, 50.0f }, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, { 400.0f, 50.0f }, now, 0, false);
    };
    c.mouseWheelMove (event ({}), wheel);
    EXPECT_EQ (wheels.joinIntoString (", "), "0.5 0.5 0");

    c.mouseWheelMove (event (juce::ModifierKeys (juce::ModifierKeys::commandModifier)), wheel);
    EXPECT_FLOAT_EQ (overview.getVerticalZoom(), 1.5f);
    // Still one entry: a turn used for zooming must not also be reported as scrolling.
    EXPECT_EQ (wheels.size(), 1);
}

TEST (OverviewContainer, OneDroppedFileWithARecordIsOfferedAsASoundOpenedByPath)
{
    OverviewContainerFixture f;
    auto& c = f.container;
    juce::Array<playerAttributes> requested;
    c.loadRequested.connect ([&] (const playerAttributes& a) { requested.add (a); });
    const juce::String path ("/tmp/rain.wav");

    EXPECT_TRUE (c.isInterestedInFileDrag ({ path }));
    // Two files are refused as early as the drag, and filesDropped below checks the count again
    // for itself.
    EXPECT_FALSE (c.isInterestedInFileDrag ({ path, "/tmp/wind.wav" }));
    c.fileDragEnter ({ path }, 10, 10);
    EXPECT_TRUE (c.isShowingDropHint());

    {
        qltest::LogCapture log;   // no metadata callback yet: asserted, nothing loads
        c.filesDropped ({ path }, 10, 10);
        EXPECT_TRUE (log.contains ("JUCE Assertion failure"));
    }
    // The hint goes away even when the drop loads nothing; otherwise it would stay over the
    // waveform after a failed drop.
    EXPECT_FALSE (c.isShowingDropHint());

    auto metadata = boost::make_shared<QLCFDictionary>();
    // Only rain.wav gets a record. Null stands for a file without one, which the container has to
    // pass over quietly.
    c.setMetadataForFile ([&] (const juce::File& file) { return file.getFileName() == "rain.wav" ? metadata : nullptr; });
    c.filesDropped ({ "/tmp/other.wav" }, 10, 10);   // no record: nothing
    c.filesDropped ({ path, path }, 10, 10);         // two files: refused
    c.filesDropped ({ path }, 10, 10);
    // Of the three drops just the last one qualifies. This assertion ends the test on failure,
    // because the lines after it index the array.
    ASSERT_EQ (requested.size(), 1);
    EXPECT_EQ (requested[0].sourceType, 6);
    EXPECT_EQ (requested[0].sourcePath, path);
    EXPECT_EQ (requested[0].sourceFile, juce::File (path));
    EXPECT_EQ (requested[0].metadata, metadata);

    // Sampler mode turns away the same single path that was accepted at the start.
    juce::Value a, b;
    c.enterSamplerMode (a, b);
    EXPECT_FALSE (c.isInterestedInFileDrag ({ path }));
}

TEST (OverviewContainer, ASamplerSoundShowsItsOwnRegionsWhichAResetEmpties)
{
    OverviewContainerFixture f;
    auto& c = f.container;
    juce::Value a, b;
    c.enterSamplerMode (a, b);

    playerAttributes sound;
    // A ValueTree is a handle to shared data, so the container and this test look at the same
    // regions node.
    sound.regions = juce::ValueTree ("regions");
    juce::ValueTree region ("region");
    region.setProperty ("in", 0.1, nullptr).setProperty ("out", 0.2, nullptr);
    sound.regions.appendChild (region, nullptr);
    c.setSound (sound);
    ASSERT_NE (c.getRegionList(), nullptr);
    EXPECT_FALSE (c.getRegionList()->isEditable());
    // Tree equality means the same underlying node, so a copy with equal contents would not pass.
    EXPECT_EQ (c.getRegionsTree(), sound.regions);
    EXPECT_EQ (c.getRegionList()->getNumRegions(), 1);

    c.clearSound();
    // Clearing removes the children from the sound's own tree, which is why the change is visible
    // through the test's handle. Code that still needs the regions has to copy them before the
    // sound is cleared.
    EXPECT_EQ (sound.regions.getNumChildren(), 0);
    EXPECT_FALSE (c.getRegionList()->isEditable());
    EXPECT_EQ (c.getRegionList()->getNumRegions(), 0);
}

TEST (OverviewContainer, MarkersAreRefusedForStreamsOtherFormatsAndMissingFiles)
{
    qltest::TempFolder folder;
    const auto wav = folder.child ("Door.WAV");
    // One letter is enough content, because the check goes by the path, the extension and whether
    // the file exists, not by the audio inside.
    ASSERT_TRUE (wav.replaceWithText ("x"));

    struct Case { juce::String path; juce::File file; const char* refusal; };
    // The upper-case HTTP and .WAV rows show that case does not matter. "Door.WAV" is no full path
    // and passes through its sourceFile. The .mp3 does not exist either, yet gets the format
    // message, so the extension is looked at before the file.
    const Case cases[] = {
        { "HTTP://example.com/rain.wav", {}, "Markers can't work with http files" },
        { wav.getFullPathName(), {}, "" },
        { "Door.WAV", wav, "" },
        { folder.child ("gone.flac").getFullPathName(), {}, "File not found" },
        { "rain.mp3", {}, "Markers are only supported with .wav or .flac files" },
    };
    for (const auto& c : cases)
    {
        OverviewContainerFixture f;
        playerAttributes sound;
        sound.sourcePath = c.path;
        sound.sourceFile = c.file;
        f.container.setSound (sound);
        // An empty text means that markers are allowed.
        EXPECT_EQ (f.container.markerRefusal(), c.refusal) << c.path;
    }
}

TEST (OverviewContainer, TheMarkerWindowIsAtMost500By100CentredInTheContainer)
{
    OverviewContainerFixture f;
    // Narrower than 500 and lower than 100, so the window shrinks to the container in both
    // directions.
    f.container.setSize (300, 60);
    EXPECT_EQ (f.container.markerPromptBounds(), juce::Rectangle<int> (0, 0, 300, 60));
    f.container.setSize (1200, 400);
    // Centred: (1200 - 500) / 2 = 350 and (400 - 100) / 2 = 150.
    EXPECT_EQ (f.container.markerPromptBounds(), juce::Rectangle<int> (350, 150, 500, 100));
}

TEST (OverviewContainer, TheMarkerPromptReturnsTheTypedNameOnReturnAndNothingOnEscape)
{
    // The prompt opens a real window, so the display has to be ready before the container goes
    // onto the desktop.
    qltest::prepareXServer();
    OverviewContainerFixture f;
    f.container.addToDesktop (0);
    f.container.setVisible (true);
    // This handle shares its data with the display's list, so markers added later show up in it
    // without fetching it again.
    auto markers = f.container.getMarkerDisplay()->getMarkerList();
    f.container.setInPoint (0.4f);

    // The key and typed text go in; the window title and the initially highlighted text come back
    // and stay empty if no prompt was found.
    struct Answer { juce::KeyPress key; juce::String typed; juce::String titleSeen; juce::String initial; };
    // Answered from the message loop the prompt runs, after the updates its opening posted (the
    // editor's text value catches up asynchronously), as a user's keys would come.
    const auto answerWith = [] (Answer& answer)
    {
        // Must be scheduled before the prompt is opened, since that call returns only once the
        // prompt is answered. The answer is captured by reference and has to live until then.
        juce::MessageManager::callAsync ([&answer]
        {
            juce::MessageManager::callAsync ([&answer]
            {
                auto* form = dynamic_cast<QLMarkerPrompt*> (juce::Component::getCurrentlyModalComponent());
                if (form == nullptr)
                    return;
                if (auto* window = form->findParentComponentOfClass<juce::DocumentWindow>())
                    answer.titleSeen = window->getName();
                answer.initial = form->getEditor().getHighlightedText();
                if (answer.typed.isNotEmpty())
                    form->getEditor().insertTextAtCaret (answer.typed);
                // The key goes straight to the editor, so the result does not depend on which
                // window has the keyboard focus.
                form->getEditor().keyPressed (answer.key);
            });
        });
    };

    Answer enter { juce::KeyPress (juce::KeyPress::returnKey), "Door slam" };
    answerWith (enter);
    f.container.createMarker (2, 0.9f);
    EXPECT_EQ (enter.titleSeen, "Create WAV Marker");
    ASSERT_EQ (markers.getNumChildren(), 1);
    // The marker lands on the in point, 0.4, and not on the 0.9 passed in with the item number 2.
    EXPECT_FLOAT_EQ ((float) (double) markers.getChild (0).getProperty ("inpoint"), 0.4f);
    EXPECT_EQ (markers.getChild (0).getProperty ("id").toString(), "Door slam");

    Answer escape { juce::KeyPress (juce::KeyPress::escapeKey), "Typed anyway" };
    answerWith (escape);
    f.container.createMarker (1, 0.9f);
    // Text had been typed before escape, so the unchanged count shows that it was discarded.
    EXPECT_EQ (markers.getNumChildren(), 1);

    // Renaming opens with the current name selected, so typing replaces it.
    Answer rename { juce::KeyPress (juce::KeyPress::returnKey), "Slam" };
    answerWith (rename);
    EXPECT_EQ (f.container.promptMarkerRename ("Door"), "Slam");
    EXPECT_EQ (rename.titleSeen, "Rename WAV Marker");
    EXPECT_EQ (rename.initial, "Door");
    // The prompt's window must be gone from the container once the answer is returned.
    for (auto* child : f.container.getChildren())
        EXPECT_EQ (dynamic_cast<juce::DocumentWindow*> (child), nullptr);
}

TEST (OverviewContainer, SamplerPointsSetBeyondTheirPartnerPushItTenPixelsPastTheClick)
{
    OverviewContainerFixture f;   // 800 wide: 10 pixels are 0.0125
    auto& c = f.container;
    juce::Value loopStart (0.0), loopEnd (0.0);
    c.enterSamplerMode (loopStart, loopEnd);
    // Written through the Values and not the setters, which places both points without any
    // pushing.
    c.getInPointValue() = 0.2;
    c.getOutPointValue() = 0.5;

    struct Step { int item; float at; double in, out, loopIn, loopOut; };
    // The steps build on each other, so their order matters. Step 1 puts the start at 0.6, past
    // the end at 0.5, and the end moves to 0.6 + 0.0125. Items 5 and 6 ignore the position given
    // and copy the start and the end to the loop points.
    const Step steps[] = {
        { 1, 0.6f, 0.6, 0.6125, 0.0, 0.0 },      // start right of the end
        { 2, 0.3f, 0.2875, 0.3, 0.0, 0.0 },      // end left of the start
        { 4, 0.7f, 0.2875, 0.3, 0.0, 0.7 },
        { 3, 0.8f, 0.2875, 0.3, 0.8, 0.8125 },   // loop start right of the loop end
        { 5, 0.0f, 0.2875, 0.3, 0.2875, 0.8125 },
        { 6, 0.0f, 0.2875, 0.3, 0.2875, 0.3 },
    };
    for (const auto& s : steps)
    {
        c.performSamplerMenuItem (s.item, s.at);
        EXPECT_NEAR ((double) c.getInPointValue().getValue(), s.in, 1e-6) << s.item;
        EXPECT_NEAR ((double) c.getOutPointValue().getValue(), s.out, 1e-6) << s.item;
        // The loop points are read from the test's own Values, so the container has to write
        // through to the ones it was given.
        EXPECT_NEAR ((double) loopStart.getValue(), s.loopIn, 1e-6) << s.item;
        EXPECT_NEAR ((double) loopEnd.getValue(), s.loopOut, 1e-6) << s.item;
    }
}

TEST (OverviewContainer, TheFadeOutRampEndsAtTheOutPointInsideTheSelection)
{
    OverviewContainerFixture f;
    auto& c = f.container;
    c.setTimelineVisible (false);
    // The preference lives in the shared application, so the old value is kept and put back once
    // both images are drawn.
    auto fade = f.app->extraPrefs.getPropertyAsValue ("auditionFadeOut", nullptr);
    const auto previousFade = fade.getValue();
    fade = 1.0;   // a tenth of a 10-second sound: 80 of 800 pixels

    playerAttributes sound;
    sound.metadata = OverviewContainerFixture::record ({ { "TotalFrames", 480000 }, { "SampleRate", 48000 } });
    c.setSound (sound);
    c.setSelectionColour (juce::Colours::blue);
    c.setInPoint (0.25f);
    c.setOutPoint (0.5f);

    // Paints onto a transparent image, so a pixel with alpha 0 is one that nothing was drawn on.
    const auto render = [&c]
    {
        juce::Image image (juce::Image::ARGB, 800, 200, true);
        juce::Graphics g (image);
        c.paintOverChildren (g);
        return image;
    };
    // Both images come from the same container with the same selection, so the fade is the only
    // difference between them.
    const auto withRamp = render();
    fade = 0.0;
    const auto withoutRamp = render();
    fade = previousFade;

    // Just left of the out point near the bottom the ramp adds to the selection's fill; at its
    // top-left corner and past the out point it adds nothing.
    EXPECT_NE (withRamp.getPixelAt (395, 190), withoutRamp.getPixelAt (395, 190));
    // The ramp runs from x = 320 to the out point at 400. At 330 it is present but does not reach
    // this height, so it is a slope and not a full-height band.
    EXPECT_EQ (withRamp.getPixelAt (330, 190), withoutRamp.getPixelAt (330, 190));
    EXPECT_EQ (withRamp.getPixelAt (410, 190), withoutRamp.getPixelAt (410, 190));
    EXPECT_EQ (withRamp.getPixelAt (410, 190).getAlpha(), 0);
}

TEST (OverviewContainer, TheCursorOverTheSelectionsOuterQuartersOffersToMoveItsEnds)
{
    OverviewContainerFixture f;
    auto& c = f.container;
    c.setInPoint (0.25f);
    c.setOutPoint (0.75f);   // 200 to 600: the quarters are 100 pixels

    struct Case { float x; bool shift; juce::MouseCursor::StandardCursorType cursor; };
    // Without shift only the outer quarters, 200 to 300 and 500 to 600, offer a move. With shift
    // the offer extends to either side of the selection, but its middle keeps the normal cursor.
    const Case cases[] = {
        { 250.0f, false, juce::MouseCursor::LeftEdgeResizeCursor },
        { 350.0f, false, juce::MouseCursor::NormalCursor },
        { 550.0f, false, juce::MouseCursor::RightEdgeResizeCursor },
        { 100.0f, true, juce::MouseCursor::LeftEdgeResizeCursor },
        { 700.0f, true, juce::MouseCursor::RightEdgeResizeCursor },
        { 400.0f, true, juce::MouseCursor::NormalCursor },
    };
    for (const auto& k : cases)
    {
        const auto mods = k.shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys();
        const auto now = juce::Time::getCurrentTime();
        c.mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { k.x, 50.0f }, mods,
                                       juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                       &c, &c, now, { k.x, 50.0f }, now, 0, false));
        // The cursor is read back from the component, so no real pointer has to move. The loop
        // keeps one container, so each case must also replace the cursor left by the one before.
        EXPECT_EQ (c.getMouseCursor(), juce::MouseCursor (k.cursor)) << k.x;
    }
}
