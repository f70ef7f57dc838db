/*
 * Each transfer builds one QLFileConversion, blocks until it ends, and keeps the written files and
 * the metadata until the next transfer. spotTransferredFiles reads that kept state, so it has to
 * run before transferFile is called again.
 */
#include "transfer/services/QLFileXfer.h"

#include "spotting/services/QLDAWSpot.h"
#include "transfer/services/QLFileConversion.h"

#include <boost/make_shared.hpp>

QLFileXfer::Factory QLFileXfer::factory;

QLFileXfer::QLFileXfer (bool transfer, const juce::ValueTree& transferOptions, std::function<void()> completion)
    : transferFiles (transfer), options (transferOptions), onComplete (std::move (completion))
{
}

QLFileXfer::~QLFileXfer() = default;

boost::shared_ptr<QLFileXfer> QLFileXfer::create (bool transfer, const juce::ValueTree& transferOptions)
{
    // A factory may answer null to decline, and the standard object is then made.
    if (factory)
        if (auto made = factory (transfer, transferOptions))
            return made;

    return boost::make_shared<QLFileXfer> (transfer, transferOptions);
}

void QLFileXfer::setProgress (int done, int total)
{
    progressText = "Transferring " + juce::String (done) + " of " + juce::String (total);
}

juce::int64 QLFileXfer::transferFile (const juce::String& sourcePath, boost::shared_ptr<QLCFDictionary> metadata,
                                      const juce::String& transferFolder, int transferOption)
{
    // Cleared up front, so a failed transfer does not show the files of the one before; the
    // metadata is replaced whatever the outcome.
    writtenFiles.clear();
    lastMetadata = metadata;

    juce::int64 frames = -1;
    try
    {
        QLFileConversion conversion (transferFiles, options);
        const auto prepared = conversion.setupSound (sourcePath, metadata, transferFolder, transferOption);
        if (prepared.isNotEmpty())
        {
            juce::Logger::writeToLog ("Transfer failed: " + prepared);
            frames = 0;
        }
        else
        {
            // Without a Lua state there is no progress callback, and the call blocks until the
            // thread ends.
            frames = conversion.runAndWait (nullptr);
            if (frames > 0)
                for (auto& path : conversion.getTransferredFiles())
                    writtenFiles.add (juce::File (path));
            else if (frames == 0)
                frames = -1;
        }
    }
    catch (const juce::String& text)
    {
        juce::Logger::writeToLog ("Transfer failed: " + text);
        frames = 0;
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Transfer failed with an exception: " + sourcePath);
        frames = 0;
    }

    // Runs after success and failure alike, once the file list is settled but before the caller
    // has the frame count.
    if (onComplete)
        onComplete();

    return frames;
}

int spotTransferredFiles (const QLFileXfer& transfer, int spotIndex, QLDAWSpot& spotter)
{
    const auto& options = transfer.getOptions();
    // Regions go onto tracks when the option is missing.
    const bool onTrack = (bool) options.getProperty ("spotOntoTrack", true);
    int spotted = 0;

    for (auto& file : transfer.getWrittenFiles())
    {
        if (! file.existsAsFile())
            continue;

        // The spotter takes file and metadata as state, so both are set before each spot call.
        spotter.setSourceFile (file);
        spotter.setMetadata (transfer.getLastMetadata());
        const auto result = spotter.spot (file.getFileNameWithoutExtension(), 0, 0, onTrack ? 0 : -1,
                                          spotIndex + spotted, 0);
        juce::Logger::writeToLog ("Spotted " + file.getFullPathName() + " result:" + juce::String (result));
        // Skipped files use up no index: from index 3, with the second of three files gone, the
        // others get 3 and 4 and the answer is 2.
        ++spotted;
    }

    return spotted;
}
