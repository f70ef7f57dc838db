/*
 * Covers exporting a sound's regions as separate slice files, first through the exporter alone and
 * then through the button that starts it and drags the results out. A fixture supplies a real WAV,
 * two regions and a transfer folder, so slices can be counted and measured on disk. The export
 * runs on after the call that starts it, so tests wait until the exporter is idle before reading
 * its file list. Alerts, folder choosers and external drags go to recording presenters, which let
 * a test inspect the requests. Preferences and the DAW lists are application-wide, so each test
 * sets the ones it depends on.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/dragdrop/QLExternalDragPresenter.h"
#include "search/overview/QLExportRegionButton.h"
#include "spotting/connectors/QLDAWSpot.h"
#include "transfer/derived/QLRegionExporter.h"

#include <boost/make_shared.hpp>

namespace
{
    constexpr int exportFrames = 48000;

    // Returns -1 when no reader can be made, so a missing or unreadable slice cannot be mistaken
    // for an empty one. createReaderFor hands the reader to the caller, hence the unique_ptr.
    juce::int64 exportFrameCount (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        return reader != nullptr ? reader->lengthInSamples : -1;
    }

    /** A one-second mono WAV with two regions (the first quarter, the second half) and a transfer
        folder that the preferences point at. */
    struct RegionExportFixture
    {
        RegionExportFixture()
        {
            qltest::prepareXServer();
            // The source lies outside the transfer folder, so slicesOnDisk never counts it as a
            // slice.
            const auto wav = folder.child ("source/tone.wav");
            xfer.createDirectory();
            qltest::writeSineWav (wav, exportFrames, 0.25f);

            app->valuePrefs.setProperty ("xferPath", xfer.getFullPathName(), nullptr);
            // Clears region entries that an earlier test may have left on the shared application.
            app->temp.getOrCreateChildWithName ("regions", nullptr).removeAllChildren (nullptr);

            sound.sourceType = 5;
            sound.sourcePath = wav.getFullPathName();
            sound.metadata = boost::make_shared<QLCFDictionary>();
            sound.metadata->setInt (1, "Channels");
            sound.regions = juce::ValueTree ("regions");
            // In and out are fractions of the file's length, not seconds or frames: 0.0 to 0.25 of
            // 48000 frames is 12000, and 0.5 to 1.0 is 24000.
            for (auto range : { std::make_pair (0.0, 0.25), std::make_pair (0.5, 1.0) })
            {
                juce::ValueTree region ("region");
                region.setProperty ("in", range.first, nullptr);
                region.setProperty ("out", range.second, nullptr);
                sound.regions.appendChild (region, nullptr);
            }
        }

        juce::Array<juce::File> slicesOnDisk() const
        {
            return xfer.findChildFiles (juce::File::findFiles, false, "*.wav");
        }

        // Member order matters. The folder comes before xfer, whose path is built from it, and is
        // destroyed after it. The alert recorder likewise comes before the scoped presenter that
        // refers to it, so it is still alive when the scope ends.
        qltest::TempFolder folder;
        juce::File xfer { folder.child ("xfer") };
        QLApplication::Ptr app { QLApplication::getInstance() };
        playerAttributes sound;
        QLRecordingAlertPresenter alerts;
        QLScopedAlertPresenter scopedAlerts { alerts };
    };

    // Builds a left press at (5, 5). The event holds plain pointers to the target, so the target
    // must outlive it; the button test reuses one event for press, drag and release.
    juce::MouseEvent exportPress (juce::Component& target)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f },
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0, 0, 0, 0,
                                 &target, &target, now, { 5.0f, 5.0f }, now, 1, false);
    }
}

TEST (RegionExport, EachRegionBecomesASliceAndTheOwnerBlinksUntilTheExporterGoes)
{
    RegionExportFixture f;
    juce::Component owner;
    const juce::Colour recorded (0xff204060);
    owner.setColour (juce::TextButton::textColourOnId, recorded);

    auto exporter = std::make_unique<QLRegionExporter> (&owner);
    EXPECT_TRUE (exporter->isIdle());
    exporter->exportRegions (f.sound);
    // exportRegions returns while the work is still under way, so the exporter is busy right after
    // the call.
    EXPECT_FALSE (exporter->isIdle());
    qltest::waitUntil ([&] { return exporter->isIdle(); });
    ASSERT_TRUE (exporter->isIdle());

    const auto files = exporter->getExportedFiles();
    ASSERT_EQ (files.size(), 2);
    // Both slices come from the same source, so their names have to differ or the second would
    // overwrite the first.
    EXPECT_NE (files[0], files[1]);
    EXPECT_EQ (exportFrameCount (juce::File (files[0])), exportFrames / 4);
    EXPECT_EQ (exportFrameCount (juce::File (files[1])), exportFrames / 2);
    EXPECT_TRUE (juce::File (files[0]).isAChildOf (f.xfer));

    // The blinking goes on after the export has finished, which is why it can still be caught
    // here; it ends when the exporter is destroyed.
    qltest::waitUntil ([&] { return owner.findColour (juce::TextButton::textColourOnId) != recorded; });
    EXPECT_EQ (owner.findColour (juce::TextButton::textColourOnId), recorded.overlaidWith (juce::Colours::red.withAlpha (0.6f)));
    // Destroying the exporter gives the owner its recorded colour back, so the owner must still
    // exist at this point.
    exporter = nullptr;
    EXPECT_EQ (owner.findColour (juce::TextButton::textColourOnId), recorded);
    EXPECT_EQ (f.slicesOnDisk().size(), 2);   // a finished export stays in the transfer folder
}

TEST (RegionExport, ACancelDeletesWhatWasWrittenAndAMissingFolderOrFileExportsNothing)
{
    RegionExportFixture f;
    {
        QLRegionExporter exporter;
        exporter.exportRegions (f.sound);
        // Cancelling straight after the start must leave the exporter idle, its list empty and the
        // folder bare by the time the call returns; the checks that follow do not wait.
        exporter.cancelExport();
        EXPECT_TRUE (exporter.isIdle());
        EXPECT_TRUE (exporter.getExportedFiles().isEmpty());
        EXPECT_TRUE (f.slicesOnDisk().isEmpty());
    }

    // A source that is gone: a message, nothing else.
    {
        auto gone = f.sound;
        // Only the path changes; metadata and regions stay valid, so the missing file is the sole
        // reason for refusing.
        gone.sourcePath = f.folder.child ("gone.wav").getFullPathName();
        QLRegionExporter exporter;
        exporter.exportRegions (gone);
        EXPECT_TRUE (exporter.isIdle());
        ASSERT_EQ (f.alerts.count(), 1);
        EXPECT_EQ (f.alerts.alerts()[0].title, "File not found error");
        EXPECT_EQ (f.alerts.alerts()[0].text, "The file you have tried to transfer does not exist.");
    }

    // A transfer folder that is gone: the chosen folder becomes the transfer path for the next press.
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter scopedChooser (chooser);
    // The answer has to be in place before the export, because the test reads the changed
    // preference right after the call without waiting.
    chooser.setAnswer ({ f.xfer });
    f.app->valuePrefs.setProperty ("xferPath", f.folder.child ("missing").getFullPathName(), nullptr);
    {
        QLRegionExporter exporter;
        // The chosen folder is stored, but this press still writes nothing; exporting takes
        // another press.
        exporter.exportRegions (f.sound);
        EXPECT_TRUE (exporter.isIdle());
    }
    ASSERT_EQ (chooser.count(), 1);
    EXPECT_EQ (chooser.requests()[0].title, "Invalid Transfer Path.  Please choose your new transfer path and then try again.");
    EXPECT_TRUE (chooser.requests()[0].mode == QLChooserRequest::Mode::openFolders);
    EXPECT_EQ (f.app->valuePrefs["xferPath"].toString(), f.xfer.getFullPathName());
    EXPECT_TRUE (f.slicesOnDisk().isEmpty());
}

TEST (ExportRegionButton, AFinishedExportBringsTheDAWForwardAndDragsExactlyItsSlices)
{
    RegionExportFixture f;
    QLRecordingExternalDragPresenter drags;
    QLScopedExternalDragPresenter scopedDrags (drags);
    // The running DAWs and the recorded activations are static, so the end of the test empties
    // both again to keep them from reaching later tests.
    QLDAWSpot::setRunningDAWs ({ "Audacity" });
    f.app->valuePrefs.setProperty ("daw", "Audacity", nullptr);
    QLDAWSpot::clearActivations();

    QLExportRegionButton button ("exportregions");
    button.setSize (25, 25);
    EXPECT_EQ (button.getTooltip(), "Export Regions as slices to your DAW");
    const auto e = exportPress (button);

    // Without metadata a press does nothing.
    auto bare = f.sound;
    // Drops only this copy's pointer; f.sound keeps its dictionary for the real press below.
    bare.metadata = nullptr;
    button.setCurrentFile (bare);
    button.mouseDown (e);
    EXPECT_EQ (button.getExporter(), nullptr);

    button.setCurrentFile (f.sound);
    button.mouseDown (e);
    ASSERT_NE (button.getExporter(), nullptr);
    qltest::waitUntil ([&] { return button.getExporter()->isIdle(); });
    // The list is copied out before the drag, because the drag lets go of the exporter that holds
    // it.
    const auto files = button.getExporter()->getExportedFiles();
    ASSERT_EQ (files.size(), 2);

    button.mouseDrag (e);
    EXPECT_EQ (button.getExporter(), nullptr);
    ASSERT_EQ (drags.count(), 1);
    EXPECT_EQ (drags.drags()[0], files);
    // The activation is not there as soon as the drag returns, so it is waited for.
    qltest::waitUntil ([] { return ! QLDAWSpot::getActivations().isEmpty(); });
    EXPECT_EQ (QLDAWSpot::getActivations(), juce::StringArray ({ "Audacity" }));

    // A further drag or release of the same gesture has nothing left to do.
    button.mouseDrag (e);
    button.mouseUp (e);
    EXPECT_EQ (drags.count(), 1);
    // The slices have to remain on disk after the drag, as the receiving program is given their
    // paths.
    EXPECT_EQ (f.slicesOnDisk().size(), 2);
    QLDAWSpot::setRunningDAWs ({});
    QLDAWSpot::clearActivations();
}

TEST (ExportRegionButton, TheIconIsFaintUnlessTheMouseIsOverIt)
{
    qltest::prepareXServer();
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 20.0f, 20.0f);
    auto customisation = QLCustomization::getInstance();   // kept: the paths live as long as it
    // Registered under the same name the button is constructed with, and before it paints, so that
    // the button finds a known shape.
    customisation->addPath ("exportregions", square);

    QLExportRegionButton button ("exportregions");
    button.setSize (25, 25);
    juce::Image image (juce::Image::ARGB, 25, 25, true);
    {
        // The inner scope ends the Graphics object before any pixel is read.
        juce::Graphics g (image);
        button.paint (g);
    }
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);   // the icon sits at (2, 2)
    // The icon's opaque grey at 0.4 comes to an alpha of 102. Only alpha is compared, since
    // premultiplied storage may round the colour.
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), juce::Colour (0xffd3d3d3).withMultipliedAlpha (0.4f).getAlpha());
}
