#pragma once

#include "QLJuce.h"

#include <map>

/**
    One folder of a background scan ("scannerJob"), run on the scanner's pool: compares the
    folder's candidate files with the library records of that folder, reads the new and changed
    ones through the metadata gateway into the scan storage, and notes the records whose files it
    did not find. Made by QLAudioScannerThread's walk and deleted by the pool.
*/
class QLAudioScannerThreadPoolJob : public juce::ThreadPoolJob
{
public:
    /** Full native path -> last modification time; every file lies in the same folder. */
    using FileMap = std::map<juce::String, juce::Time>;

    explicit QLAudioScannerThreadPoolJob (FileMap files);

    JobStatus runJob() override;

    /** A stored time this close to the file's (plus the zone's UTC offset at that time) counts as
        unchanged: file systems and copies round times, and some stores kept local time. */
    static bool isUnchanged (juce::Time stored, juce::Time onDisk);

private:
    FileMap files;

    JUCE_DECLARE_NON_COPYABLE (QLAudioScannerThreadPoolJob)
};
