#include "database/sqlite_controller/QLSQLiteController.h"

#include "database/sqlite/QLUnicodeLike.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite_controller/QLBackgroundReads.h"
#include "database/sqlite_controller/library_order/QLLibraryOrderCache.h"
#include "database/sqlite_controller/maintenance/QLLibraryFileCheck.h"
#include "platform/files/FileReplacement.h"
#include "platform/text/QLUTF8Text.h"
#include "spotting/spotlists/QLSpotViewHolder.h"
#include "tags/multitags/MultiTagsModule.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <stdio.h>
#include <unistd.h>

namespace
{
std::atomic<juce::uint64> controllersMade { 0 };
}

std::atomic<juce::uint64> QLSQLiteController::nameCacheChanges { 0 };

QLSQLiteController::QLSQLiteController()
    : tablePrefix ("Vorlan"), serial (++controllersMade)
{
    libraryWeightingValue.referTo (QLApplication::getInstance()->v5Prefs.getPropertyAsValue ("useLibraryWeighting", nullptr));
}

QLSQLiteController::~QLSQLiteController()
{
    spotItems.reset();
    replaceDatabase ({});
    fieldTypes.clear();
}

void QLSQLiteController::replaceDatabase (SharedDatabase newDatabase)
{
    const juce::ScopedLock sl (controllerLock);

    // Cached statements belong to the old connection; they must go before it does, and no name
    // list, UUID or full-text field list read from it may answer for the new one.
    {
        const juce::ScopedLock cacheLock (statementCacheLock);
        statementCache.clear();
    }

    clearNameCaches();
    // Reads under way are of the old file; ending them waits for at most one of their steps.
    backgroundReads.reset();
    fileCheck.reset();

    // The listing goes beside the old file for its next opening.
    if (libraryOrderCache != nullptr && database != nullptr && libraryFile != juce::File())
        libraryOrderCache->keepBeside (database, tablePrefix, libraryFile);

    libraryFile = juce::File();
    databaseUUID.clear();   // read again from the library now in place
    libraryOrderCache.reset();
    fullTextColumns.clear();
    database = std::move (newDatabase);
}

void QLSQLiteController::clearNameCaches()
{
    storeCache (columnNamesCache, {});
    storeCache (facetTableNamesCache, {});
    storeCache (textColumnNamesCache, {});
    storeCache (tableNamesCache, {});
}

juce::File QLSQLiteController::getDatabasesFolder()
{
    return QLApplication::getInstance()->getSupportFolder().getChildFile ("Databases");
}

bool QLSQLiteController::isValidLibraryName (const juce::String& name)
{
    return name.trim().isNotEmpty() && ! name.containsAnyOf ("/\\:") && ! name.contains ("..");
}

juce::Result QLSQLiteController::createDatabase (const juce::String& name, const juce::String& templateName, bool inMemory)
{
    juce::Logger::writeToLog ("Creating Database:" + name);

    const juce::ScopedLock sl (controllerLock);

    if (! inMemory && ! isValidLibraryName (name))
        return juce::Result::fail ("invalid library name");

    juce::File file;
    // A new library is made under a hidden name beside its own and gets its name only once its
    // schema is whole on the disk: a creation that fails (a full disk, an I/O error) leaves
    // nothing that a later start would take for a foreign file.
    std::unique_ptr<juce::TemporaryFile> building;
    // Held while the copy is built, so that another creation of the same name leaves it alone;
    // closed only once SQLite has closed the file (a close ends this process's locks on it).
    int holder = -1;
    juce::String why;
    const auto removeBuilding = [&building, &holder]
    {
        if (building == nullptr)
            return;
        const auto path = building->getFile().getFullPathName();
        for (const auto* suffix : { "-journal", "-wal", "-shm" })
            juce::File (path + suffix).deleteFile();
        building.reset();
        if (holder >= 0)
            ::close (holder);
        holder = -1;
    };

    try
    {
        auto folder = getDatabasesFolder();

        if (! inMemory)
        {
            if (! folder.createDirectory())
                throw std::runtime_error ("the folder " + folder.getFullPathName().toStdString() + " cannot be made");
            file = folder.getChildFile (name + ".sqlite");

            // A file that is there already was not made here: it is opened as the library it
            // must be, or refused, and never has a schema written into it.
            if (file.exists())
                return openDatabaseFile (file);

            // A creation of this name that was killed left its hidden copy: it goes, unless a
            // running creation still holds it.
            QLReplacementCopy::removeUnheldCopiesOf (file);
            building = std::make_unique<juce::TemporaryFile> (file, juce::TemporaryFile::useHiddenFile);
            holder = QLReplacementCopy::holdCopy (building->getFile());
            if (holder < 0)
                throw std::runtime_error (std::string ("the new file could not be made: ") + std::strerror (errno));
        }

        replaceDatabase (boost::make_shared<QLSQLite>());
        const auto error = inMemory ? database->openInMemory() : database->open (building->getFile().getFullPathName(), false);

        if (error.isNotEmpty())
            throw std::runtime_error (error.toStdString());

        database->execute ("PRAGMA synchronous=OFF");
        registerMultiTagsModule (database->getHandle(), nullptr);
        registerUnicodeLike (database->getHandle());

        if (auto probe = database->prepare ("SELECT name FROM sqlite_master WHERE type='table' and name like '" + tablePrefix + "%' ORDER BY name"))
        {
            const bool stepped = probe->execute().isEmpty();
            const bool isNew = stepped && ! probe->hasRow;
            probe.reset();
            if (! inMemory && ! isNew)
                throw std::runtime_error ("the new file could not be read");

            if (isNew)
            {
                createSchema (templateName.isEmpty() ? juce::String ("Music") : templateName);
                database->execute ("pragma page_size=65536;");
                database->execute ("VACUUM;");

                if (fullTextColumns.isEmpty())
                    createSearchIndex ({});
            }
        }

        if (inMemory)
            return juce::Result::ok();

        if (database->getWriteFailureCount() != 0)
            throw std::runtime_error (("the file could not be written (SQLite: " + database->getLastWriteFailure() + ")").toStdString());
        if (database->getDamageCount() != 0)
            throw std::runtime_error ("the new file does not read back");
        replaceDatabase ({});

        const auto made = building->getFile();
        if (const int fd = ::open (made.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC); fd < 0)
            throw std::runtime_error ("the new file went away");
        else
        {
            const bool synced = ::fsync (fd) == 0;
            const auto syncError = errno;
            const bool closed = ::close (fd) == 0;
            if (! synced || ! closed)
                throw std::runtime_error (std::string ("the file could not reach the disk: ") + std::strerror (synced ? errno : syncError));
        }

        // Never over a file that appeared meanwhile: that one is opened as any existing one is.
        const auto* from = made.getFullPathName().toRawUTF8();
        const auto* to = file.getFullPathName().toRawUTF8();
        int named = ::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
        if (named != 0 && errno == EINVAL)
            named = ::link (from, to);   // a file system that cannot refuse to replace: a link refuses
        if (named != 0)
        {
            if (errno == EEXIST)
            {
                removeBuilding();
                return openDatabaseFile (file);
            }
            throw std::runtime_error (std::string ("the new file could not be given its name: ") + std::strerror (errno));
        }
        removeBuilding();
        return openDatabaseFile (file);
    }
    catch (const std::exception& e)
    {
        why = QLUTF8Text::toString (e.what());
    }
    catch (...)
    {
    }
    replaceDatabase ({});
    removeBuilding();
    juce::Logger::writeToLog ("Unable to create the library " + name + (why.isNotEmpty() ? ": " + why : juce::String()));
    return juce::Result::fail ("unable to create database" + (why.isNotEmpty() ? ": " + why : juce::String()));
}

juce::Result QLSQLiteController::selectDatabase (const juce::String& name)
{
    if (! isValidLibraryName (name))
        return juce::Result::fail ("invalid library name");

    return openDatabaseFile (getDatabasesFolder().getChildFile (name + ".sqlite"));
}

juce::Result QLSQLiteController::openDatabaseFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return juce::Result::fail ("file not found");

    // Nothing is written to a file before it has shown itself a library of this program.
    if (const auto problem = QLLibraryFileCheck::checkHeader (file); problem.isNotEmpty())
    {
        juce::Logger::writeToLog ("Open Database refused: " + problem);
        return juce::Result::fail (problem);
    }

    const juce::ScopedLock sl (controllerLock);
    juce::String refusal;

    try
    {
        replaceDatabase ({});
        databaseName = file.getFileNameWithoutExtension();
        replaceDatabase (boost::make_shared<QLSQLite>());

        if (database->open (file.getFullPathName(), false).isNotEmpty())
            throw std::runtime_error ("open");

        libraryFile = file;

        // SQLite opens any file lazily; one that holds no database, or a damaged one, shows only
        // at the first read, and must fail here rather than look like an empty library.
        refusal = QLLibraryFileCheck::checkSchema (*database, file, tablePrefix);
        if (refusal.isNotEmpty())
            throw std::runtime_error ("refused");

        // Damage the rest of the opening meets refuses the file too, in the one message the
        // caller shows; only afterwards is damage the user's to hear of as it is found.
        juce::String damage;
        database->setDamageHandler ([&damage] (const juce::String& message) { if (damage.isEmpty()) damage = message; });

        database->execute ("PRAGMA temp_store=2;");
        database->execute ("PRAGMA synchronous=OFF");

        // SQLite's default page cache holds only about thirty of a library's 64 KiB pages, so a
        // scan's index lookups would keep re-reading the same pages from the file.
        database->execute ("PRAGMA cache_size=-65536");

        // Reads come straight from the file's mapping rather than being copied into the page
        // cache: a large library's first listing and first searches then cost what reading the
        // pages costs, not that plus filling tens of megabytes of cache (SQLite caps the size).
        database->execute ("PRAGMA mmap_size=" + juce::String ((juce::int64) 1 << 40));
        getFacetTableNames();
        registerMultiTagsModule (database->getHandle(), nullptr);
        registerUnicodeLike (database->getHandle());
        refreshFullTextColumns();

        // A library made by another program, or whose schema was never completed, has no schema
        // table: the version is only read where the table exists, so that opening it logs
        // neither an SQL error nor an assertion.
        if (auto version = database->hasTable (tablePrefix + "schema")
                               ? database->prepare ("select `version` from `" + tablePrefix + "schema`")
                               : nullptr)
        {
            if (version->execute().isEmpty())
            {
                const bool hasRow = version->hasRow;
                const auto row = hasRow ? version->fetchRow() : SQLiteRow();
                version.reset();

                if (! hasRow)
                {
                    auto* app = juce::JUCEApplicationBase::getInstance();
                    const auto appName = app != nullptr ? app->getApplicationName() : juce::String ("QLHQ+");
                    auto insert = database->prepare ("INSERT into `" + tablePrefix + "schema` (`schema`,`version`) VALUES (?,0)");

                    if (insert != nullptr)
                    {
                        insert->bindString (1, appName);
                        insert->run();
                    }
                }
                else if (sqliteRowGetInt (row, 0) != 0)
                {
                    database->execute ("UPDATE `" + tablePrefix + "schema` SET `version` =0");
                }
            }
        }

        // A file made before there was a library order index (or with the side table of earlier
        // versions instead) gets one here. The listing it keeps is not read now: opening costs
        // the same whatever the library holds, and the program lists a library it opens in
        // record-id order.
        prepareLibraryOrder();

        if (damage.isNotEmpty())
        {
            refusal = QLLibraryFileCheck::damagedText (file, damage);
            throw std::runtime_error ("refused");
        }
        QLLibraryFileCheck::reportDamageOf (*database, file);

        // The whole file is checked once it is open, on a thread and a connection of its own, so
        // that neither the first search nor the first listing waits for it; at the lowest
        // priority, so that a search made meanwhile has the processors (reading a large library
        // whole takes a processor for a minute, and on a machine with few, a search's query and
        // its order read need them all).
        fileCheck = std::make_unique<QLBackgroundReads> (file, QLBackgroundReads::Pace::leftover);
        fileCheck->add (QLLibraryFileCheck::wholeFileCheck (file), [] {});
        return juce::Result::ok();
    }
    catch (...)
    {
        if (database != nullptr)
            database->setDamageHandler (nullptr);   // it may have held a reference to this frame
        replaceDatabase ({});
        if (refusal.isEmpty())
            refusal = "The library file " + file.getFullPathName() + " could not be opened.";
        juce::Logger::writeToLog ("Open Database refused: " + refusal);
        return juce::Result::fail (refusal);
    }
}

juce::String QLSQLiteController::getDatabaseUUID()
{
    const juce::ScopedLock sl (controllerLock);

    if (database == nullptr)
    {
        jassertfalse;
        return databaseUUID;
    }

    if (databaseUUID.isEmpty())
    {
        try
        {
            const auto table = quoteName (tablePrefix + "uuid");
            database->execute ("CREATE TABLE IF NOT EXISTS " + table + " (`_UMID` TEXT NOT NULL default '')");

            if (auto select = database->prepare ("select `_UMID` from " + table))
            {
                if (select->execute().isEmpty())
                {
                    if (select->hasRow)
                    {
                        databaseUUID = sqliteRowGetString (select->fetchRow(), 0);
                    }
                    else
                    {
                        select.reset();
                        databaseUUID = juce::Uuid().toString();
                        database->execute ("INSERT into " + table + " (`_UMID`) VALUES(\"" + databaseUUID + "\")");
                    }
                }
            }
        }
        catch (...)
        {
            jassertfalse;
        }
    }

    return databaseUUID;
}

juce::String QLSQLiteController::readIdentity()
{
    const juce::ScopedLock sl (controllerLock);

    if (database == nullptr)
        return {};

    auto row = firstRow ("SELECT `_UMID` from `identity`");
    return row.empty() ? juce::String() : sqliteRowGetString (row, 0);
}

void QLSQLiteController::writeIdentity (const juce::String& identity)
{
    const juce::ScopedLock sl (controllerLock);

    if (database == nullptr)
        return;

    database->execute ("DROP TABLE IF exists `identity`");
    database->execute ("CREATE TABLE `identity` (`_UMID` TEXT)");

    // Bound, not pasted: the text is the caller's and may hold quotes.
    if (auto insert = database->prepare ("INSERT into `identity` (`_UMID`) VALUES (?)"))
    {
        insert->bindString (1, identity);
        insert->run();
    }
}

juce::String QLSQLiteController::withPrefix (const juce::String& sqlTemplate) const
{
    return sqlTemplate.replace ("#", tablePrefix);
}

juce::String QLSQLiteController::quoteName (const juce::String& name)
{
    return "`" + name.replace ("`", "``") + "`";
}

boost::shared_ptr<SQLiteStatement> QLSQLiteController::getCachedStatement (const juce::String& sql)
{
    const juce::ScopedLock sl (statementCacheLock);

    if (database == nullptr)
        return {};

    // One hash of the text per call: the record writer asks for the same few texts per record.
    if (auto cached = statementCache[sql])
        return cached;

    auto statement = database->prepare (sql);

    if (statement != nullptr)
        statementCache.set (sql, statement);

    return statement;
}

bool QLSQLiteController::runCached (const juce::String& sql, const std::map<int, boost::any>& binds, bool letThroughSuspendedTriggers)
{
    auto statement = getCachedStatement (sql);

    if (statement == nullptr)
        return false;

    if (letThroughSuspendedTriggers)
        statement->letThroughSuspendedTriggers();

    for (auto& [index, value] : binds)
        statement->bind (index, value);

    return statement->run();
}

SQLiteRow QLSQLiteController::queryCached (const juce::String& sql, const std::map<int, boost::any>& binds)
{
    auto statement = getCachedStatement (sql);

    if (statement == nullptr)
        return {};

    for (auto& [index, value] : binds)
        statement->bind (index, value);

    // A query fires no trigger, and this one is reset below: it may run while the record writer
    // has the triggers suspended.
    if (statement->isReadOnly())
        statement->letThroughSuspendedTriggers();

    auto row = statement->executeAndFetchRow();

    // A statement left on a row would keep its read open between writes.
    statement->reset();
    return row;
}

SQLiteRow QLSQLiteController::firstRow (const juce::String& sql, const std::map<int, boost::any>& binds)
{
    const juce::ScopedLock sl (controllerLock);

    if (database == nullptr)
        return {};

    try
    {
        if (auto statement = database->prepare (sql))
        {
            for (auto& [index, value] : binds)
                statement->bind (index, value);

            return statement->executeAndFetchRow();
        }
    }
    catch (...)
    {
        jassertfalse;
    }

    return {};
}

juce::StringArray QLSQLiteController::columnTexts (const juce::String& sql, const std::map<int, boost::any>& binds, int column)
{
    const juce::ScopedLock sl (controllerLock);
    juce::StringArray texts;

    if (database == nullptr)
        return texts;

    try
    {
        if (auto statement = database->prepare (sql))
        {
            for (auto& [index, value] : binds)
                statement->bind (index, value);

            if (statement->execute().isEmpty())
                for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
                    texts.add (sqliteRowGetString (row, column));
        }
    }
    catch (...)
    {
        jassertfalse;
    }

    return texts;
}
