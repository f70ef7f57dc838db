#include "scanning/dialogs/QLScanJob.h"

#include "database/controller/QLDatabaseController.h"
#include "foundation/files/FileNameHelpers.h"
#include "foundation/values/QLCFDictionary.h"
#include "scanning/dialogs/QLScannerDialog.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/QLScanArtwork.h"
#include "scanning/dialogs/QLScanRunLink.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "widgets/native/QLPathComponents.h"

#include <memory>

QLScanJob::QLScanJob (QLScannerDialog& owner, const juce::File& f, QLScannerCollector::Record initial,
                      bool shouldReadMetadata, QLScannerCollector::Handle c)
    : juce::ThreadPoolJob ("QLScannerJob"), run (owner.getRunLink()), file (f), logScans (owner.shouldLogScans()),
      initialMetadata (initial), readMetadata (shouldReadMetadata), collector (std::move (c))
{
    owner.jobStarted();
}

QLScanJob::~QLScanJob()
{
    // A file that gave no record (or whose job never ran) no longer holds back the records
    // queued after it.
    if (collector != nullptr && ! recordAdded)
        collector->settle (file.getFullPathName());
    collector.reset();
    // The pool takes a finished job off its list before it deletes it.
    if (const auto dialog = run->use())
        dialog->jobEnded();
}

juce::ThreadPoolJob::JobStatus QLScanJob::runJob()
{
    if (shouldExit() || run->jobsHaveStopped())
        return jobHasFinished;

    try
    {
        scanFile();
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Scan job exception:" + file.getFullPathName());
    }
    return jobHasFinished;
}

void QLScanJob::scanFile()
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return;
    if (logScans)
        juce::Logger::writeToLog (path);

    // Reading a file is where a damaged one can take the process down: while it is read the crash
    // marker names it.
    struct ReadingNote
    {
        ReadingNote (QLScanRunLink& r, const juce::String& p) : run (r), path (p)
        {
            if (const auto dialog = run.use())
                dialog->startedReading (path);
        }
        ~ReadingNote()
        {
            if (const auto dialog = run.use())
                dialog->finishedReading (path);
        }
        QLScanRunLink& run;
        juce::String path;
    };
    std::unique_ptr<MetadataIO> reader;
    {
        const ReadingNote reading (*run, path);
        QLAudioScanner scanner (file);
        reader.reset (scanner.openMetadataIODefault (readMetadata));
    }
    // A read that returns after the run gave up on it is dropped here.
    if (! run->use())
        return;
    if (reader == nullptr || reader->getTotalFrames() <= 0)
    {
        if (const auto dialog = run->use())
            dialog->reportUnreadable (path);
        return;
    }
    if (const auto dialog = run->use())
        for (const auto& note : reader->getReadNotes())
            dialog->writeToImportLog (note);

    auto record = reader->getMetadata();
    if (record == nullptr)
        return;

    // An embedded picture is kept as a folder picture is: bounded, and no larger than the box.
    if (record->getValueType ("Picture") == QLCFDictionary::typeData)
        if (const auto embedded = record->getData ("Picture"))
        {
            if (auto picture = QLScanArtwork::fitted (*embedded))
                record->setData (*picture, "Picture");
            else
            {
                record->removeValue ("Picture");
                if (embedded->getSize() > QLScanArtwork::maxPictureBytes)
                    if (const auto dialog = run->use())
                        dialog->writeToImportLog ("Embedded picture left out, larger than " + juce::String ((int) (QLScanArtwork::maxPictureBytes >> 20))
                                                  + " MB (" + juce::String ((juce::int64) embedded->getSize()) + " bytes): " + path);
            }
        }

    // The gateway's finished record names the file's folder and whether the file is one of a
    // split set: taken before the run's own values go on top, they spare looking both up again.
    const bool finishedByGateway = record->hasKey ("Pathname") && record->getString ("Filename") == file.getFileName();
    const auto folderPath = finishedByGateway ? record->getString ("Pathname") : getPathComponents (file);
    const bool mayBeSplitSet = ! finishedByGateway || record->hasKey ("Split");

    if (! record->hasKey ("Picture") || record->isNull ("Picture"))
    {
        juce::StringArray notRead;
        if (auto picture = run->folderArtwork().find (file.getParentDirectory(), run->jobsStoppedFlag(), notRead))
            record->setData (*picture, "Picture");
        if (const auto dialog = run->use())
            for (const auto& line : notRead)
                dialog->writeToImportLog (line);
    }

    if (initialMetadata != nullptr)
        record->addEntriesFrom (*initialMetadata);

    const auto source = record->getString ("Source");
    if (source.isNotEmpty())
        parseTrackAndIndexFromName (source, *record);

    const auto trackNames = mayBeSplitSet ? QLAudioScanner::getSplitSetTrackNames (file) : juce::String();
    if (trackNames.isNotEmpty())
        record->setString (trackNames, "ixmlTrackLayout");

    // The duplicate test by library path is the adder's, made just before it writes: asked from
    // every pool thread, the library's lock made each of the adder's writes queue behind them.
    // The library makes the record's row here, beside the other jobs, rather than on its one
    // writer, which every record of the run passes through.
    QLDatabaseController::PreparedRecord prepared;
    {
        const auto dialog = run->use();
        if (! dialog)
            return;
        if (auto* database = dialog->getDatabase())
            prepared = database->prepareNewRecord (*record);
    }
    collector->add (path, record, folderPath + "/" + file.getFileName(), std::move (prepared));
    recordAdded = true;

    if (const auto dialog = run->use())
        dialog->countScanned();
}
