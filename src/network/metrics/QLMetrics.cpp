/*
 * Records searches, tags, transfers and spots in a local SQLite store. The constructor opens or
 * renews the file, makes the tables, runs upgrade and only then sets database; if that fails
 * early, database stays null and the log methods return without writing. Each insert runs under
 * the object's lock, while a separate creation lock guards the making and deleting of the shared
 * instance.
 */
#include "network/metrics/QLMetrics.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SQLiteValues.h"
#include "platform/system/QLFileCreationTime.h"

#include <boost/make_shared.hpp>

namespace
{
std::atomic<QLMetrics*> qlMetricsInstance { nullptr };
juce::CriticalSection qlMetricsCreationLock;
// Read and written under qlMetricsCreationLock. That lock is re-entrant, so it would let the
// constructing thread in again; this flag is what stops the recursion.
bool qlMetricsCreating = false;
// Counts each run of the constructor, including those that end without a usable store.
std::atomic<int> qlMetricsConstructions { 0 };

bool qlMetricsHasColumn (QLSQLite& database, const juce::String& column)
{
    // Each row of table_info describes one column, with its name at index 1, after the column
    // number.
    auto statement = database.prepare ("PRAGMA table_info(`log_filetransfer`)");
    if (statement == nullptr || statement->execute().isNotEmpty())
        return false;

    // An empty row marks the end of the result.
    for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
        if (row.size() > 1 && sqliteRowGetString (row, 1) == column)
            return true;

    return false;
}

juce::File& qlMetricsStoreOverride()
{
    // Made on first use, so it does not depend on the order in which statics of other source files
    // are built. A default File means no override.
    static juce::File file;
    return file;
}
}

QLMetrics* QLMetrics::getInstance()
{
    // The fast path reads the atomic pointer: a thread that sees it set also sees the finished
    // object, because the pointer is stored (release) only after construction.
    if (auto* existing = qlMetricsInstance.load (std::memory_order_acquire))
        return existing;

    const juce::ScopedLock sl (qlMetricsCreationLock);

    // Another thread may have finished the store while this one waited for the lock.
    if (auto* existing = qlMetricsInstance.load (std::memory_order_acquire))
        return existing;

    if (qlMetricsCreating)
    {
        jassertfalse; // the store's constructor asked for the store
        return nullptr;
    }

    qlMetricsCreating = true;
    // The override is read only here, so setting it after the first use has no effect until
    // deleteInstance has run.
    auto* created = new QLMetrics (qlMetricsStoreOverride() != juce::File() ? qlMetricsStoreOverride()
                                                                              : getDefaultStoreFile());
    qlMetricsInstance.store (created, std::memory_order_release);
    qlMetricsCreating = false;
    return created;
}

void QLMetrics::deleteInstance()
{
    const juce::ScopedLock sl (qlMetricsCreationLock);
    // The pointer is emptied before the object is destroyed, so getInstance cannot hand out a
    // store that is being deleted. Threads that fetched the pointer earlier must have finished
    // with it.
    delete qlMetricsInstance.exchange (nullptr);
}

juce::File QLMetrics::getDefaultStoreFile()
{
    return QLApplication::getInstance()->getSupportFolder().getChildFile ("metrics.sqlite");
}

void QLMetrics::setStoreFileOverride (const juce::File& file)
{
    qlMetricsStoreOverride() = file;
}

int QLMetrics::getConstructionCount()
{
    return qlMetricsConstructions.load();
}

juce::String QLMetrics::getUserAgent()
{
    // An application App of version 2.1 gives App/Win-2.1. upgrade relies on the slash to cut the
    // name off again.
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        return application->getApplicationName() + "/Win-" + application->getApplicationVersion();

    return "quillon/Win";
}

namespace
{
    // The store with the journal files SQLite keeps beside it: a journal left by an ended run must
    // not be replayed into a log started afresh under the same name.
    void deleteMetricsStore (const juce::File& storeFile)
    {
        storeFile.deleteFile();
        // SQLite appends these to the full file name, extension included: metrics.sqlite has
        // metrics.sqlite-wal beside it.
        for (const auto* suffix : { "-wal", "-shm", "-journal" })
            storeFile.getSiblingFile (storeFile.getFileName() + suffix).deleteFile();
    }
}

// Opening or the first statement may fail; the file is then deleted, so that a later run can start
// with a new one, and this object stays without a database.
QLMetrics::QLMetrics (const juce::File& storeFile, juce::Time now)
{
    ++qlMetricsConstructions;

    // The log starts afresh about every four weeks, counted from when its file was made.
    if (storeFile.existsAsFile() && qlFileCreationTime (storeFile) < now - juce::RelativeTime::days (maximumAgeDays))
        deleteMetricsStore (storeFile);

    // SQLite creates a missing file but not a missing folder.
    storeFile.getParentDirectory().createDirectory();
    auto opened = boost::make_shared<QLSQLite>();
    const auto error = opened->open (storeFile.getFullPathName(), false);

    if (error.isNotEmpty())
    {
        juce::Logger::writeToLog ("QLMetrics: unable to open " + storeFile.getFullPathName() + ": " + error);
        // This is the only reference, so the reset closes the connection first; Windows does not
        // delete a file that SQLite still holds open.
        opened.reset();
        deleteMetricsStore (storeFile);
        return;
    }

    // The first statement is the corruption test: a file that is no SQLite database fails it.
    if (opened->execute ("CREATE TABLE IF NOT EXISTS `log_analytics` (`log_id` integer primary key autoincrement,"
                         "`timestamp` date,`data` text)") != 0)
    {
        juce::Logger::writeToLog ("Database Corrupt");
        opened.reset();
        deleteMetricsStore (storeFile);
        return;
    }

    // A usage log written after every transferred file, often from several conversions at once: in
    // write-ahead mode with NORMAL sync each write stays whole and the log consistent, and a
    // logged transfer waits for no disk sync (the log syncs when it checkpoints); a power cut may
    // lose the last rows, never the file.
    opened->execute ("PRAGMA journal_mode = WAL");
    opened->execute ("PRAGMA synchronous = NORMAL");

    // IF NOT EXISTS keeps the tables and rows of a store from an earlier run, so these statements
    // run at every start. A changed column list here would not reach such a store; that takes a
    // step in upgrade.
    opened->execute ("CREATE TABLE IF NOT EXISTS `log_searches` (`log_id` integer primary key,`identifier` text,"
                     "`username` text,`timestamp` date, `query_id` integer, `text` text, `total` integer,"
                     "`locked` integer, `submitted` integer)");
    opened->execute ("CREATE TABLE IF NOT EXISTS `log_auditions` (`log_id` integer primary key,`identifier` text,"
                     "`username` text,`timestamp` date, `soundfile` text, `auditiontime` time, `submitted` integer)");
    opened->execute ("CREATE TABLE IF NOT EXISTS `log_tags` (`log_id` integer primary key,`identifier` text,"
                     "`username` text,`timestamp` date, `soundfile` text, `submitted` integer)");
    opened->execute ("CREATE TABLE IF NOT EXISTS `log_transfers` (`log_id` integer primary key,`timestamp` date,"
                     " `soundfile` text, `panelpath` text, `submitted` integer)");

    // The file-transfer log keeps the statement the program has always used (its odd `data` type
    // and the run of white space included), so stores written by earlier versions read the same.
    opened->execute ("CREATE TABLE IF NOT EXISTS `log_filetransfer` (`log_id` integer primary key,`identifier` text,"
                     "`username` text,`timestamp` data,`xfer_umid` text,`destfile` text,`dest_filename` text,"
                     "`dest_metadata` blob,`used` integer,`main_stem` integer,`mac_path` integer,"
                     "`hidden` integer default 0,\t\t\t\t\t   `xfer_source_filepath` text,`xfer_totalframes` integer,"
                     "`xfer_pitch` real,`xfer_regionin` real,`xfer_regionout` real,`xfer_spotasregion` integer,"
                     "`xfer_handlein` real,`xfer_handleout` real,`xfer_sr_diff` real,`xfer_sumtomono` integer,"
                     "`vstinfo` blob,`channelinfo` text)");
    opened->execute ("CREATE INDEX IF NOT EXISTS `timestampindex` ON `log_filetransfer` (timestamp)");
    opened->execute ("CREATE INDEX IF NOT EXISTS `mainstemindex` ON `log_filetransfer` (`main_stem`)");
    opened->execute ("CREATE INDEX IF NOT EXISTS `macpathindex` ON `log_filetransfer` (`mac_path`)");
    opened->execute ("CREATE INDEX IF NOT EXISTS `hiddenindex` ON `log_filetransfer` (`hidden`)");
    opened->execute ("CREATE TABLE IF NOT EXISTS `log_spotting` (`log_id` integer primary key autoincrement,"
                     "`timestamp` text,`daw` text,`spot_as_region` integer default 0,\t\t\t\t\t   `destination_filepath` text,"
                     "`region_name` text,`total_frames` integer,`sample_rate` integer,`handle_frame_in` integer,"
                     "`handle_frames_out` integer,`start_sample` integer,\t\t\t\t\t   `stop_sample` integer,"
                     "`spot_in_time` integer,`spot_onto_track` integer default 0,`spot_into_streams` integer default 0)");
    opened->execute ("CREATE TABLE IF NOT EXISTS `schema` (`schema` TEXT NOT NULL default '',`version` INTEGER)");

    // Comes after the tables, because it reads `schema` and alters `log_filetransfer`.
    upgrade (*opened);
    // Set last, so database refers to a store only once its tables and columns have been dealt
    // with.
    database = opened;
}

// Brings `log_filetransfer` up to schemaVersion. A new store has no row in `schema`, gets one with
// version 0 and so passes through every step: dbuuid, dbrecid and useragent are added. A store at
// version 1 gets useragent only. An early return leaves the recorded version as it was, so the
// next start tries again.
void QLMetrics::upgrade (QLSQLite& store)
{
    int version = 0;

    try
    {
        auto statement = store.prepare ("select `version` from `schema`");
        if (statement == nullptr || statement->execute().isNotEmpty())
            return;

        auto row = statement->fetchRow();

        if (row.empty())
        {
            auto insert = store.prepare ("INSERT into `schema` (`schema`,`version`) VALUES (?,0)");
            if (insert != nullptr)
            {
                // Only the part before the slash is kept: App/Win-2.1 is stored as App.
                insert->bindString (1, getUserAgent().upToFirstOccurrenceOf ("/", false, false));
                insert->run();
            }
        }
        else
        {
            version = sqliteRowGetInt (row, 0);
        }
    }
    catch (...)
    {
        return;
    }

    if (version == schemaVersion)
        return;

    // Columns that versions 1 and 2 added. A store that has one already (written before its
    // version was kept) would refuse the statement, so it is not asked.
    auto addColumn = [&store] (const char* name, const char* definition)
    {
        if (! qlMetricsHasColumn (store, name))
            store.execute (juce::String ("ALTER TABLE `log_filetransfer` ADD COLUMN ") + definition);
    };

    if (version == 0)
    {
        addColumn ("dbuuid", "`dbuuid` TEXT");
        // SQLite accepts a new NOT NULL column only with a default other than NULL, which the
        // existing rows then take.
        addColumn ("dbrecid", "`dbrecid` INTEGER NOT NULL DEFAULT 0");
    }

    if (version == 0 || version == 1)
        addColumn ("useragent", "`useragent` TEXT");

    // A newer store than this program knows is set back without an upgrade.
    store.execute ("UPDATE `schema` SET `version` =" + juce::String (schemaVersion));
}

QLMetrics::~QLMetrics()
{
    // Waits for a log call in progress on another thread before the database goes.
    const juce::ScopedLock sl (lock);
    database = nullptr;

    // A store deleted without deleteInstance (a test's own) must not leave the pointer dangling.
    auto* self = this;
    // The exchange succeeds only if this object is the shared one, so deleting a separate store
    // leaves the shared pointer alone. After deleteInstance the pointer is already null and
    // nothing changes.
    qlMetricsInstance.compare_exchange_strong (self, nullptr);
}

namespace
{
juce::String qlMetricsTimestamp()
{
    // Local time, with zero-padded fields from year down to second, so comparing the texts
    // compares the clock times.
    return juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H:%M:%S");
}
}

// A search without text leaves no row. The columns not named in the insert, such as `username` and
// `submitted`, stay NULL, and SQLite numbers `log_id` itself.
void QLMetrics::logSearch (const juce::String& text, int total, bool locked)
{
    if (text.isEmpty())
        return;

    const juce::ScopedLock sl (lock);

    if (database == nullptr)
        return;

    // An exception from the statement ends here as a log line and does not reach the caller.
    try
    {
        auto statement = database->prepare ("INSERT INTO `log_searches` (`timestamp`,`text`,`total`,`locked`) values(?,?,?,?)");
        if (statement == nullptr)
            return;

        // Parameters count from 1, in the order of the question marks.
        statement->bindString (1, qlMetricsTimestamp());
        statement->bindString (2, text);
        statement->bindInt (3, total);
        statement->bindInt (4, locked ? 1 : 0);
        statement->run();
    }
    catch (...)
    {
        juce::Logger::writeToLog ("QLMetrics: search log write failed");
    }
}

// Follows the pattern of logSearch, but accepts an empty sound file.
void QLMetrics::logTag (const juce::String& soundFile)
{
    const juce::ScopedLock sl (lock);

    if (database == nullptr)
        return;

    try
    {
        auto statement = database->prepare ("INSERT INTO `log_tags` (`timestamp`,`soundfile`) values(?,?)");
        if (statement == nullptr)
            return;

        statement->bindString (1, qlMetricsTimestamp());
        statement->bindString (2, soundFile);
        statement->run();
    }
    catch (...)
    {
        juce::Logger::writeToLog ("QLMetrics: tag log write failed");
    }
}

// Writes the short record of source and target folder; logFileTransfer keeps the detailed one in a
// table of its own.
void QLMetrics::logTransfer (const juce::String& sourcePath, const juce::String& transferFolder)
{
    const juce::ScopedLock sl (lock);

    if (database == nullptr)
        return;

    try
    {
        auto statement = database->prepare ("INSERT INTO `log_transfers` (`timestamp`,`soundfile`,`panelpath`) values(?,?,?)");
        if (statement == nullptr)
            return;

        statement->bindString (1, qlMetricsTimestamp());
        statement->bindString (2, sourcePath);
        statement->bindString (3, transferFolder);
        statement->run();
    }
    catch (...)
    {
        juce::Logger::writeToLog ("QLMetrics: transfer log write failed");
    }
}

// Does two jobs: for a main stem it first tells the listeners of fileTransferred, then it writes
// the row. The listeners are told even when there is no database, and other stems are logged
// without a signal.
void QLMetrics::logFileTransfer (const juce::String& destinationName, const juce::String& destinationPath,
                                 const juce::String& transferUmid, bool mainStem, boost::shared_ptr<QLCFDictionary> metadata)
{
    // A transfer into the sampler is logged under the destination ":sampler:", which names no
    // file: its listeners get no file for it.
    if (mainStem)
        fileTransferred (transferUmid, juce::File::isAbsolutePath (destinationPath) ? juce::File (destinationPath) : juce::File(),
                         destinationName, true, metadata);

    // Taken only after the listeners have run, so a slow one does not hold up log writes on other
    // threads.
    const juce::ScopedLock sl (lock);

    if (database == nullptr)
        return;

    try
    {
        // Stays empty without metadata, which the binding below turns into NULL.
        juce::String metadataText;
        if (metadata != nullptr)
            metadataText = metadata->toXmlString ("MAGIC", false);

        const auto userAgent = getUserAgent();

        auto statement = database->prepare ("INSERT INTO `log_filetransfer` (`xfer_umid`,`timestamp`,`destfile`,`dest_filename`,"
                                            "`main_stem`, `mac_path`,`dest_metadata`, `dbuuid`,`dbrecid`,`useragent`)"
                                            " VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)");
        if (statement == nullptr)
            return;

        // The numbers follow the column list of the insert, not the order of this method's
        // parameters: the umid is ?1 and the destination name ?4.
        statement->bindString (1, transferUmid);
        statement->bindString (2, qlMetricsTimestamp());
        statement->bindString (3, destinationPath);
        statement->bindString (4, destinationName);
        statement->bindInt (5, mainStem ? 1 : 0);
        statement->bindInt (6, 0);

        // True only if metadata gave the text, so it also stands for the null test that the uses
        // of metadata below need.
        const bool hasBlob = metadataText.isNotEmpty();
        if (hasBlob)
        {
            // The byte count leaves out the terminating zero, so the blob holds the XML text
            // alone.
            statement->bindMemoryBlock (7, boost::make_shared<juce::MemoryBlock> (metadataText.toRawUTF8(),
                                                                                metadataText.getNumBytesAsUTF8()));
        }
        else
        {
            statement->bind (7, SQLiteNull());
        }

        const auto databaseId = hasBlob ? metadata->getString ("_XferDBUUID") : juce::String();
        if (databaseId.isNotEmpty())
        {
            statement->bindString (8, databaseId);
            // A record id is stored only together with the UUID of its database; 0 stands in when
            // the metadata has none.
            statement->bindInt (9, metadata->getInt ("_XferRecID", 0));
        }
        else
        {
            // The UUID may be NULL, but `dbrecid` is declared NOT NULL, so it gets 0 instead.
            statement->bind (8, SQLiteNull());
            statement->bindInt (9, 0);
        }

        statement->bindString (10, userAgent);
        statement->run();
    }
    catch (...)
    {
        juce::Logger::writeToLog ("QLMetrics: file transfer log write failed");
    }
}

// The keys of values are parameter numbers: the caller fills 1 to 13 in the order of the column
// list, so 1 is `daw`, 6 is `sample_rate` and 13 is `spot_into_streams`. A new column has to keep
// list, question marks and keys in step.
void QLMetrics::logSpotting (std::map<int, boost::any> values)
{
    const juce::ScopedLock sl (lock);
    if (database == nullptr)
        return;

    auto statement = database->prepare ("INSERT INTO `log_spotting` (`daw`,`spot_as_region`,`destination_filepath`,"
                                        "`region_name`,`total_frames`,`sample_rate`,`handle_frame_in`,`handle_frames_out`,"
                                        "`start_sample`,`stop_sample`,`spot_in_time`,`spot_onto_track`,`spot_into_streams`,"
                                        "`timestamp`) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    if (statement == nullptr)
        return;

    // `timestamp` is the last of the 14 columns. This replaces anything the caller put under 14,
    // and since the map came by value, the caller's own stays unchanged.
    values[14] = qlMetricsTimestamp();
    if (! statement->bindAllAndRun (values))
        juce::Logger::writeToLog ("QLMetrics: unable to log a spot");
}
