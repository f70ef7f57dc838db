#pragma once

#include "ControllerTestSupport.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "spotting/connectors/QLDAWConnections.h"
#include "spotting/connectors/QLDAWSpot.h"
#include "spotting/views/QLTreeView.h"
#include "transfer/views/QLFileXfer.h"

namespace qltest
{
/** Answers the rack commands a recalled rack invokes (8333, 8354), in the order they run. */
struct RackCommands : public juce::ApplicationCommandTarget
{
    // Null ends the chain of command targets here.
    juce::ApplicationCommandTarget* getNextCommandTarget() override  { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override  { ids.addArray ({ 8333, 8354 }); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override  { info.setInfo ("c" + juce::String (id), {}, "Rack", 0); }
    bool perform (const InvocationInfo& info) override
    {
        // Kept as decimal text, so a recall that runs both commands in turn leaves "8333" and then
        // "8354".
        order.add (juce::String (info.commandID));
        return true;
    }
    juce::StringArray order;
};

/** The content with a transfer-path label and the overview calls the transfer areas make. */
class TransferContent : public TestContent
{
public:
    TransferContent()
    {
        label.setBounds (10, 10, 80, 20);
        addAndMakeVisible (label);
    }

    // Switching withLabel off lets a test see how the controller copes with a content that has no
    // label.
    juce::Component* getTransferPathLabel() override  { return withLabel ? &label : nullptr; }
    void refreshTransferViewer() override             { ++viewerRefreshes; }
    void showIdents (juce::ValueTree ident) override  { shownIdents = ident; }
    void selectOverviewRegion (double in, double out) override  { selectedRegion = { in, out }; ++regionSelections; }

    juce::Label label { "xferLabel", "Transfer Path:" };
    bool withLabel = true;
    int viewerRefreshes = 0, regionSelections = 0;
    juce::ValueTree shownIdents;
    // The pair of -1 means that no region was selected yet; the counter beside viewerRefreshes
    // also shows a second selection of the same region.
    std::pair<double, double> selectedRegion { -1.0, -1.0 };
};

/** A player whose monitor matrix, pitch, position and recorder the tests follow. */
class TransferPlayer : public TestPlayer
{
public:
    // matrixText is the state after the latest call and matrixCalls the history: a clear empties
    // the first but adds "clear" to the second.
    void resetMonitorMatrix() override                 { matrixText.clear(); matrixCalls.add ("clear"); }
    void soloMonitorOutput (int channel) override      { matrixText = "solo" + juce::String (channel); matrixCalls.add (matrixText); }
    void setMonitorOutputs (const juce::BigInteger& outputs) override
    {
        // The mask is written in hexadecimal: outputs 0 and 1 give "set3", output 4 alone gives
        // "set10".
        matrixText = "set" + outputs.toString (16);
        matrixCalls.add (matrixText);
    }
    juce::String getMonitorMatrixText() override       { return matrixText; }
    float currentPlayPosition() override               { return position; }
    void setCurrentPlayPosition (float fraction, bool start) override
    {
        // The position moves at once, so the next currentPlayPosition returns this fraction. With
        // start false, playing stays as it was; a locate does not stop the player.
        located.add ({ fraction, start });
        position = fraction;
        if (start)
            playing = true;
    }
    void startRecording (const juce::File& file, bool sampler, int stems) override
    {
        // One line per recording, such as "/tmp/a.wav|1|2" for a sampler recording with two stems.
        // No file is created, so a test that needs one on disk must write it.
        recordings.add (file.getFullPathName() + "|" + juce::String ((int) sampler) + "|" + juce::String (stems));
        recordingFile = file;
    }
    juce::String stopRecording (int stems) override
    {
        // The answer is the path from the last startRecording, an empty string if there was none.
        // It is not cleared, so a second stop returns the same path.
        stopStems.add (stems);
        return recordingFile.getFullPathName();
    }
    void addRecordingToSampler (const juce::String& path, boost::shared_ptr<QLCFDictionary> metadata) override
    {
        samplerPaths.add (path);
        samplerMetadata = metadata;
    }
    juce::Component* getSamplerEditor() override  { return samplerEditor; }
    void setRecordingPaused (bool paused) override  { pausedStates.add (paused); }
    void setOutputGain (float gain) override        { outputGain = gain; }
    void loadSource (const juce::String& source) override  { loadedSources.add (source); }

    juce::String matrixText;
    juce::StringArray matrixCalls, recordings, samplerPaths, loadedSources;
    juce::Array<int> stopStems;
    juce::Array<bool> pausedStates;
    juce::Array<std::pair<float, bool>> located;
    // A gain of -1 tells "never set" from a real gain of 0.
    float position = 0.0f, outputGain = -1.0f;
    juce::File recordingFile;
    boost::shared_ptr<QLCFDictionary> samplerMetadata;
    // Not owned: the test that sets it keeps the component alive and deletes it.
    juce::Component* samplerEditor = nullptr;
};

/** A spotter that records the batch it is given. */
class RecordingSpotter : public QLDAWSpot
{
public:
    // Shared by all spotters of a fixture, so calls run on from one spotter to the next and made
    // counts the instances.
    struct Log
    {
        juce::StringArray calls;
        juce::Array<int> spotTracks;
        juce::Array<int> spotTimes;
        int made = 0;
    };

    explicit RecordingSpotter (Log& logToUse) : log (logToUse)  { ++log.made; }

    void beginSpotting (int binOnly) override  { log.calls.add ("begin" + juce::String (binOnly)); }
    void endSpotting (bool activate) override  { log.calls.add (activate ? "end1" : "end0"); }
    int spot (const juce::String&, int, int, int, int track, int time) override
    {
        // Equal indexes in spotTracks and spotTimes belong to the same call; the name and the
        // other numbers are not kept.
        log.spotTracks.add (track);
        log.spotTimes.add (time);
        return 0;
    }

    Log& log;
};

/** A transfer window that writes filesPerSource copies of each source into the folder (frames
    as given), or fails with the result set for a numbered call. */
class RecordingXfer : public QLFileXfer
{
public:
    struct Log
    {
        juce::StringArray sources;
        juce::Array<boost::shared_ptr<QLCFDictionary>> metadata;
        juce::Array<juce::ValueTree> options;
        // Keyed by the zero-based number of the transferFile call. With resultOfCall[1] = -1 the
        // first source is written, and the second returns -1 and writes nothing.
        std::map<int, juce::int64> resultOfCall;
        int filesPerSource = 1;
        juce::int64 frames = 100;
    };

    RecordingXfer (Log& logToUse, const juce::ValueTree& options) : QLFileXfer (true, options), log (logToUse) {}

    juce::int64 transferFile (const juce::String& source, boost::shared_ptr<QLCFDictionary> metadata, const juce::String& folder,
                              int) override
    {
        // Taken before the source is added, so the first call is 0. The log outlives a window, so
        // the numbering goes on across several windows of one test.
        const int call = log.sources.size();
        log.sources.add (source);
        log.metadata.add (metadata);
        // A ValueTree shares its data between handles; the deep copy keeps the options as they
        // were at this call.
        log.options.add (getOptions().createCopy());
        // Cleared before the result is looked up, so that after a failed call spotTransferredFiles
        // finds no files left from the previous source.
        writtenFiles.clear();
        lastMetadata = metadata;

        if (auto found = log.resultOfCall.find (call); found != log.resultOfCall.end())
            return found->second;

        for (int i = 0; i < log.filesPerSource; ++i)
        {
            // With filesPerSource at 2, "door.wav" becomes "door.0.wav" and "door.1.wav". The
            // content is a single letter, not audio, and sources with the same base name overwrite
            // each other's files.
            auto file = juce::File (folder).getChildFile (juce::File (source).getFileNameWithoutExtension() + "." + juce::String (i) + ".wav");
            file.replaceWithText ("x");
            writtenFiles.add (file);
        }
        return log.frames;
    }

    /** One spot per written file across tracks, at the spot time, as the conversion places them. */
    juce::int64 spotTransferredFiles (juce::int64 spotTime, QLDAWSpot& spotter) override
    {
        // The file index is the track: two files at time 500 give tracks 0 and 1, both at 500.
        // beginSpotting and endSpotting are left to the caller, and the time has to fit an int.
        for (int j = 0; j < writtenFiles.size(); ++j)
        {
            spotter.setSourceFile (writtenFiles[j]);
            spotter.spot (writtenFiles[j].getFileNameWithoutExtension(), 0, 0, 0, j, (int) spotTime);
        }
        return writtenFiles.isEmpty() ? 0 : log.frames;
    }

    Log& log;
};

inline void writeTestWav (const juce::File& file, double seconds, double sampleRate = 48000.0)
{
    juce::WavAudioFormat wav;
    // juce::FileOutputStream appends to an existing file, so an old one has to go first.
    file.deleteFile();
    // The writer owns the stream and completes the WAV header when it is destroyed, so the file is
    // ready only once this function returns.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, 1, 16, {}, 0));
    // The length is cut to whole samples: 0.01 seconds at 48000 makes 480.
    juce::AudioBuffer<float> buffer (1, (int) (seconds * sampleRate));
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, 0.2f * std::sin ((float) i * 0.03f));
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

/** The controller with the transfer content and player, presenters that answer at once, test
    spotters under the three DAW names, a recording transfer window and a transfer folder. */
struct TransferFixture : public ControllerFixture
{
    TransferContent transferContent;
    TransferPlayer player;
    QLRecordingAlertPresenter alerts;
    // Each scope is declared after its presenter, so it is destroyed first and never outlasts the
    // object it refers to.
    QLScopedAlertPresenter scopedAlerts { alerts };
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter scopedChooser { chooser };
    RecordingSpotter::Log spots;
    RecordingXfer::Log xfers;
    juce::File xferFolder;
    boost::shared_ptr<QLSQLiteController> library;
    std::vector<int> ids;

    // The pointer carries no length, so the loops over it use a fixed 4; a new name means changing
    // those loops and the list of running hosts as well.
    static const char* const* dawNames()
    {
        static const char* const names[] = { "Quillon Reaper Extension", "Quillon Steinberg SKI", "Pro Tools", "Avid Media Composer" };
        return names;
    }

    TransferFixture()
    {
        xferFolder = support.child ("xfer");
        xferFolder.createDirectory();
        for (int i = 0; i < 4; ++i)
            QLDAWSpot::registerSpotter (dawNames()[i], [this] { return static_cast<QLDAWSpot*> (new RecordingSpotter (spots)); });
        // The hosts run as far as the window finder is concerned, so a choice of them stands.
        QLDAWSpot::setRunningDAWs ({ dawNames()[0], dawNames()[1], dawNames()[2], dawNames()[3] });

        // The flag is ignored, as RecordingXfer hands its base true every time; only the options
        // reach the window.
        QLFileXfer::factory = [this] (bool, const juce::ValueTree& options)
        {
            return boost::shared_ptr<QLFileXfer> (new RecordingXfer (xfers, options));
        };
    }

    ~TransferFixture() override
    {
        // The controller goes first, while the player and content whose addresses it was given
        // still exist; members are destroyed only after this body.
        QLAppController::deleteInstance();
        QLAppController::permitNewInstance();
        QLFileXfer::factory = {};
        QLDAWSpot::setRunningDAWs ({});
        // These factories captured this fixture and would point to a dead object in the next test.
        // Two of the names then get the program's own spotters; the other two keep an empty
        // factory.
        for (int i = 0; i < 4; ++i)
            QLDAWSpot::registerSpotter (dawNames()[i], {});
        QLDAWSpot::registerSpotter ("Quillon Reaper Extension", [] { return static_cast<QLDAWSpot*> (new QLReaperSpot()); });
        QLDAWSpot::registerSpotter ("Quillon Steinberg SKI", [] { return static_cast<QLDAWSpot*> (new QLNuendoSKISpotter()); });
    }

    juce::ValueTree& prefs()  { return app->valuePrefs; }

    QLAppController& start()
    {
        auto& c = controller();
        c.setPlayer (&player);
        c.initialise();
        c.setContent (&transferContent);
        prefs().setProperty ("xferPath", xferFolder.getFullPathName(), nullptr);
        // Has to be one of dawNames, so that the host counts as running and its spotter is a
        // recording one.
        prefs().setProperty ("daw", "Quillon Reaper Extension", nullptr);
        prefs().setProperty ("fileType", "wav", nullptr);
        return c;
    }

    /** A library of n records, each a short WAV file of its own (written only for the first
        `files` records; the others point at missing files) or all the same file, listed and
        open. */
    QLAppController& startWithLibrary (int n, int files = -1, bool allOneFile = false)
    {
        auto& c = start();
        library = boost::make_shared<QLSQLiteController>();
        EXPECT_TRUE (library->createDatabase ("Effects", "Music and FX", false).wasOk());
        auto sounds = support.child ("sounds");
        sounds.createDirectory();
        writeTestWav (sounds.getChildFile ("template.wav"), 0.01);

        // Lets a test call this twice without mixing record IDs of two libraries.
        ids.clear();
        for (int i = 0; i < n; ++i)
        {
            auto file = allOneFile ? sounds.getChildFile ("template.wav") : sounds.getChildFile ("s" + juce::String (i) + ".wav");
            // With n = 3 and files = 1 only s0.wav exists, while the records of s1.wav and s2.wav
            // point at nothing. The default of -1 writes them all; with allOneFile the count is
            // not looked at.
            if (! allOneFile && (files < 0 || i < files))
                sounds.getChildFile ("template.wav").copyFileTo (file);
            auto record = boost::make_shared<QLCFDictionary>();
            record->setString (file.getFullPathName(), "FilePath");
            record->setString (file.getFileName(), "Filename");
            // Same order as the loop, so ids[i] is the record made in round i.
            ids.push_back (library->addRecord (record, true, 0, false));
        }

        EXPECT_TRUE (listWhole (library, &c));
        // A JUCE list keeps its own row count; without this refresh selectRows would be held to
        // the old one.
        transferContent.table.updateContent();
        return c;
    }

    void selectRows (int from, int to)
    {
        // Here to is left out while JUCE includes the last row, so selectRows (0, 2) selects rows
        // 0 and 1. Keep from below to: JUCE accepts reversed ends and would select rows for an
        // empty range.
        transferContent.table.selectRangeOfRows (from, to - 1);
    }

    juce::SparseSet<int> rowSet (int from, int to)
    {
        juce::SparseSet<int> rows;
        // Ends before to, like selectRows, but equal bounds give an empty set. The table's own
        // selection is not touched.
        rows.addRange ({ from, to });
        return rows;
    }

    /** Makes a sound current without going through the player's loading. */
    boost::shared_ptr<QLCFDictionary> loadSound (int type, int recID, const juce::File& file)
    {
        playerAttributes sound;
        sound.sourceType = type;
        sound.currentRecID = recID;
        sound.sourceFile = file;
        sound.sourcePath = file.getFullPathName();
        sound.metadata = boost::make_shared<QLCFDictionary>();
        controller().setPlayerAttributes (sound);
        // Read back from the controller rather than from the local struct, so a test that fills it
        // in changes the dictionary the getter hands out.
        return controller().getPlayerAttributes().metadata;
    }
};
}
