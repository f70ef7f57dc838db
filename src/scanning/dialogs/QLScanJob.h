#pragma once

#include "scanning/dialogs/QLScannerCollector.h"

#include "QLJuce.h"

class QLScannerDialog;

/** One file of an import run, read on a pool thread: the gateway's record, the folder's artwork
    when the file carries none, the run's own values (from a text export or a playlist) on top,
    then the record joins its collector with the library path of its duplicate test. Failures go to
    the dialog's error count and import log. Owned by the pool, which deletes it when finished. */
class QLScanJob : public juce::ThreadPoolJob
{
public:
    QLScanJob (QLScannerDialog& dialog, const juce::File& file, QLScannerCollector::Record initialMetadata,
               bool readMetadata, QLScannerCollector::Handle collector);

    ~QLScanJob() override;

    JobStatus runJob() override;
    void scanFile();

private:
    QLScannerDialog& dialog;
    juce::File file;
    QLScannerCollector::Record initialMetadata;
    bool readMetadata;
    QLScannerCollector::Handle collector;
};
