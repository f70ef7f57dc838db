#pragma once

#include "QLJuce.h"

#include <boost/any.hpp>

#include <map>

#include <boost/shared_ptr.hpp>
#include <boost/signals2.hpp>

#include <atomic>

class QLCFDictionary;
class QLSQLite;

/**
    The usage log: one SQLite file ("metrics.sqlite" in the support folder) with the search log
    (log_searches), tag assignments (log_tags), transfers (log_transfers), the file-transfer log
    (log_filetransfer: one row per file the conversion engine writes, which the transfer history
    reads back through getDatabase) and spotting operations (log_spotting). A file made more
    than four weeks ago is deleted at the start, so the log starts afresh about monthly; a file
    that cannot be opened or fails its first statement ("Database Corrupt") is deleted and the log
    stays off for the run.

    A process-wide singleton. getInstance may be called from any thread: the instance pointer is
    atomic and creation happens once, under the store's own lock. Writes take the store's lock as
    well as the SQLite lock, so they may come from any thread too; caller texts are always bound,
    never spliced into SQL.
*/
class QLMetrics
{
public:
    /** The store, created (and its file opened) on first use; null while the constructor runs
        on another call of this thread (a recursive creation, which is a fault). */
    static QLMetrics* getInstance();
    static void deleteInstance();

    /** Where getInstance opens its store unless a tool or test gave another file. */
    static juce::File getDefaultStoreFile();
    /** Makes getInstance open this file (an empty file undoes it); only before the first use. */
    static void setStoreFileOverride (const juce::File& file);

    /** Opens (or creates) the store and brings its tables up to date; `now` is the moment its
        file's age is measured against. */
    explicit QLMetrics (const juce::File& storeFile, juce::Time now = juce::Time::getCurrentTime());

    /** The schema version this program writes. */
    static constexpr int schemaVersion = 2;
    /** A file made longer ago than this is replaced by an empty one at the start. */
    static constexpr int maximumAgeDays = 28;
    ~QLMetrics();

    bool isOpen() const noexcept  { return database != nullptr; }

    /** One row of the search log; nothing for an empty text or a closed store. */
    void logSearch (const juce::String& text, int total, bool locked);
    void logTransfer (const juce::String& sourcePath, const juce::String& transferFolder);
    /** One row of the tag log for the file given tags. */
    void logTag (const juce::String& soundFile);

    /** One row of log_filetransfer for a written file: the UMID of the transfer, the local time,
        the destination path and name, the main-stem flag, mac_path 0, the record as one line of
        XML ("MAGIC"; NULL without one), the record's database identifier and record id, and the
        user agent. A main stem is first handed to fileTransferred (on the calling thread,
        outside the store's lock), also when the store is closed. */
    void logFileTransfer (const juce::String& destinationName, const juce::String& destinationPath,
                          const juce::String& transferUmid, bool mainStem, boost::shared_ptr<QLCFDictionary> metadata);

    /** One row of log_spotting for a spotted file: the caller's values at 1-13 (DAW, spot as
        region, path, region name, total frames, sample rate, handle in and out in seconds, start
        and stop sample, spot time, region-bin-only and streams flags); 14 is the local time. */
    void logSpotting (std::map<int, boost::any> values);

    /** The open store, or null when it could not be opened. */
    boost::shared_ptr<QLSQLite> getDatabase() const  { return database; }

    /** umid, destination file, destination name, main-stem flag, metadata. */
    boost::signals2::signal<void (const juce::String&, const juce::File&, const juce::String&, bool,
                                  boost::shared_ptr<QLCFDictionary>)> fileTransferred;

    /** "<name>/Win-<version>" of the running application, "quillon/Win" without one. */
    static juce::String getUserAgent();

    /** The number of stores constructed in this process, for the creation checks. */
    static int getConstructionCount();

private:
    /** Reads the schema version (a new store gets version 0) and brings the tables up to it. */
    static void upgrade (QLSQLite& store);

    boost::shared_ptr<QLSQLite> database;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (QLMetrics)
};
