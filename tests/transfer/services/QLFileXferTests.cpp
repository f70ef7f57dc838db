/*
 * Runs one real transfer and follows its result to the spotting step. The test writes a short WAV,
 * transfers it into an empty folder under the naming scheme and format held in a value tree, and
 * hands the transfer to a recording spotter that notes what it was asked to place. The list of
 * written files ties the steps together: it holds one entry after the success and is empty after
 * the failure.
 */
#include "QLTestSupport.h"

#include "foundation/values/QLCFDictionary.h"
#include "scanning/services/QLAudioScanner.h"
#include "spotting/services/QLDAWSpot.h"
#include "transfer/services/QLFileXfer.h"

#include <boost/make_shared.hpp>

namespace
{
void writeTestWav (const juce::File& file, int frames)
{
    juce::AudioBuffer<float> buffer (1, frames);
    for (int i = 0; i < frames; ++i)
        buffer.setSample (0, i, 0.25f * std::sin ((float) i * 0.05f));
    std::unique_ptr<juce::OutputStream> out (file.createOutputStream().release());
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (out.get(), 48000.0, 1, 24, {}, 0));
    // The writer owns the stream from here and deletes it in its own destructor, so this pointer
    // lets go to prevent a second delete.
    out.release();
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

struct RecordingSpotter : public QLDAWSpot
{
    int spot (const juce::String& name, int, int, int stream, int track, int) override
    {
        // Joined as name:stream:track, so a single string comparison checks both the number of
        // calls and their arguments.
        calls.add (name + ":" + juce::String (stream) + ":" + juce::String (track));
        return 0;
    }
    juce::StringArray calls;
};

TEST (QLFileXfer, ATransferWritesTheSourceIntoTheFolderAndSpotsWhatItWrote)
{
    qltest::TempFolder folder;
    const auto source = folder.child ("boom.wav");
    writeTestWav (source, 4800);
    folder.child ("out").createDirectory();

    juce::ValueTree options ("valuePrefs");
    options.setProperty ("spotOntoTrack", false, nullptr);
    options.setProperty ("fileType", "wav", nullptr);
    options.setProperty ("filenameScheme", "<Filename:1>", nullptr);
    options.setProperty ("filenameLimit", 31, nullptr);
    options.setProperty ("sampleRate", 48000, nullptr);
    options.setProperty ("bitDepth", 24, nullptr);
    auto transfer = QLFileXfer::create (true, options);
    transfer->setProgress (2, 5);
    EXPECT_EQ (transfer->getProgressText(), "Transferring 2 of 5");

    const auto frames = transfer->transferFile (source.getFullPathName(), QLAudioScanner (source).getMetadata(),
                                                folder.child ("out").getFullPathName(), 0);
    EXPECT_EQ (frames, 4800);
    ASSERT_EQ (transfer->getWrittenFiles().size(), 1);
    EXPECT_TRUE (folder.child ("out/boom.wav").existsAsFile());

    RecordingSpotter spotter;
    EXPECT_EQ (spotTransferredFiles (*transfer, 3, spotter), 1);
    // The 3 passed above arrives as the track, and the name comes without its extension.
    EXPECT_EQ (spotter.calls.joinIntoString (","), "boom:-1:3");

    // A missing source is an error the transfer reports: nothing written, nothing to spot.
    EXPECT_EQ (transfer->transferFile (folder.child ("none.wav").getFullPathName(), {}, folder.child ("out").getFullPathName(), 0), 0);
    EXPECT_TRUE (transfer->getWrittenFiles().isEmpty());
}
}
