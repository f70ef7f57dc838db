/*
 * Keeps overview blocks and spectrogram thumbnails in SQLite files, one row per path hash. The
 * constructor opens the databases, then createSchema makes the tables, prepares the thumbnail
 * statements that are reused for the object's life, and brings older stores up to date. Loads and
 * stores take the object's lock, check that their database is open, and turn a database error into
 * an empty result or a skipped store, so callers see a cache miss and not an exception. A separate
 * lock guards the pointer to the shared instance.
 */
#include "audition/cache/QLSpectroDBase.h"

#include "app/preferences/QLApplication.h"
#include "app/identity/QLApplicationName.h"
#include "audition/spectrum/QLSpectrumHelpers.h"
#include "database/sqlite/QLSQLite.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "waveform/archiver/QLWaveformArchiver.h"
#include "waveform/pathhash/QLPathHash.h"

namespace
{
juce::CriticalSection& spectroInstanceLock()
{
    static juce::CriticalSection instanceLock;
    return instanceLock;
}

QLSpectroDBase*& spectroInstancePointer()
{
    static QLSpectroDBase* instance = nullptr;
    return instance;
}

// A database that failed to open is still a non-null object, so both tests are needed before use.
bool spectroDbOpen (const boost::shared_ptr<QLSQLite>& db)
{
    return db != nullptr && db->isOpen();
}

juce::String spectroLocalTimestamp()
{
    return juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H:%M:%S");
}

// Runs a prepared statement, swallowing the wrapper's errors (it has logged them already).
bool spectroRun (const boost::shared_ptr<SQLiteStatement>& statement)
{
    if (statement == nullptr)
        return false;
    try
    {
        return statement->run();
    }
    catch (...)
    {
        return false;
    }
}
}

const char* const QLSpectroDBase::corruptedTitle = "Waveform Database Corrupted";
const char* const QLSpectroDBase::corruptedText =
    "The waveform database is corrupted... This is stored in the Application Support folder under \"Caches\".  "
    "This folder should be archived/deleted and the application relaunched";

QLSpectroDBase::Ptr QLSpectroDBase::getInstance()
{
    const juce::ScopedLock sl (spectroInstanceLock());
    // The lock's static is constructed before this one and is therefore destroyed after it. The
    // destructor relies on that order, since it takes the same lock when keeper lets the instance
    // go at exit.
    static Ptr keeper;
    if (spectroInstancePointer() == nullptr)
    {
        keeper = new QLSpectroDBase();
        spectroInstancePointer() = keeper.get();
    }
    return Ptr (spectroInstancePointer());
}

QLSpectroDBase::QLSpectroDBase()
{
    auto application = QLApplication::getInstance();
    // Leaving here keeps the three database pointers null, which the later spectroDbOpen tests
    // treat as closed.
    if (! application->getSupportFolder().isDirectory())
        return;

    const auto caches = application->getCachesFolder();
    caches.getChildFile ("spectral.sqlite").deleteFile();
    caches.getChildFile ("spectraltemp.sqlite").deleteFile();
    // The deletion must come before openOne below, which creates the file again; this is what
    // makes the table of dupes start empty.
    caches.getChildFile ("dupes.sqlite").deleteFile();

    auto openOne = [&caches] (const char* name)
    {
        boost::shared_ptr<QLSQLite> db (new QLSQLite());
        const auto error = db->open (caches.getChildFile (name).getFullPathName(), false);
        if (error.isNotEmpty())
            juce::Logger::writeToLog ("Unable to open " + juce::String (name) + ": " + error);
        // The object is returned even after a failed open. The failure is logged, and one unusable
        // database does not keep the others from working.
        return db;
    };
    dupesDb = openOne ("dupes.sqlite");
    spectrumDb = openOne ("spectrallogtemp.sqlite");
    waveformDb = openOne ("waveforms.sqlite");

    const juce::ScopedLock sl (lock);
    createSchema();
}

QLSpectroDBase::~QLSpectroDBase()
{
    {
        // The prepared statements belong to spectrumDb and go first, because SQLite cannot fully
        // close a connection while it still has unfinalised statements.
        const juce::ScopedLock sl (lock);
        selectSpectralData.reset();
        insertSpectral.reset();
        selectSpectrum.reset();
        insertSpectrum.reset();
    }
    {
        const juce::ScopedLock sl (spectroInstanceLock());
        // An instance made directly, not through getInstance, was never registered, so its end
        // must leave the shared pointer alone.
        if (spectroInstancePointer() == this)
            spectroInstancePointer() = nullptr;
    }
    spectrumDb.reset();
    waveformDb.reset();
    dupesDb.reset();
}

// Runs at each construction, so its statements must be harmless on a store that already exists;
// hence the IF NOT EXISTS throughout. The order matters too: SQLite compiles a statement against
// the present tables, so a table has to exist before a statement on it is prepared.
void QLSpectroDBase::createSchema()
{
    if (spectroDbOpen (waveformDb))
        waveformDb->execute ("CREATE TABLE IF NOT EXISTS `overviews` (`id` INTEGER PRIMARY KEY, `filepath` TEXT, `filepathhash` TEXT, `timestamp` date, `overviews` BLOB)");

    if (spectroDbOpen (dupesDb))
    {
        dupesDb->execute ("CREATE TABLE IF NOT EXISTS `dupes` (`id` integer primary key,`hash` BLOB , `filepath` TEXT, `oversize` INTEGER,`recid` integer)");
        dupesDb->execute ("CREATE INDEX IF NOT EXISTS `hashindex` ON `dupes` (`hash`)");
    }

    // The unique index does more than speed up lookups: it is what makes the REPLACE in
    // storeOverviews remove the old row of the same path. Without it each store would add another
    // row.
    if (spectroDbOpen (waveformDb))
        waveformDb->execute ("CREATE UNIQUE INDEX IF NOT EXISTS `fphash` ON `overviews` (`filepathhash`)");

    if (spectroDbOpen (spectrumDb))
    {
        spectrumDb->execute ("CREATE TABLE IF NOT EXISTS `spectrum` (`id` INTEGER PRIMARY KEY, `filepath` TEXT, `filepathhash` TEXT, `timestamp` date,`data` BLOB)");
        // Uniqueness here makes a second insert for the same hash fail, which is how
        // storeSpectrogram keeps the first thumbnail.
        spectrumDb->execute ("CREATE UNIQUE INDEX IF NOT EXISTS `specfphash` ON `spectrum` (`filepathhash`)");
        spectrumDb->execute ("CREATE TABLE IF NOT EXISTS `spectral` (`id` INTEGER PRIMARY KEY, `file_path` TEXT DEFAULT NULL, `hash` TEXT DEFAULT NULL, `spectraldata` BLOB, `mean` REAL DEFAULT 0.0, `std_dev` REAL DEFAULT 0.0)");
        spectrumDb->execute ("CREATE UNIQUE INDEX IF NOT EXISTS `hashindex` ON `spectral` (`hash`)");

        selectSpectralData = spectrumDb->prepare ("SELECT `spectraldata` from `spectral` where `hash` = ? limit 1");
        insertSpectral = spectrumDb->prepare ("INSERT into `spectral` (`file_path`,`hash`,`spectraldata`,`mean`,`std_dev`) VALUES (?,?,?,?,?)");
        selectSpectrum = spectrumDb->prepare ("SELECT `data` from `spectrum` where `filepathhash` = ? limit 1");
        // SQLite's datetime('now') is in UTC, while storeOverviews writes local time, so the
        // timestamps of the two tables cannot be compared directly.
        insertSpectrum = spectrumDb->prepare ("INSERT into `spectrum` (`filepath`, `filepathhash`,`timestamp`,`data`) VALUES (?,?,datetime('now'),?)");

        spectrumDb->execute ("CREATE TABLE IF NOT EXISTS `schema` (`schema` TEXT NOT NULL default '',`version` INTEGER)");
        resetSchemaVersion (*spectrumDb, getQLApplicationName(), false);
        // Needs the `spectrum` table, which has been created above.
        dropShearedThumbnails (*spectrumDb);
    }

    if (spectroDbOpen (waveformDb))
    {
        waveformDb->execute ("CREATE TABLE IF NOT EXISTS `schema` (`schema` TEXT NOT NULL default '',`version` INTEGER)");
        // Servers run without an application object and mark their rows as such.
        const auto name = juce::JUCEApplicationBase::getInstance() != nullptr ? getQLApplicationName()
                                                                                : juce::String ("qlserver");
        resetSchemaVersion (*waveformDb, name, true);
    }

    // SQLite no longer waits for data to reach the disk, which makes stores faster. A crash of the
    // application alone does no harm, but a power failure can damage the file, a price that suits
    // data which can be computed again.
    if (spectroDbOpen (spectrumDb))
        spectrumDb->execute ("PRAGMA synchronous=OFF");
    if (spectroDbOpen (waveformDb))
        waveformDb->execute ("PRAGMA synchronous=OFF");
}

void QLSpectroDBase::dropShearedThumbnails (QLSQLite& db)
{
    // Thumbnails made before the magnitude bitmap's width was fixed at 4096 were sheared for
    // about half of all file lengths, and a stored one is never made again. SQLite's user version
    // (apart from the `schema` table, which every start resets) marks a store whose thumbnails
    // are all sound: an older store loses its thumbnails once, and the list makes them anew as
    // their rows are shown.
    auto select = db.prepare ("PRAGMA user_version");
    if (select == nullptr)
        return;

    // SQLite reports 0 for a database whose user version was never set, so both a new store and an
    // old one count as older than version 1.
    int version = 0;
    try
    {
        const auto row = select->executeAndFetchRow();
        if (! row.empty())
            version = sqliteRowGetInt (row, 0);
    }
    catch (...)
    {
        return;
    }
    select.reset();

    if (version >= thumbnailStoreVersion)
        return;

    // The rows go before the version is raised. If the run ends between the two statements, the
    // version is still old and the next start repeats the deletion; the other order could leave
    // old thumbnails marked as sound.
    db.execute ("DELETE FROM `spectrum`");
    db.execute ("PRAGMA user_version = " + juce::String (thumbnailStoreVersion));
}

// Leaves the `schema` table with a version of 0: a stored 3 is updated to 0, a stored 0 is left as
// it is, and an empty table gets a row with the application name. The name in an existing row is
// not changed.
void QLSpectroDBase::resetSchemaVersion (QLSQLite& db, const juce::String& applicationName, bool isWaveformDb)
{
    auto select = db.prepare ("select `version` from `schema`");
    // The table was requested just before this call, so a select that cannot be prepared is taken
    // as a sign of an unreadable database.
    if (select == nullptr)
    {
        if (isWaveformDb)
        {
            auto* manager = juce::MessageManager::getInstanceWithoutCreating();
            // A message box belongs on the message thread. On other threads, or where no message
            // manager exists, the failure passes without one.
            if (manager != nullptr && manager->isThisTheMessageThread())
                QLAlertPresenter::showMessage (corruptedTitle, corruptedText);
        }
        return;
    }

    SQLiteRow row;
    try
    {
        row = select->executeAndFetchRow();
    }
    catch (...)
    {
        return;
    }
    // Lets go of the finished select before the same table is written.
    select.reset();

    if (! row.empty())
    {
        const int version = sqliteRowGetInt (row, 0);
        if (version != 0)
            db.execute ("UPDATE `schema` SET `version` =" + juce::String (0));
        return;
    }

    // The name is bound rather than spliced into the text, so no name can change the statement.
    auto insert = db.prepare ("INSERT into `schema` (`schema`,`version`) VALUES (?,0)");
    if (insert != nullptr)
    {
        insert->bindString (1, applicationName);
        spectroRun (insert);
    }
}

bool QLSpectroDBase::hasOverviewDatabase() const
{
    return spectroDbOpen (waveformDb);
}

// The key is a hash of the path text, not of the audio. A file edited in place therefore keeps its
// old row until a new store or deleteOverviews, and a moved file has no row under its new path.
void QLSpectroDBase::storeOverviews (const Blocks& channelBlocks, const juce::String& path)
{
    const juce::ScopedLock sl (lock);
    if (! spectroDbOpen (waveformDb) || channelBlocks.isEmpty())
        return;

    auto blob = QLWaveformArchiver::archive (channelBlocks, path);
    // An archive that fails or comes out empty leaves the earlier row in place.
    if (blob == nullptr || blob->getSize() == 0)
        return;

    auto statement = waveformDb->prepare ("REPLACE into `overviews` (`filepath`, `filepathhash`, `timestamp`,`overviews`) VALUES (?,?,?,?)");
    if (statement == nullptr)
        return;
    statement->bindString (1, path);
    statement->bindString (2, sha1OfString (path));
    statement->bindString (3, spectroLocalTimestamp());
    statement->bindMemoryBlock (4, blob);
    spectroRun (statement);
}

QLSpectroDBase::Blocks QLSpectroDBase::loadOverviews (const juce::String& path)
{
    const juce::ScopedLock sl (lock);
    if (path.isEmpty() || ! spectroDbOpen (waveformDb))
        return {};

    auto statement = waveformDb->prepare ("SELECT `overviews` from `overviews` where `filepathhash` = ? limit 1");
    if (statement == nullptr)
    {
        juce::Logger::writeToLog ("getProtoOverviews stmt returned null");
        return {};
    }
    statement->bindString (1, sha1OfString (path));

    SQLiteRow row;
    try
    {
        row = statement->executeAndFetchRow();
    }
    catch (...)
    {
        return {};
    }
    // One column is selected, so a found row has size 1; no row means the path has no stored
    // overviews.
    if (row.size() != 1)
        return {};

    auto blob = sqliteRowGetBlob (row, 0);
    if (blob == nullptr)
        return {};
    return QLWaveformArchiver::unarchiveBlock (blob);
}

void QLSpectroDBase::deleteOverviews (const juce::String& path)
{
    const juce::ScopedLock sl (lock);
    if (! spectroDbOpen (waveformDb))
        return;
    auto statement = waveformDb->prepare ("DELETE from `overviews` where `filepathhash` = ?");
    if (statement == nullptr)
        return;
    statement->bindString (1, sha1OfString (path));
    spectroRun (statement);
}

juce::Image QLSpectroDBase::loadSpectrogram (const juce::String& pathHash)
{
    const juce::ScopedLock sl (lock);
    if (! spectroDbOpen (spectrumDb) || selectSpectrum == nullptr)
        return {};

    selectSpectrum->bindString (1, pathHash);
    SQLiteRow row;
    try
    {
        row = selectSpectrum->executeAndFetchRow();
        // The statement is shared by all loads, so it is reset after success and failure alike.
        // Left unreset it would keep its read open, and SQLite refuses new bindings on a statement
        // that is still in progress.
        selectSpectrum->reset();
    }
    catch (...)
    {
        selectSpectrum->reset();
        return {};
    }
    auto blob = sqliteRowGetBlob (row, 0);
    if (blob == nullptr)
        return {};
    return QLSpectrumHelpers::decodeThumbnail (blob->getData(), blob->getSize());
}

void QLSpectroDBase::storeSpectrogram (const juce::String& path, const juce::String& pathHash, const juce::Image& image)
{
    const juce::ScopedLock sl (lock);
    if (! image.isValid() || ! spectroDbOpen (spectrumDb) || insertSpectrum == nullptr)
        return;

    auto blob = QLSpectrumHelpers::encodeThumbnail (image);
    if (blob == nullptr)
        return;
    insertSpectrum->bindString (1, path);
    insertSpectrum->bindString (2, pathHash);
    insertSpectrum->bindMemoryBlock (3, blob);
    // For a hash already stored the insert breaks the unique index; spectroRun absorbs that error
    // and the existing row stays.
    spectroRun (insertSpectrum);
    // Makes the statement ready for the next store, also after a failed insert.
    insertSpectrum->reset();
}
