/*
 * Checks an overview area at a fixed size of 800 x 200 against positions, zooms and pixels that
 * can be worked out by hand. The fixture shares three value trees with the area, for preferences,
 * host callbacks and colours, so a test changes settings by writing to a tree. Most tests set a
 * file record first, then hand over synthetic channel blocks, and read the result from the
 * container inside the overlay. Tests with animations wait until the animator's juggler is idle.
 * The file comparisons use a planted metadata reader and a switched time zone, both undone by
 * destructors.
 */
#include "QLTestSupport.h"

#include "foundation/values/QLCFDictionary.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/MetadataReaderHooks.h"
#include "waveform/area/QLAnimatorHelper.h"
#include "waveform/area/QLOverviewArea.h"
#include "waveform/container/QLOverviewContainer.h"
#include "waveform/container/QLPlaybackScrubControl.h"
#include "waveform/labels/TrackLabels.h"
#include "waveform/overlay/QLOverviewOverlay.h"
#include "waveform/overview/QLOverviewComponent.h"
#include "../support/QLTestMouse.h"
#include "widgets/components/toolbars/QLMiniTools.h"
#include "widgets/components/QLArtworkView.h"

#include <boost/make_shared.hpp>

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace
{
const juce::Colour areaTestWaveColour (0xff20c040);

/** An overview block of `bytes` (highest, lowest) pairs swinging between +-100. */
QLOverviewArea::Block areaTestBlock (size_t bytes)
{
    // The level runs from 40 to 100, so a pair is never flat: the first is (40, -40), since sin
    // (0) is 0. Stopping at i + 1 < bytes keeps an odd size from being written past its end.
    auto block = boost::make_shared<juce::MemoryBlock> (bytes);
    auto* data = static_cast<juce::int8*> (block->getData());
    for (size_t i = 0; i + 1 < bytes; i += 2)
    {
        const auto level = (juce::int8) (40 + (int) (60.0 * std::abs (std::sin ((double) i * 0.01))));
        data[i] = level;
        data[i + 1] = (juce::int8) -level;
    }
    return block;
}

// Ten seconds at the default rate give 480000 frames. The metadata is held by shared pointer, so a
// test can still read from its own copy of the record what the area changed in it.
playerAttributes areaTestSound (double seconds, double sampleRate = 48000.0)
{
    playerAttributes sound;
    sound.sourceType = 5;
    sound.metadata = boost::make_shared<QLCFDictionary>();
    sound.metadata->setDouble (seconds * sampleRate, "TotalFrames");
    sound.metadata->setDouble (sampleRate, "SampleRate");
    return sound;
}

struct QLOverviewAreaTest : ::testing::Test
{
    // The children must exist before anything is asked of the container or the overlay. The size
    // is set last, so that the layout already finds them.
    QLOverviewAreaTest()
    {
        colours.setProperty ("waveColor", areaTestWaveColour.toString(), nullptr);
        colours.setProperty ("waveSelectionColor", "ff2f6089", nullptr);
        area.createChildren (false);
        area.createMiniTools();
        area.setSize (800, 200);
    }

    ~QLOverviewAreaTest() override
    {
        // The container lets go of its sound while the trees and the area are still whole; the
        // members are destroyed after this body.
        area.getContainer()->clearSound();
    }

    // Valid only because the constructor has called createChildren; the pointers are dereferenced
    // unchecked.
    QLOverviewContainer& container()  { return *area.getContainer(); }
    QLOverviewOverlay& overlay()      { return *area.getOverlay(); }

    juce::ValueTree prefs { "ovPrefs" };
    juce::ValueTree host { "ovcallbacks" };
    juce::ValueTree colours { "colours" };
    // Declared last because it is built from the three trees above. A ValueTree is a handle to
    // shared data, so a later setProperty on a member here is seen by the area too.
    QLOverviewArea area { prefs, host, colours };
};

/** Switches the process's time zone for one test. */
struct ScopedAreaTimeZone
{
    // The old value is copied before setenv, which may invalidate the pointer that getenv
    // returned. Without tzset the C library could go on using the former zone.
    explicit ScopedAreaTimeZone (const char* zone)
    {
        if (const char* old = std::getenv ("TZ"))
            previous = old;
        setenv ("TZ", zone, 1);
        tzset();
    }

    ~ScopedAreaTimeZone()
    {
        // With nothing stored the variable is removed, not set to an empty string, which would be
        // read as a zone of its own.
        if (previous.isEmpty())
            unsetenv ("TZ");
        else
            setenv ("TZ", previous.toRawUTF8(), 1);
        tzset();
    }

    juce::String previous;
};

/** A WAV reader that hands out a record the test fills, installed for "WAVE" while it lives. */
class AreaPlantedReader : public MetadataIO
{
public:
    // The entries are copied into the reader's own metadata, so what the area does with a reader's
    // result leaves the planted dictionary as it is.
    AreaPlantedReader (const juce::File& f, boost::shared_ptr<QLCFDictionary> fields)
        : MetadataIO (f, "WAVE")
    {
        metadata->addEntriesFrom (*fields);
    }

    // Reports success without opening the file, so the planted fields are all that this reader
    // contributes.
    bool readAudioProperties() override  { return true; }
};

struct AreaPlantedFileRecord
{
    AreaPlantedFileRecord()
    {
        // Copies the pointer, not the dictionary: fields that a test adds after this constructor
        // still reach the readers made later, and the function does not depend on this object's
        // address.
        auto planted = fields;
        setMetadataReader ("WAVE", [planted] (const juce::File& f, const juce::String&, bool, bool) -> std::unique_ptr<MetadataIO>
                           { return std::make_unique<AreaPlantedReader> (f, planted); });
    }
    // An empty function takes the place of the planted one, so later tests do not receive these
    // fields.
    ~AreaPlantedFileRecord()  { setMetadataReader ("WAVE", {}); }

    boost::shared_ptr<QLCFDictionary> fields = boost::make_shared<QLCFDictionary>();
};

// A tenth of a second of silence is enough, as the tests that use it care about the path, the
// fields and the date.
juce::File areaTestWavFile (const juce::File& folder, juce::Time modified)
{
    auto file = folder.getChildFile ("area.wav");
    juce::AudioBuffer<float> buffer (1, 4800);
    buffer.clear();
    juce::WavAudioFormat wav;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }
    // The inner block has closed the writer by now. Set any earlier, the date would be overwritten
    // by the last writes to the file.
    file.setLastModificationTime (modified);
    return file;
}

int areaCountPixelsNear (const juce::Image& image, juce::Colour colour)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // The tolerance admits blended edges: for the test colour, green 192 accepts 153 to
            // 231. Black fails on green alone, so an empty background counts nothing.
            if (std::abs (p.getRed() - colour.getRed()) < 40 && std::abs (p.getGreen() - colour.getGreen()) < 40
                && std::abs (p.getBlue() - colour.getBlue()) < 40 && p.getAlpha() > 200)
                ++count;
        }
    return count;
}

//==============================================================================
TEST_F (QLOverviewAreaTest, ZoomCommandsStayWithinWhatChannelZerosBlockCanShow)
{
    // The block's size sets the lower limit of the zoom, so it has to be there before the zoom
    // commands.
    area.setChannelOverview (areaTestBlock (6400), 0);

    area.setZoom (0.05f, 0);
    area.zoomIn();
    EXPECT_FLOAT_EQ (area.getZoom(), 0.005f);   // 32 / 6400, not -0.05

    // A step is 0.1, so zooming out from 0.97 would reach 1.07; it stops at 1, where the whole
    // sound is in view.
    area.setZoom (0.97f, 0);
    area.zoomOut();
    EXPECT_FLOAT_EQ (area.getZoom(), 1.0f);

    area.setZoom (0.5f, 0);
    area.resetZoom();
    EXPECT_FLOAT_EQ (area.getZoom(), 1.0f);
}

TEST_F (QLOverviewAreaTest, WithoutABlockZoomingInKeepsASmallPositiveFraction)
{
    // Twenty steps of 0.1 would pass zero after ten. With no block to give a limit, the zoom must
    // still stay above 0, because the container's width is the visible width divided by it.
    for (int i = 0; i < 20; ++i)
        area.zoomIn();

    EXPECT_GT (area.getZoom(), 0.0f);
    EXPECT_GT (container().getWidth(), 0);
}

TEST_F (QLOverviewAreaTest, LayoutPlacesArtworkOverlayMiniToolsAndAZoomedContainer)
{
    area.setChannelOverview (areaTestBlock (6400), 0);
    area.setArtworkVisible (true);

    // The mini tools take 30 of the 200 pixels in height and the artwork 128 of the 800 in width,
    // which leaves 672 x 170 for the overlay.
    EXPECT_EQ (overlay().getBounds(), juce::Rectangle<int> (128, 0, 672, 170));
    EXPECT_EQ (area.getArtworkView()->getBounds(), juce::Rectangle<int> (0, 0, 128, 170));
    EXPECT_EQ (area.getMiniTools()->getBounds(), juce::Rectangle<int> (0, 170, 160, 30));
    EXPECT_EQ (area.getMiniTools()->getName(), "minitools");

    area.setZoom (0.25f, 0);
    // The visible width over the zoom: 672 / 0.25 = 2688. Hiding the artwork below keeps the zoom
    // and widens the overlay, so the container grows to 800 / 0.25 = 3200.
    EXPECT_EQ (container().getWidth(), 2688);
    EXPECT_EQ (container().getHeight(), 170 - overlay().getHorizontalScrollBar().getHeight());

    // The overview drawing fills the container below the timeline band.
    const int band = container().getTimelineHeight();
    EXPECT_EQ (area.getOverviewComponent()->getBounds(), juce::Rectangle<int> (0, band, 2688, container().getHeight() - band));
    EXPECT_EQ (area.getOverviewComponent()->getParentComponent(), &container());

    area.setArtworkVisible (false);
    EXPECT_EQ (overlay().getBounds(), juce::Rectangle<int> (0, 0, 800, 170));
    EXPECT_EQ (container().getWidth(), 3200);
}

TEST_F (QLOverviewAreaTest, ScrollingPutsAFractionUnderAPixelAndCentresOnAnother)
{
    area.setArtworkVisible (false);
    area.setChannelOverview (areaTestBlock (6400), 0);
    area.setZoom (0.25f, 0);   // 3200 wide in an 800-pixel overlay

    // Half of 3200 is pixel 1600; showing it 100 pixels from the left edge puts the view at 1500.
    // Centring it takes off half the overlay instead: 1600 - 400 = 1200.
    area.scrollToFraction (0.5f, 100);
    EXPECT_EQ (overlay().getViewPositionX(), 1500);

    area.centreOnFraction (0.5f);
    EXPECT_EQ (overlay().getViewPositionX(), 1200);
}

TEST_F (QLOverviewAreaTest, ZoomToSelectionReservesRoomAndPutsTheStartAtPixelHundred)
{
    area.setArtworkVisible (false);
    area.setChannelOverview (areaTestBlock (6400), 0);

    // The zoom becomes the length of the selection, 0.4 - 0.2 = 0.2.
    container().setInPoint (0.2f);
    container().setOutPoint (0.4f);
    area.zoomToSelection();

    EXPECT_NEAR (area.getZoom(), 0.2f, 1.0e-6f);
    // 300 pixels are left out of the zoom, so the whole selection shows with room on each side.
    const int width = (int) ((800.0f - 300.0f) / area.getZoom());
    // About 500 / 0.2 = 2500 pixels. The selection starts at 2500 * 0.2 = 500, so the view moves
    // to about 400 to leave 100 pixels before it. The expected width is computed from the zoom
    // actually reached, so float rounding affects both sides alike.
    EXPECT_EQ (container().getWidth(), width);
    EXPECT_EQ (overlay().getViewPositionX(), (int) (width * 0.2f - 100.0f));
    // Nothing is running: this zoom is set at once, unlike the one by duration.
    EXPECT_EQ (area.getAnimator()->getJuggler().getNumRunning(), 0);

    // A selection from 0 does nothing.
    area.resetZoom();
    // The zoom is put back to 1 first, so that a selection that is wrongly acted on would show as
    // a change to 0.4.
    container().setInPoint (0.0f);
    container().setOutPoint (0.4f);
    area.zoomToSelection();
    EXPECT_FLOAT_EQ (area.getZoom(), 1.0f);
}

TEST_F (QLOverviewAreaTest, ZoomToDurationAnimatesThereAndASecondTimeBack)
{
    prefs.setProperty ("zoomLevel", 0.1, nullptr);
    // The record supplies the length of the sound, without which a duration cannot be turned into
    // a zoom fraction.
    area.setFileRecord (areaTestSound (10.0));
    area.setChannelOverview (areaTestBlock (6400), 0);
    area.setZoom (0.5f, 0);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    area.toggleZoomToDuration();
    // Checked before any message is handled, so the animation has had no chance to arrive yet.
    EXPECT_NE (area.getZoom(), 0.02f);   // animated, not set
    ASSERT_TRUE (qltest::waitUntil ([&] { return area.getAnimator()->getJuggler().getNumRunning() == 0; }));
    const auto took = juce::Time::getMillisecondCounterHiRes() - started;

    // "zoomLevel" 0.1 counts as 0.2 s: 0.2 s of a 10-second sound.
    EXPECT_NEAR (area.getZoom(), 0.02f, 1.0e-6f);
    // A lower bound on the measured time shows that the zoom travelled there; no upper bound is
    // set, as a busy machine may take longer.
    EXPECT_GE (took, 90.0);

    // The first call remembered the zoom it started from, so the second returns to 0.5 and not to
    // the full view.
    area.toggleZoomToDuration();
    ASSERT_TRUE (qltest::waitUntil ([&] { return area.getAnimator()->getJuggler().getNumRunning() == 0; }));
    EXPECT_NEAR (area.getZoom(), 0.5f, 1.0e-6f);
}

TEST_F (QLOverviewAreaTest, TheFirstBlockOfASoundAppliesTheLongestDurationToView)
{
    prefs.setProperty ("maxDurationToView", 5, nullptr);

    // A block for channel 30 is ignored but is the first block: channel 0's then zooms nothing.
    area.setFileRecord (areaTestSound (20.0));
    area.setChannelOverview (areaTestBlock (6400), 30);
    EXPECT_EQ (area.getChannelCount(), 0);
    area.setChannelOverview (areaTestBlock (6400), 0);
    EXPECT_FLOAT_EQ (area.getZoom(), 1.0f);

    // Clearing the channels makes the next block a first block again. Then 5 s of a 20 s sound
    // give a zoom of 5 / 20 = 0.25.
    area.clearChannels();
    area.setFileRecord (areaTestSound (20.0));
    area.setChannelOverview (areaTestBlock (6400), 0);
    EXPECT_FLOAT_EQ (area.getZoom(), 0.25f);
    area.setChannelOverview (areaTestBlock (6400), 1);
    EXPECT_FLOAT_EQ (area.getZoom(), 0.25f);   // once a sound
    EXPECT_EQ (area.getChannelCount(), 2);
    EXPECT_EQ (overlay().getTrackLabels().getTrackCount(), 2);

    // The same channel again replaces its block without counting it twice.
    area.setChannelOverview (areaTestBlock (3200), 1);
    // A block is stored under its channel number, so the count stays at 2 while the size shows
    // that the new block took the old one's place.
    EXPECT_EQ (area.getChannelCount(), 2);
    EXPECT_EQ (area.getChannelOverview (1)->getSize(), 3200u);

    // Clearing also undoes the zoom and empties the drawing, so nothing of one sound carries over
    // to the next.
    area.clearChannels();
    EXPECT_EQ (area.getChannelCount(), 0);
    EXPECT_EQ (area.getChannelOverview (0), nullptr);
    EXPECT_FLOAT_EQ (area.getZoom(), 1.0f);
    EXPECT_EQ (area.getOverviewComponent()->getNumChannels(), 0);
}

TEST_F (QLOverviewAreaTest, AFileChangedSinceCataloguingAsksForANewOverview)
{
    AreaPlantedFileRecord planted;
    juce::TemporaryFile folder;
    folder.getFile().createDirectory();

    juce::StringArray rebuilt;
    // Stands in for the host: it records the path it is asked to rebuild, or a marker text if it
    // is called without arguments, so that such a call would not pass unnoticed.
    host.setProperty ("rebuildWaveform", juce::var (juce::var::NativeFunction ([&rebuilt] (const juce::var::NativeFunctionArgs& args)
    {
        rebuilt.add (args.numArguments > 0 ? args.arguments[0].toString() : juce::String ("(none)"));
        return juce::var();
    })), nullptr);

    struct Case { const char* zone; int offsetSeconds; bool rebuilds; };
    // Up to 30 s of difference are tolerated, in either direction. In Berlin the two hours of
    // offset are allowed for as well: 7200 + 30 = 7230 s pass and 7231 s do not.
    const Case cases[] = {
        { "UTC", 31, true }, { "UTC", 30, false }, { "UTC", -31, true },
        { "Europe/Berlin", 7230, false }, { "Europe/Berlin", 7231, true },
    };

    // A summer time, when Berlin is two hours ahead.
    const juce::Time fileTime (2024, 6, 1, 12, 0, 0, 0, false);

    for (const auto& c : cases)
    {
        // The zone is switched before the file's date is set and compared, and switched back at
        // the end of each round.
        ScopedAreaTimeZone zone (c.zone);
        const auto file = areaTestWavFile (folder.getFile(), fileTime);
        rebuilt.clear();

        auto sound = areaTestSound (1.0);
        // Known only by its path: a local path is one that names an existing file.
        sound.sourcePath = file.getFullPathName();
        sound.metadata->setDate (fileTime + juce::RelativeTime::seconds (c.offsetSeconds), "ModificationDate");
        // The area compares the record's "ModificationDate" with the file's own date while it
        // takes in the record, so the callback has already run when this returns.
        area.setFileRecord (sound);

        EXPECT_EQ (rebuilt, c.rebuilds ? juce::StringArray (file.getFullPathName()) : juce::StringArray())
            << c.zone << " " << c.offsetSeconds;
    }
}

TEST_F (QLOverviewAreaTest, TheFilesMarkersAndStatesAreCopiedInButTheRecordKeepsItsRegions)
{
    // Must exist before setFileRecord, which looks up the reader. Each planted value contains its
    // own key, so a value copied under a wrong key would be noticed.
    AreaPlantedFileRecord planted;
    for (const char* key : { "_MarkerList", "_vstPropData", "_vstProps", "_ferriteProps", "_ferriteMidi",
                             "_vstv4Signature", "_vstSignature", "_ferriteSignature", "_FerritePreset" })
        planted.fields->setString (juce::String ("file ") + key, key);
    planted.fields->setString ("<regions/>", "_Regions");
    planted.fields->setString ("file only", "Description");

    juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    const auto now = juce::Time::getCurrentTime();

    auto sound = areaTestSound (1.0);
    sound.sourceFile = areaTestWavFile (folder.getFile(), now);
    // The same date as the file's, so that the record does not count as outdated here.
    sound.metadata->setDate (now, "ModificationDate");
    sound.metadata->setString ("record markers", "_MarkerList");
    area.setFileRecord (sound);

    // The file's markers replace those of the record. The regions are taken over because the
    // record has none, and "Description", which is not among the copied keys, stays out.
    EXPECT_EQ (sound.metadata->getString ("_MarkerList"), "file _MarkerList");
    EXPECT_EQ (sound.metadata->getString ("_FerritePreset"), "file _FerritePreset");
    EXPECT_EQ (sound.metadata->getString ("_vstSignature"), "file _vstSignature");
    EXPECT_EQ (sound.metadata->getString ("_Regions"), "<regions/>");
    EXPECT_FALSE (sound.metadata->hasKey ("Description"));

    auto second = areaTestSound (1.0);
    second.sourceFile = sound.sourceFile;
    second.metadata->setDate (now, "ModificationDate");
    second.metadata->setString ("<regions><region in=\"0.1\" out=\"0.2\"/></regions>", "_Regions");
    area.setFileRecord (second);
    // A record with regions of its own keeps them, although the same file offers others.
    EXPECT_EQ (second.metadata->getString ("_Regions"), "<regions><region in=\"0.1\" out=\"0.2\"/></regions>");
}

TEST_F (QLOverviewAreaTest, APictureShowsTheArtworkOnlyWhileArtworkIsWanted)
{
    prefs.setProperty ("viewArtwork", false, nullptr);
    EXPECT_FALSE (area.isArtworkVisible());

    // A real PNG in memory, so that the artwork can be decoded like an embedded picture.
    juce::MemoryOutputStream png;
    juce::Image picture (juce::Image::RGB, 8, 8, true);
    juce::PNGImageFormat().writeImageToStream (picture, png);

    auto withPicture = areaTestSound (1.0);
    withPicture.metadata->setData (png.getMemoryBlock(), "Picture");
    withPicture.metadata->setString ("abc", "hash");

    // The picture is there, but the preference is off, so it stays hidden.
    area.setFileRecord (withPicture);
    EXPECT_FALSE (area.isArtworkVisible());

    // The record is set again after the switch, so the artwork is decided with both the picture
    // and the preference in place.
    prefs.setProperty ("viewArtwork", true, nullptr);
    area.setFileRecord (withPicture);
    EXPECT_TRUE (area.isArtworkVisible());
    EXPECT_EQ (overlay().getX(), 128);

    // A sound without a picture hides the artwork although it is wanted, and the overlay moves
    // back to the left edge.
    area.setFileRecord (areaTestSound (1.0));
    EXPECT_FALSE (area.isArtworkVisible());
    EXPECT_EQ (overlay().getX(), 0);

    area.setFileRecord (withPicture);
    EXPECT_TRUE (area.isArtworkVisible());

    juce::StringArray requests;
    area.artworkSearchRequested.connect ([&requests] (juce::String r) { requests.add (r); });
    // Calls the click handler directly, without a button. The request carries the "hash" of the
    // current record, which is why the record with the picture was set again just before.
    area.getArtworkView()->buttonClicked (nullptr);
    EXPECT_EQ (requests, juce::StringArray ("abc"));
}

TEST_F (QLOverviewAreaTest, PreferencesAndColoursReachTheChildren)
{
    // These colours were in the tree before the children were made, so this covers the first
    // hand-over; the change further down covers a later one.
    EXPECT_EQ (area.getOverviewComponent()->findColour (QLOverviewComponent::waveformColourId), areaTestWaveColour);
    EXPECT_EQ (overlay().findColour (0x2000030), areaTestWaveColour);
    EXPECT_EQ (container().findColour (juce::TextButton::buttonColourId), areaTestWaveColour);
    EXPECT_EQ (container().getSelectionColour(), juce::Colour (0xff2f6089));

    colours.setProperty ("waveColor", "ff0000ff", nullptr);
    EXPECT_EQ (area.getWaveColour(), juce::Colour (0xff0000ff));

    area.setBackgroundColour (juce::Colour (0xff101010));
    EXPECT_EQ (overlay().getBackgroundColour(), juce::Colour (0xff101010));
    EXPECT_EQ (area.getOverviewComponent()->findColour (QLOverviewComponent::backgroundColourId), juce::Colour (0xff101010));
    EXPECT_EQ (container().findColour (juce::Label::backgroundColourId), juce::Colour (0xff101010));

    prefs.setProperty ("viewTrackLabels", false, nullptr);
    EXPECT_FALSE (area.areTrackLabelsVisible());
    prefs.setProperty ("viewTimeline", false, nullptr);
    EXPECT_FALSE (area.isTimelineVisible());
    // Without the timeline band the drawing starts at the top of the container; with it, 20 pixels
    // lower.
    EXPECT_EQ (area.getOverviewComponent()->getY(), 0);
    prefs.setProperty ("viewTimeline", true, nullptr);
    EXPECT_TRUE (area.isTimelineVisible());
    EXPECT_EQ (area.getOverviewComponent()->getY(), 20);
    // The preference is not passed on as it stands: a stored 50 reaches the drawing as a vertical
    // zoom of 20.
    prefs.setProperty ("verticalZoom", 50, nullptr);
    EXPECT_FLOAT_EQ (area.getOverviewComponent()->getVerticalZoom(), 20.0f);
}

TEST_F (QLOverviewAreaTest, MarksAndThePlayRangeGoThroughTheContainer)
{
    std::vector<std::pair<float, float>> ranges;
    std::vector<std::tuple<float, float, bool>> selections;
    ASSERT_TRUE (area.connectPlayRange ([&ranges] (float in, float out) { ranges.push_back ({ in, out }); }));
    ASSERT_TRUE (area.connectSelectionChanged ([&selections] (float in, float out, bool flag) { selections.push_back ({ in, out, flag }); }));

    auto sound = areaTestSound (1.0);
    sound.metadata->setFloat (0.25f, "InPoint");
    sound.metadata->setFloat (0.75f, "OutPoint");
    // Points that come with a record are applied silently. The counts below, two for two marks,
    // confirm that neither signal fired here.
    area.applyInOutPoints (sound);
    EXPECT_FLOAT_EQ (area.getInPoint(), 0.25f);
    EXPECT_FLOAT_EQ (area.getOutPoint(), 0.75f);
    EXPECT_TRUE (selections.empty());

    // From 0.25 to 0.75 the range becomes 0.9 to 1, and the next mark turns that into 0 to 0.5.
    // The in point therefore never lies behind the out point, and each mark reports the corrected
    // pair once.
    area.markIn (0.9f);   // past the out point: the out point becomes 1
    EXPECT_FLOAT_EQ (area.getOutPoint(), 1.0f);
    area.markOut (0.5f);  // before the in point: the in point becomes 0
    EXPECT_FLOAT_EQ (area.getInPoint(), 0.0f);

    ASSERT_EQ (ranges.size(), 2u);
    EXPECT_EQ (ranges[1], std::make_pair (0.0f, 0.5f));
    ASSERT_EQ (selections.size(), 2u);
    EXPECT_EQ (selections[0], std::make_tuple (0.9f, 1.0f, false));

    area.setPlayPosition (0.5f);
    EXPECT_FLOAT_EQ (area.getPlayPosition(), 0.5f);

    EXPECT_EQ (area.convertWavRegions(), container().convertWavRegions());
}

TEST (QLOverviewAreaWithoutChildren, ConnectorsReportFalseAndCallsChangeNothing)
{
    // Built from invalid trees and without createChildren, so there is no container to connect to.
    // The connectors tell the caller so by returning false instead of dropping the slot unnoticed.
    QLOverviewArea area ({}, {}, {});
    EXPECT_EQ (area.getName(), "ov_area");
    EXPECT_FALSE (area.connectWheelZoom ([] (float, float, int) {}));
    EXPECT_FALSE (area.connectPositionClicked ([] (float, int) {}));
    EXPECT_FALSE (area.connectMarkersChanged ([] (juce::ValueTree) {}));
    EXPECT_FALSE (area.connectSelectionChanged ([] (float, float, bool) {}));
    EXPECT_FALSE (area.connectPlayRange ([] (float, float) {}));
    EXPECT_FALSE (area.connectSoundEvent ([] (const playerAttributes&) {}));
    EXPECT_FALSE (area.setContainerCallback ([] (const juce::File&) { return boost::shared_ptr<QLCFDictionary>(); }));
    EXPECT_FALSE (area.connectPressEvent ([] {}));
    EXPECT_EQ (area.convertWavRegions(), "program logic error");

    // None of these calls may assume a container or an overlay. The in point still reads 0
    // afterwards because there is no child to keep the 0.5.
    area.setChannelOverview (areaTestBlock (640), 0);
    area.zoomToSelection();
    area.toggleZoomToDuration();
    area.setFileRecord (areaTestSound (1.0));
    area.setInPoint (0.5f, true);
    EXPECT_FLOAT_EQ (area.getInPoint(), 0.0f);
}

TEST_F (QLOverviewAreaTest, TheWheelZoomsAroundThePointerAndHostCallbacksAreOptional)
{
    area.setArtworkVisible (false);
    area.setChannelOverview (areaTestBlock (6400), 0);
    area.wheelZoom (0.5f, 2.5f, 400);   // 1 - 2.5 / 5
    EXPECT_FLOAT_EQ (area.getZoom(), 0.5f);
    EXPECT_EQ (overlay().getViewPositionX(), 400);   // 1600 x 0.5 - 400

    // A name that the host tree does not hold gives a void result and no error. The tree is
    // consulted at each call, so a callback added later is found.
    EXPECT_TRUE (area.callCallback ("skipNext").isVoid());
    int calls = 0;
    host.setProperty ("skipNext", juce::var (juce::var::NativeFunction ([&calls] (const juce::var::NativeFunctionArgs&) { ++calls; return juce::var(); })), nullptr);
    area.callCallback ("skipNext");
    EXPECT_EQ (calls, 1);
}

TEST_F (QLOverviewAreaTest, ASoundsBlocksShowAsWaveformPixelsAndThePlayHeadFollowsThePosition)
{
    area.setArtworkVisible (false);
    area.setBackgroundColour (juce::Colours::black);
    area.setVisible (true);
    // The black background without blocks gives a baseline of 0, so the pixels counted later can
    // come only from the waveform.
    const auto before = area.createComponentSnapshot (area.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (areaCountPixelsNear (before, areaTestWaveColour), 0);

    area.setFileRecord (areaTestSound (10.0));
    area.setChannelOverview (areaTestBlock (6400), 0);
    area.setChannelOverview (areaTestBlock (6400), 1);
    const auto after = area.createComponentSnapshot (area.getLocalBounds(), true, 1.0f);
    EXPECT_GT (areaCountPixelsNear (after, areaTestWaveColour), 1000);

    if (const char* out = std::getenv ("QL_AREA_SNAPSHOT"))
    {
        juce::FileOutputStream stream { juce::File (out) };
        // The stream opens at the end of an existing file; going back to 0 and truncating there
        // replaces an old picture.
        stream.setPosition (0);
        stream.truncate();
        juce::PNGImageFormat().writeImageToStream (after, stream);
    }

    area.zoomIn();
    EXPECT_FLOAT_EQ (area.getZoom(), 0.9f);
    EXPECT_GT (container().getWidth(), overlay().getWidth());

    area.setPlayPosition (0.5f);
    const int x = container().getPlayHead()->getX();
    // The play head's position is the fraction of the container's width, cut to whole pixels. It
    // therefore depends on the zoom set before.
    EXPECT_EQ (x, (int) (container().getWidth() * 0.5f));
    area.setPlayPosition (0.6f);
    EXPECT_GT (container().getPlayHead()->getX(), x);
}

TEST_F (QLOverviewAreaTest, TheZoomGesturesAnimateInAndBackToWhereTheyStarted)
{
    area.setArtworkVisible (false);
    area.setChannelOverview (areaTestBlock (6400), 0);

    // A copy of a juce::Value refers to the same source, so the gesture can report its end through
    // the copy it is given.
    juce::Value done (false);
    container().zoomInGesture (0.5f, qlmousetest::at (overlay(), 400.0f, 50.0f), done);
    ASSERT_TRUE (qltest::waitUntil ([&] { return (bool) done.getValue(); }));

    // min (300, half the overlay) / channel 0's bytes.
    EXPECT_NEAR (area.getZoom(), 300.0f / 6400.0f, 1.0e-6f);
    // The fraction under the pointer stays under it.
    EXPECT_NEAR ((float) (overlay().getViewPositionX() + 400) / (float) container().getWidth(), 0.5f, 0.002f);

    // This gesture takes no value to signal its end, so the test waits for the juggler to run
    // empty. It returns to 1, the zoom in force before the first gesture.
    container().zoomBackGesture (0.5f, qlmousetest::at (overlay(), 400.0f, 50.0f));
    ASSERT_TRUE (qltest::waitUntil ([&] { return area.getAnimator()->getJuggler().getNumRunning() == 0; }));
    EXPECT_NEAR (area.getZoom(), 1.0f, 1.0e-6f);
}

} // namespace
