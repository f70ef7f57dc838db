/*
 * Checks the sampler main page over a real engine, first on its own and then inside its window.
 * The page follows values of the engine and properties of the recorder tree, and many of these
 * updates arrive through the message loop. The tests therefore deliver posted messages, or wait
 * for a condition, before they look at the result. The expected bounds assume a page of 1200 by
 * 800.
 */
#include "SamplerPageTestSupport.h"

#include "QLRecordingSamplerPage.h"
#include "sampler/engine/slot/QLSynthesiser.h"
#include "sampler/pages/buttons/QLClipIndicator.h"
#include "sampler/pages/window/FerriteMainPageWatcher.h"
#include "sampler/pages/side/SlotsSidePanelBackground.h"
#include "sampler/panels/base/QLVUMeterComponent.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "sampler/pages/window/QLSamplerWindow.h"
#include "sampler/pages/slots/QLSlotHolder.h"
#include "sampler/panels/layer/QLSamplerLayerComponent.h"
#include "waveform/timeline/QLTimecodeConverter.h"

namespace
{
using qlsamplertest::SamplerPageFixture;

// Joins gtest's base to the shared page support, which supplies the page, engine, library and made
// used below.
class SamplerMainPage : public ::testing::Test, public SamplerPageFixture
{
};

TEST_F (SamplerMainPage, TheEngineMakesThePageWithAPanelAndStripPerSlotAndTheTimerRunning)
{
    EXPECT_EQ (page->getNumLayerPanels(), 8);
    EXPECT_EQ (page->getSlotHolder().getNumTracks(), 8);
    EXPECT_TRUE (page->isTimerRunning());
    EXPECT_EQ (page->getLayerPanel (3)->getPage(), page);

    // False takes down the panels, the strips and the engine's slots together and stops the timer.
    // True builds the eight again.
    page->resetSlots (false);
    EXPECT_EQ (page->getNumLayerPanels(), 0);
    EXPECT_EQ (page->getSlotHolder().getNumTracks(), 0);
    EXPECT_EQ (engine->getNumSlots(), 0);
    EXPECT_FALSE (page->isTimerRunning());

    page->resetSlots (true);
    EXPECT_EQ (page->getNumLayerPanels(), 8);
    EXPECT_EQ (engine->getNumSlots(), 8);
}

TEST_F (SamplerMainPage, CurrentSlotsOutOfRangeWrapAndEverySettingIsAnnounced)
{
    juce::Array<int> announced;
    // The lambda refers to the local array, so the scoped connection is declared after it and
    // breaks before the array goes.
    boost::signals2::scoped_connection listening = page->slotChanged.connect ([&] (int slot) { announced.add (slot); });

    // The engine's values tell their listeners asynchronously.
    page->setCurrentSlot (5);
    qltest::deliverPostedMessages();
    EXPECT_EQ ((int) engine->currentSlot.getValue(), 5);
    EXPECT_TRUE (page->getSlotHolder().getTrack (5)->isSelected());

    // With eight slots, one past the end wraps to the first (8 gives 0) and one before the start
    // wraps to the last (-1 gives 7). The signal carries the wrapped number, not the one asked
    // for.
    page->setCurrentSlot (8);
    qltest::deliverPostedMessages();
    EXPECT_EQ ((int) engine->currentSlot.getValue(), 0);
    page->setCurrentSlot (-1);
    qltest::deliverPostedMessages();
    EXPECT_EQ ((int) engine->currentSlot.getValue(), 7);
    EXPECT_EQ (announced, juce::Array<int> ({ 5, 0, 7 }));

    // Exactly the current slot's panel fills the layer column.
    page->resized();
    auto* panel = page->getLayerPanel (7);
    // The panel's bounds are converted to the viewport's coordinates, so y 0 and the full height
    // mean it is scrolled exactly into view, with no part of a neighbour showing.
    const auto shown = page->getLayerViewport().getLocalArea (panel, panel->getLocalBounds());
    EXPECT_EQ (shown.getY(), 0);
    EXPECT_EQ (shown.getHeight(), page->getLayerViewport().getHeight());
}

TEST_F (SamplerMainPage, TheRateLabelNamesTheCommonRatesAndNumbersTheOthers)
{
    EXPECT_EQ (page->getSampleRateLabel().getText(), "44.1 kHz");
    // 88200 has no name of its own in the label and appears as bare digits without a unit.
    for (auto [rate, text] : std::vector<std::pair<int, juce::String>> { { 48000, "48 kHz" }, { 96000, "96 kHz" },
                                                                        { 192000, "192 kHz" }, { 88200, "88200" } })
    {
        engine->sampleRateValue = rate;
        qltest::deliverPostedMessages();
        EXPECT_EQ (page->getSampleRateLabel().getText(), text) << rate;
    }
}

TEST_F (SamplerMainPage, ProgressDisablesThePageUntilANegativeValueHidesTheBarShortlyAfter)
{
    EXPECT_FALSE (page->getProgressBar().isVisible());

    page->setProgress (0.5);
    EXPECT_FALSE (page->isEnabled());
    EXPECT_TRUE (page->getProgressBar().isVisible());
    EXPECT_EQ (page->getProgress(), 0.5);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    page->setProgress (-1.0);
    // The negative call itself takes about a tenth of a second before it returns, which is why the
    // time is measured around it; 95 ms leaves a little room for the clock.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 95.0);
    EXPECT_TRUE (page->isEnabled());
    // The negative value is a signal to finish and is not kept: the progress reads 0.
    EXPECT_EQ (page->getProgress(), 0.0);
    // The page is enabled as soon as the call returns, but the bar is hidden later, from the
    // message loop.
    EXPECT_TRUE (qltest::waitUntil ([this] { return ! page->getProgressBar().isVisible(); }));
}

TEST_F (SamplerMainPage, ThirtyTwoBitRecordingKeepsTheClipLampOffButItStillGoesOut)
{
    QLClipIndicator lamp;
    // A level above zero on either channel would light the lamp, but the last argument, true for
    // 32-bit recording, keeps a dark lamp dark.
    QLFerriteMainPage::updateClipLamp (lamp, 0.0f, 0.3f, true);
    EXPECT_FALSE (lamp.isLit() || lamp.isBlinking());

    QLFerriteMainPage::updateClipLamp (lamp, 0.2f, 0.0f, false);
    EXPECT_TRUE (lamp.isVisible());
    // The flag does not put out a lamp that is already lit; that takes both levels at zero, as in
    // the next call.
    QLFerriteMainPage::updateClipLamp (lamp, 0.2f, 0.0f, true);
    EXPECT_TRUE (lamp.isVisible()) << "kept as it was";
    QLFerriteMainPage::updateClipLamp (lamp, 0.0f, 0.0f, true);
    EXPECT_FALSE (lamp.isVisible());
    EXPECT_FALSE (lamp.isBlinking());
}

TEST_F (SamplerMainPage, TheFlexboxTablePlacesTheBarsAndTheSidePanelIs270Wide)
{
    page->resized();
    EXPECT_EQ (page->getSidePanelWidth(), 270.0f);
    EXPECT_EQ (page->getMenuBar().getBounds(), juce::Rectangle<int> (0, 0, 1200, 16));

    // Top bar row (y 16, 40 high), items centred in it.
    EXPECT_EQ (page->getSidePanelToggle().getBounds(), juce::Rectangle<int> (10, 26, 20, 20));
    // A 20 high item centred in the row starts at 16 + (40 - 20) / 2 = 26. The 22 high clip lamp
    // below starts at 25 by the same sum.
    EXPECT_EQ (page->getPresetToggle().getBounds(), juce::Rectangle<int> (40, 26, 80, 20));
    EXPECT_EQ (page->getMeter (0).getBounds().getWidth(), 75);
    // The meters end 5 pixels short of the page's right edge at 1200.
    EXPECT_EQ (page->getMeter (0).getRight(), 1195);
    EXPECT_EQ (page->getMeter (1).getY(), page->getMeter (0).getBottom() + 2);
    EXPECT_EQ (page->getClipIndicator().getBounds().withX (0), juce::Rectangle<int> (0, 25, 62, 22));

    // Main row: below the top bar (16 + 40), the progress row (10) and the empty preset and bar rows.
    EXPECT_EQ (page->getSidePanel().getBounds(), juce::Rectangle<int> (0, 66, 270, 734));
    // The viewport takes what the side panel leaves, 1200 - 270 = 930 wide, and both reach the
    // bottom: 800 - 66 = 734 high.
    EXPECT_EQ (page->getLayerViewport().getBounds(), juce::Rectangle<int> (270, 66, 930, 734));

    // Without animation the new layout is in place when the call returns, so nothing is waited
    // for.
    page->setSidePanelVisible (false, false);
    EXPECT_EQ (page->getSidePanel().getWidth(), 0);
    EXPECT_EQ (page->getLayerViewport().getBounds(), juce::Rectangle<int> (0, 66, 1200, 734));

    // Animated: 0.2 s to the target width.
    page->setSidePanelVisible (true, true);
    EXPECT_TRUE (qltest::waitUntil ([this] { return page->getSidePanel().getWidth() == 270; }));
}

TEST_F (SamplerMainPage, RecallGivesTheEnginesStateAndAClosedPageLeavesNoRecoveryCopy)
{
    juce::MemoryBlock state;
    EXPECT_TRUE (page->prepareRecall (state));
    juce::MemoryBlock direct;
    engine->getStateInformation (direct);
    EXPECT_GT (state.getSize(), 0u);
    // Only the sizes can be compared, since the id differs between two calls while its length does
    // not.
    EXPECT_EQ (state.getSize(), direct.getSize()) << "the engine's state (a fresh preset id each time)";

    page->saveBackupPatch();
    const auto backup = library.child ("backup.fe88");
    ASSERT_TRUE (backup.existsAsFile());
    // The page goes with this reset and removes its backup file on the way, so the page pointer
    // must not be used afterwards.
    made.reset();
    EXPECT_FALSE (backup.exists());
}

TEST_F (SamplerMainPage, TheRecorderStateDrivesThePauseButtonAndTheRecordTime)
{
    juce::ValueTree recorder ("recorder");
    page->setStateTree (recorder);
    recorder.setProperty ("pauseState", true, nullptr);
    EXPECT_TRUE (page->getPauseButton().getToggleState());

    int asked = 0;
    recorder.setProperty ("recState", true, nullptr);
    // The record time is not a stored number but a function held as a property, which the page
    // calls while recording. The counter shows that it was really asked.
    recorder.setProperty ("getRecordTime", juce::var::NativeFunction ([&asked] (const juce::var::NativeFunctionArgs&)
    {
        ++asked;
        return juce::var (61.0);
    }), nullptr);

    juce::Component window;
    window.setSize (1200, 800);
    window.addAndMakeVisible (*page);
    window.addToDesktop (0);
    window.setVisible (true);
    // Nothing here pushes the time to the page, so the test waits until the page has called the
    // function and shown the label.
    EXPECT_TRUE (qltest::waitUntil ([&] { return asked > 0 && page->getRecordTimeLabel().isVisible(); }));
    EXPECT_EQ (page->getRecordTimeLabel().getText(), QLTimecodeConverter::formatTimecode (61.0));

    recorder.setProperty ("recState", false, nullptr);
    EXPECT_TRUE (qltest::waitUntil ([&] { return ! page->getRecordTimeLabel().isVisible(); }));
    // The page belongs to the fixture and the window is a local, so the page is taken out before
    // the window is destroyed.
    window.removeChildComponent (page);
}

// The window and its watcher, around a page that records what it is asked.
TEST (SamplerWindow, TheWatcherMovesTheCurrentSlotsEditorsAndHidingClosesEveryonesAndCloseDoesNothingWithoutACallback)
{
    // Declared before the window and the watcher, which both hold its address, so that it outlives
    // them.
    qltest::RecordingSamplerPage page;
    page.setSize (400, 300);
    QLSamplerWindow window (nullptr, "Quillon Sampler", &page);
    EXPECT_EQ (window.getContentComponent(), &page);
    EXPECT_TRUE (window.isUsingNativeTitleBar());
    EXPECT_TRUE (window.isResizable());
    bool corner = false;
    for (auto* child : window.getChildren())
        corner = corner || dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr;
    EXPECT_TRUE (corner) << "a corner resizer, not a border";
    EXPECT_EQ (window.getBackgroundColour(), juce::Colours::white);

    window.setVisible (true);
    FerriteMainPageWatcher watcher (window, &page);
    window.setTopLeftPosition (window.getX() + 30, window.getY() + 20);
    EXPECT_TRUE (qltest::waitUntil ([&] { return page.editorMoves > 0; }));
    // The editors are told the distance moved, not the window's new position.
    EXPECT_EQ (page.lastMove, juce::Point<int> (30, 20));

    // With a null callback the close button leaves the window open; hiding it is a separate step,
    // and that is what closes the editors.
    window.closeButtonPressed();
    EXPECT_TRUE (window.isVisible());

    window.setVisible (false);
    EXPECT_TRUE (qltest::waitUntil ([&] { return page.editorCloses > 0; }));
    EXPECT_FALSE (page.isShownByWindow());

    int closes = 0;
    QLSamplerWindow withCallback ([&closes] { ++closes; }, "Quillon Sampler", nullptr);
    withCallback.closeButtonPressed();
    EXPECT_EQ (closes, 1);
}
}

namespace
{
TEST_F (SamplerMainPage, TheWindowShowsThePageWithItsEightStripsAndTheCurrentOneSelected)
{
    page->setCurrentSlot (2);
    QLSamplerWindow window (nullptr, "Quillon Sampler", page);
    window.setSize (1200, 800);
    window.setVisible (true);
    qltest::deliverPostedMessages();
    EXPECT_EQ (page->getBounds().getWidth(), window.getContentComponent()->getWidth());

    // Drawn at scale 1, so a pixel in the image has the same coordinates as a point on the page.
    const auto shot = page->createComponentSnapshot (page->getLocalBounds(), true, 1.0f);
    if (const char* folder = std::getenv ("QL_SCREENSHOT_DIR"))
    {
        juce::File file (juce::File (folder).getChildFile ("sampler-window.png"));
        // A juce::FileOutputStream appends to a file that exists, so an older picture has to go
        // first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (shot, out);
    }

    // The third strip is the orange one; the side panel's background fills its left edge.
    const auto strip = page->getSlotHolder().getTrack (2);
    const auto inPage = page->getLocalArea (strip, strip->getLocalBounds());
    // The same spot, 200 across and 40 down, is sampled in a selected and an unselected strip. Red
    // well above blue counts as orange; red and blue within 30 of each other count as grey.
    const auto body = shot.getPixelAt (inPage.getX() + 200, inPage.getY() + 40);
    EXPECT_GT (body.getRed(), body.getBlue() + 60) << "selected strip is orange";
    const auto other = page->getLocalArea (page->getSlotHolder().getTrack (4), page->getSlotHolder().getTrack (4)->getLocalBounds());
    const auto grey = shot.getPixelAt (other.getX() + 200, other.getY() + 40);
    EXPECT_LT (std::abs (grey.getRed() - grey.getBlue()), 30);
    // Lets go of the fixture's page before the window is destroyed.
    window.clearContentComponent();
}
}
