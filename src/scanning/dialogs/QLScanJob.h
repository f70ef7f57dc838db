#pragma once

#include "scanning/dialogs/QLScannerCollector.h"

#include "QLJuce.h"

#include <memory>

class QLScanRunLink;
class QLScannerDialog;

/** One file of an import run, read on a pool thread: the gateway's record, the folder's artwork
    when the file carries none, the run's own values (from a text export or a playlist) on top,
    then the record joins its collector with the library path of its duplicate test. Failures go to
    the dialog's error count and import log. Owned by the pool, which deletes it when finished.

    It reaches the dialog only through the run's link, and never while it reads: a job whose read
    hangs in the kernel when the run is cancelled is abandoned, and once its read returns it drops
    what it read. */
class QLScanJob : public juce::ThreadPoolJob
{
public:
    QLScanJob (QLScannerDialog& dialog, const juce::File& file, QLScannerCollector::Record initialMetadata,
               bool readMetadata, QLScannerCollector::Handle collector);

    ~QLScanJob() override;

    JobStatus runJob() override;
    void scanFile();

private:
    std::shared_ptr<QLScanRunLink> run;
    juce::File file;
    bool logScans;
    QLScannerCollector::Record initialMetadata;
    bool readMetadata;
    QLScannerCollector::Handle collector;
    /** The record is in the collector: the unit needs no word that it gave none. */
    bool recordAdded = false;
};
