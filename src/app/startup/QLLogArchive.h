#pragma once

#include "QLJuce.h"

/** Keeps the previous runs' logs: at start-up the last log file goes into an SQLite archive
    (table `log`: the archiving time as "%Y-%m-%d %H:%M:%S" local time, primary key, and the log's
    bytes), rows two weeks old or older are deleted and the archive is vacuumed. Logs of
    10 MiB or more are not archived. Used on the message thread by the initializer. */
class QLLogArchive
{
public:
    /** The given time, in local time, as "%Y-%m-%d %H:%M:%S". */
    static juce::String formatTimestamp (juce::Time time);

    /** Archives the log into the archive file (created when missing) as of the given time. Two
        archivings within one second would share a key: the second is stored a second later.
        True when a row was written. Nothing is deleted here; the caller deletes the log. A log
        that is no regular file is not read, nor is one of maximumLogSize bytes or more; when
        given, refusal is set to a line for the log that says why the log was not archived (a
        log that is no regular file or too large, an archive that did not open), empty
        otherwise. */
    static bool archive (const juce::File& logFile, const juce::File& archiveFile, juce::Time now,
                         juce::String* refusal = nullptr);

    static constexpr juce::int64 maximumLogSize = 10485760;
};
