#include "database/sqlite_controller/library_order/QLLibraryOrderCache.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteLock.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite_controller/QLBackgroundReads.h"
#include "database/sqlite_controller/library_order/QLLibraryOrderTable.h"
#include "platform/threads/QLProcessorCount.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

namespace
{
// Records left to read from which threads of their own read the listing at once: fewer cost
// less than those threads and connections take to start.
constexpr size_t parallelReadRecords = 32768;

// Ids of the listing a thread walks for orderIDs at least: fewer cost less than a thread takes
// to start.
constexpr size_t orderIDsStretchRecords = 1 << 20;

/** The room a listing of ids over a span of record ids is given up front, at most 64M ids. */
size_t roomForIds (size_t span)
{
    return std::min (span, (size_t) 1 << 26);
}

juce::String pragmaValue (QLSQLite& db, const char* pragma)
{
    auto statement = db.prepare (juce::String ("PRAGMA ") + pragma);

    if (statement == nullptr || ! statement->execute().isEmpty())
        return {};

    const auto row = statement->fetchRow();
    return row.empty() ? juce::String() : juce::String (sqliteRowGetInt (row, 0));
}


/** Reads of the connection go past the file's mapping and through a small page cache while it
    lives: the listing's index is read once from end to end, and mapped or cached, its pages would
    stay in the program's memory (a few hundred megabytes in a library of millions of records)
    for no later read. Set outside any transaction. */
struct UnmappedReads
{
    explicit UnmappedReads (QLSQLite& connection) : db (connection)
    {
        mapped = pragmaText ("mmap_size");
        cached = pragmaText ("cache_size");
        unmapped = mapped.getLargeIntValue() > 0 && db.execute ("PRAGMA mmap_size=0") == 0;
        shrunk = cached.isNotEmpty() && db.execute ("PRAGMA cache_size=-2048") == 0;
    }

    ~UnmappedReads()
    {
        if (shrunk)
            db.execute ("PRAGMA cache_size=" + cached);

        if (unmapped)
            db.execute ("PRAGMA mmap_size=" + mapped);
    }

    juce::String pragmaText (const char* name)
    {
        auto statement = db.prepare (juce::String ("PRAGMA ") + name);
        return statement != nullptr && statement->execute().isEmpty() ? sqliteRowGetString (statement->fetchRow(), 0) : juce::String();
    }

    QLSQLite& db;
    juce::String mapped, cached;
    bool unmapped = false, shrunk = false;

    JUCE_DECLARE_NON_COPYABLE (UnmappedReads)
};

/** The parts of a stamp: table prefix, change count, data version, schema version. */
juce::StringArray stampParts (const juce::String& stamp)
{
    auto parts = juce::StringArray::fromTokens (stamp, ":", "");

    while (parts.size() > 4)
    {
        parts.set (1, parts[0] + ":" + parts[1]);
        parts.remove (0);
    }

    return parts;
}
}

juce::String QLLibraryOrderCache::stampOf (const QLDatabaseController::SharedDatabase& db, const juce::String& tablePrefix)
{
    if (db == nullptr || db->getHandle() == nullptr)
        return {};

    const auto dataVersion = pragmaValue (*db, "data_version");
    const auto schemaVersion = pragmaValue (*db, "schema_version");

    if (dataVersion.isEmpty() || schemaVersion.isEmpty())
        return {};

    return tablePrefix + ":" + juce::String ((juce::int64) sqlite3_total_changes64 (db->getHandle())) + ":" + dataVersion + ":" + schemaVersion;
}

bool QLLibraryOrderCache::isDenseEnough (int lowest, int highest, size_t count)
{
    // The place of each id is looked up by index, so the ids must be dense enough for that.
    return lowest >= 0 && (size_t) highest <= 8 * count + 65536;
}

bool QLLibraryOrderCache::isValidFor (const QLDatabaseController::SharedDatabase& db, const juce::String& currentStamp) const
{
    return db != nullptr && currentStamp.isNotEmpty() && currentStamp == stamp && database.lock() == db;
}

namespace
{
/** One bit for each id below a limit. */
struct LibraryOrderIdBits
{
    explicit LibraryOrderIdBits (size_t limit) : words ((limit + 63) / 64, 0), size (limit) {}

    bool contains (int id) const noexcept
    {
        return id >= 0 && (size_t) id < size && (words[(size_t) id >> 6] & ((juce::uint64) 1 << (id & 63))) != 0;
    }

    /** Sets the bit; false when it was set already or the id lies outside. */
    bool add (int id) noexcept
    {
        if (id < 0 || (size_t) id >= size || contains (id))
            return false;

        words[(size_t) id >> 6] |= (juce::uint64) 1 << (id & 63);
        return true;
    }

    std::vector<juce::uint64> words;
    size_t size;
};
}

int QLLibraryOrderCache::indexableHighest (const std::vector<int>& wholeLibrary)
{
    if (wholeLibrary.empty())
        return -1;

    const auto [lowest, highest] = std::minmax_element (wholeLibrary.begin(), wholeLibrary.end());

    if (! isDenseEnough (*lowest, *highest, wholeLibrary.size()))
        return -1;

    // A listing holds each record once; one that does not is no order to keep.
    LibraryOrderIdBits seen ((size_t) *highest + 1);

    for (const auto id : wholeLibrary)
        if (! seen.add (id))
            return -1;

    return *highest;
}

void QLLibraryOrderCache::store (const QLDatabaseController::SharedDatabase& db, const juce::String& newStamp,
                                 std::vector<int> wholeLibrary)
{
    const auto highest = indexableHighest (wholeLibrary);
    storeChecked (db, newStamp, std::move (wholeLibrary), highest);
}

void QLLibraryOrderCache::storeChecked (const QLDatabaseController::SharedDatabase& db, const juce::String& newStamp,
                                        std::vector<int> wholeLibrary, int highest)
{
    clear();

    if (db == nullptr || newStamp.isEmpty() || wholeLibrary.empty() || highest < 0)
        return;

    idLimit = (size_t) highest + 1;
    order = std::move (wholeLibrary);
    stamp = newStamp;
    database = db;
}

void QLLibraryOrderCache::clear()
{
    database.reset();
    stamp = {};
    order.clear();
    order.shrink_to_fit();
    idLimit = 0;
}

void QLLibraryOrderCache::orderIDs (std::vector<int>& ids) const
{
    // The ids are marked, one bit each, and the listing is walked: what it holds of them comes
    // out in its order, each once, and ids of no record never do. Nothing per record is kept
    // beside the listing itself.
    LibraryOrderIdBits wanted (idLimit);
    size_t marked = 0;

    for (const auto id : ids)
        if (wanted.add (id))
            ++marked;

    ids.clear();

    // A long listing is walked in stretches by threads of their own, each picking out what its
    // stretch holds, put together in the listing's order: a walk of ten million ids is a tenth
    // of a second on one processor, which the first search after opening waits for.
    const auto stretches = order.size() >= orderIDsStretchRecords * 2
                             ? (size_t) juce::jlimit (1, 8, juce::jmin (qlUsableProcessorCount(), (int) (order.size() / orderIDsStretchRecords)))
                             : (size_t) 1;

    if (stretches > 1)
    {
        std::vector<std::vector<int>> found (stretches);
        std::vector<std::thread> threads;
        const auto pickOut = [this, &wanted, &found, stretches] (size_t k)
        {
            const auto begin = order.size() * k / stretches, end = order.size() * (k + 1) / stretches;

            for (size_t i = begin; i < end; ++i)
                if (wanted.contains (order[i]))
                    found[k].push_back (order[i]);
        };

        try
        {
            for (size_t k = 1; k < stretches; ++k)
                threads.emplace_back (pickOut, k);
        }
        catch (...)
        {
        }

        pickOut (0);

        // A stretch no thread could be started for is walked here.
        for (size_t k = threads.size() + 1; k < stretches; ++k)
            pickOut (k);

        for (auto& thread : threads)
            thread.join();

        for (const auto& part : found)
            ids.insert (ids.end(), part.begin(), part.end());

        return;
    }

    for (size_t i = 0; i < order.size() && ids.size() < marked; ++i)
        if (wanted.contains (order[i]))
            ids.push_back (order[i]);
}

//==================================================================================================
namespace
{
/** Whether a listing read from outside agrees with the library where that is cheap to see: the
    same lowest and highest record id, and a few neighbours, spread over the listing, in the
    order SQLite itself puts them. */
bool agreesWithLibrary (QLLibraryOrderTable& table, const std::vector<int>& ids)
{
    int lowest = 0, highest = 0;

    if (ids.empty() || ! table.idRange (lowest, highest))
        return false;

    const auto [first, last] = std::minmax_element (ids.begin(), ids.end());

    if (*first != lowest || *last != highest || (juce::int64) ids.size() > (juce::int64) highest - lowest + 1)
        return false;

    // Every pair of neighbours in a short listing; in a long one sixteen, the first and the last
    // among them.
    constexpr size_t samples = 16;
    const auto pairs = ids.size() - 1;
    const auto checked = juce::jmin (pairs, samples);

    for (size_t k = 0; k < checked; ++k)
    {
        const auto at = checked == pairs ? k : (pairs - 1) * k / (checked - 1);

        if (table.precedes (ids[at], ids[at + 1]) != 1)
            return false;
    }

    return true;
}
}

bool QLLibraryOrderCache::loadBeside (const QLDatabaseController::SharedDatabase& db, const juce::String& tablePrefix, const juce::File& library)
{
    if (db == nullptr || library == juce::File() || stamp.isNotEmpty() || background != nullptr || checkedDatabase.lock() != db
        || ! checkedUsable || db->isInTransaction())
        return false;

    // Read before the SQLite lock is taken; what it says is checked against the library below.
    QLLibraryOrderFile::Contents contents;

    if (! QLLibraryOrderFile::read (library, contents) || contents.tablePrefix != tablePrefix || contents.ids.empty())
        return false;

    juce::String now;
    bool matches = false;

    try
    {
        // In a read transaction of its own no one commits to the file between the look at its
        // state and the checks (the stamp's first read takes the shared lock).
        if (db->execute ("BEGIN") != 0)
            return false;

        now = stampOf (db, tablePrefix);

        if (now.isNotEmpty() && now != unindexable)
        {
            const auto state = QLLibraryOrderFile::stateOf (db->getHandle(), library);
            QLLibraryOrderTable table (*db, tablePrefix);
            matches = state.has_value() && *state == contents.state && agreesWithLibrary (table, contents.ids);
        }

        db->execute ("COMMIT");
    }
    catch (...)
    {
        if (db->isInTransaction())
            db->execute ("ROLLBACK");

        return false;
    }

    if (! matches)
        return false;

    const auto state = contents.state;
    store (db, now, std::move (contents.ids));

    if (! isValidFor (db, now))
    {
        clear();
        return false;
    }

    // Everything this connection wrote so far is in the state the listing shows.
    if (changes != nullptr)
    {
        std::vector<int> logged;
        changes->take (logged);
    }

    besideState = state;
    return true;
}

void QLLibraryOrderCache::keepBeside (const QLDatabaseController::SharedDatabase& db, const juce::String& tablePrefix, const juce::File& library)
{
    if (db == nullptr || library == juce::File() || db->isInTransaction())
        return;

    std::optional<QLLibraryOrderFile::FileState> state;

    try
    {
        // Only a listing that refresh can bring up to date without touching the file: one whose
        // index was found in place for the schema as it is.
        const auto current = stampParts (stampOf (db, tablePrefix));

        if (checkedDatabase.lock() != db || current.size() != 4 || checkedSchema != current[0] + ":" + current[3])
            return;

        if (refresh (db, tablePrefix) != Freshness::current || order.empty() || db->execute ("BEGIN") != 0)
            return;

        // The state is that of the file the listing is true for: read while no one can commit.
        if (isValidFor (db, stampOf (db, tablePrefix)))
            state = QLLibraryOrderFile::stateOf (db->getHandle(), library);

        db->execute ("COMMIT");
    }
    catch (...)
    {
        if (db->isInTransaction())
            db->execute ("ROLLBACK");

        return;
    }

    if (! state.has_value() || (besideState.has_value() && *besideState == *state))
        return;

    // The listing is lent to the file's contents for the write and taken back after it.
    QLLibraryOrderFile::Contents contents { tablePrefix, *state, std::move (order) };
    const bool written = QLLibraryOrderFile::write (library, contents);
    order = std::move (contents.ids);

    if (written)
        besideState = state;
    else
        juce::Logger::writeToLog ("The library order could not be kept beside " + library.getFullPathName());
}

//==================================================================================================
namespace
{
// Records a step of the reading thread reads: a few milliseconds of holding the SQLite lock.
constexpr size_t backgroundStepRecords = 32768;
}

/** A read of the whole listing on the reading connection. Its lock guards every member and is
    never held across an SQLite call: a step may meet the file busy and wait with the SQLite lock
    given up, and a thread that then takes the SQLite lock and asks after the read (a search, which
    holds it) must not wait for the step in turn. While a step is under way (stepping) the reading
    is the reading thread's alone; readIds is its length after the last step. */
struct QLLibraryOrderCache::BackgroundRead
{
    std::mutex lock;
    std::condition_variable stepEnded;
    std::unique_ptr<QLLibraryOrderTable::Reading> reading = std::make_unique<QLLibraryOrderTable::Reading>();
    boost::weak_ptr<QLSQLite> database;
    juce::String requestStamp;       // the library connection's stamp when the read was asked for
    bool ended = false, finished = false, takenOver = false, stepping = false;
    size_t readIds = 0;
    int checkedHighest = -1;         // once finished: the listing's highest id, -1 when it cannot be indexed
    std::vector<std::function<void()>> callbacks;

    /** One step on the reading connection; false once the read has ended. */
    bool step (QLSQLite& connection, const juce::String& tablePrefix)
    {
        QLLibraryOrderTable::Reading* under = nullptr;
        {
            const std::lock_guard<std::mutex> sl (lock);

            if (ended)
                return false;

            stepping = true;
            under = reading.get();
        }

        auto outcome = QLLibraryOrderTable::Reading::Outcome::failed;

        try
        {
            const UnmappedReads unmapped (connection);
            outcome = under->step (connection, tablePrefix, backgroundStepRecords);
        }
        catch (...)
        {
        }

        // A whole listing is checked here, on the reading thread, and not by the search that
        // takes it over (tens of milliseconds in a library of millions of records).
        const auto highest = outcome == QLLibraryOrderTable::Reading::Outcome::finished ? indexableHighest (under->ids) : -1;

        const std::lock_guard<std::mutex> sl (lock);
        stepping = false;
        readIds = under->ids.size();
        stepEnded.notify_all();

        // Taken over meanwhile: the taker has read the listing itself.
        if (ended)
            return false;

        if (outcome == QLLibraryOrderTable::Reading::Outcome::more)
            return true;

        ended = true;
        finished = outcome == QLLibraryOrderTable::Reading::Outcome::finished;
        checkedHighest = highest;
        return false;
    }

    /** The callbacks, for the reading thread once the read has ended there (taken over, it is
        the taker's to call them), or for whoever has taken the read over. */
    std::vector<std::function<void()>> takeCallbacks (bool byTaker)
    {
        const std::lock_guard<std::mutex> sl (lock);
        std::vector<std::function<void()>> taken;

        if (ended && (byTaker || ! takenOver))
            taken.swap (callbacks);

        return taken;
    }

    /** Ends the read here and hands over where it has got to, when it is of this connection and
        the file is still as it was when the read was asked for (stamped now in the taker's read
        transaction); else null. A step under way is waited for only by a taker that does not hold
        the SQLite lock (one that does would find the step waiting for that lock) and only briefly;
        the taker then reads anew. */
    std::unique_ptr<QLLibraryOrderTable::Reading> takeOver (const QLDatabaseController::SharedDatabase& db, const juce::String& stampNow)
    {
        std::unique_lock<std::mutex> sl (lock);

        if (stepping && ! getSQLiteLock().isHeldByCurrentThread())
            stepEnded.wait_for (sl, std::chrono::milliseconds (stepWaitMs), [this] { return ! stepping; });

        const bool usable = ! stepping && database.lock() == db && (! ended || finished) && ! takenOver && stampNow.isNotEmpty()
                         && stampNow == requestStamp;
        ended = true;
        takenOver = true;
        return usable ? std::move (reading) : nullptr;
    }

    /** A copy of what the read has listed of the weightings it has read whole, and the first link
        of the weighting it reads next (0 with nothing to go on from), when the read is of this
        connection and the file is still as it was when the read was asked for (stampNow, taken
        in the caller's read transaction) and no step is under way. The read itself goes on as it
        was: the caller may yet leave the listing to it. */
    std::vector<int> weightingsRead (const QLDatabaseController::SharedDatabase& db, const juce::String& stampNow, size_t& nextLink)
    {
        const std::lock_guard<std::mutex> sl (lock);
        nextLink = 0;

        if (stepping || ended || takenOver || reading == nullptr || database.lock() != db || stampNow.isEmpty() || stampNow != requestStamp)
            return {};

        nextLink = reading->nextWeightingLink();
        const auto count = std::min (reading->idsOfWeightingsRead(), reading->ids.size());
        return nextLink > 0 ? std::vector<int> (reading->ids.begin(), reading->ids.begin() + (std::ptrdiff_t) count) : std::vector<int>();
    }

    /** Ends the read here for a taker that has read the listing otherwise: a step under way
        ends as it would, and no other follows. */
    void giveUp()
    {
        const std::lock_guard<std::mutex> sl (lock);
        ended = true;
        takenOver = true;
    }

    /** How long a taker waits for a step under way to end. */
    static constexpr int stepWaitMs = 500;
};

void QLLibraryOrderCache::readInBackground (const QLDatabaseController::SharedDatabase& db, const juce::String& tablePrefix, QLBackgroundReads& reads)
{
    // Only where no listing is kept at all: a kept one is caught up from the change log, which a
    // request empties.
    if (db == nullptr || background != nullptr || stamp.isNotEmpty() || checkedDatabase.lock() != db || ! checkedUsable || db->isInTransaction())
        return;

    auto read = std::make_shared<BackgroundRead>();
    read->database = db;
    read->requestStamp = stampOf (db, tablePrefix);

    if (read->requestStamp.isEmpty() || read->requestStamp == unindexable)
        return;

    // Everything this connection wrote so far is in the file the read sees; from here on the log
    // holds what the listing must be caught up with.
    if (changes != nullptr)
    {
        std::vector<int> logged;
        changes->take (logged);
    }

    int lowest = 0, highest = 0;

    if (QLLibraryOrderTable (*db, tablePrefix).idRange (lowest, highest) && lowest >= 0)
        read->reading->ids.reserve (roomForIds ((size_t) highest - (size_t) lowest + 1));

    background = read;
    reads.add ([read, tablePrefix] (QLSQLite& connection) { return read->step (connection, tablePrefix); },
               [read]
               {
                   for (auto& done : read->takeCallbacks (false))
                       done();
               });
}

bool QLLibraryOrderCache::isReadingInBackground (const QLDatabaseController::SharedDatabase& db) const
{
    if (background == nullptr || db == nullptr)
        return false;

    const std::lock_guard<std::mutex> sl (background->lock);
    return ! background->ended && background->database.lock() == db;
}

void QLLibraryOrderCache::whenReadEnds (const QLDatabaseController::SharedDatabase& db, std::function<void()> done)
{
    if (done == nullptr)
        return;

    if (background != nullptr && db != nullptr)
    {
        const std::lock_guard<std::mutex> sl (background->lock);

        if (! background->ended && background->database.lock() == db)
        {
            background->callbacks.push_back (std::move (done));
            return;
        }
    }

    done();
}

size_t QLLibraryOrderCache::recordsLeftToRead (const QLDatabaseController::SharedDatabase& db, const juce::String& tablePrefix, size_t spanOfIds) const
{
    if (background == nullptr || db == nullptr)
        return spanOfIds;

    // Stamped before the read's lock is taken: the stamp takes the SQLite lock.
    const auto now = stampOf (db, tablePrefix);
    const std::lock_guard<std::mutex> sl (background->lock);

    if (background->database.lock() != db || background->takenOver || (background->ended && ! background->finished))
        return spanOfIds;

    if (background->finished)
        return 0;

    if (now != background->requestStamp)
        return spanOfIds;

    return spanOfIds - juce::jmin (spanOfIds, background->readIds);
}

void QLLibraryOrderCache::adoptBackgroundRead (const QLDatabaseController::SharedDatabase& db)
{
    if (background == nullptr)
        return;

    std::unique_ptr<QLLibraryOrderTable::Reading> reading;
    juce::String requested;
    int highest = -1;
    {
        const std::lock_guard<std::mutex> sl (background->lock);

        if (! background->ended)
            return;

        if (background->finished && ! background->takenOver && background->database.lock() == db)
        {
            reading = std::move (background->reading);
            requested = background->requestStamp;
            highest = background->checkedHighest;
            background->takenOver = true;
        }
    }

    // Taken over before the reading thread came to its callbacks, they are the taker's to call.
    const auto adopted = std::move (background);
    const auto callbacks = reading != nullptr ? adopted->takeCallbacks (true) : std::vector<std::function<void()>>();

    if (reading != nullptr)
        storeChecked (db, requested, std::move (reading->ids), highest);

    for (auto& done : callbacks)
        done();
}

std::shared_ptr<QLLibraryOrderCache::BackgroundRead> QLLibraryOrderCache::detachBackgroundRead()
{
    return std::move (background);
}

//==================================================================================================
bool QLLibraryOrderCache::update (const QLDatabaseController::SharedDatabase& db, const juce::String& tablePrefix)
{
    const auto state = refresh (db, tablePrefix);
    return state == Freshness::current || (state == Freshness::needsReading && readWhole (db, tablePrefix));
}

QLLibraryOrderCache::Freshness QLLibraryOrderCache::refresh (const QLDatabaseController::SharedDatabase& db, const juce::String& tablePrefix)
{
    const auto now = stampOf (db, tablePrefix);

    if (now.isEmpty())
    {
        clear();
        return Freshness::unusable;
    }

    if (isValidFor (db, now))
        return Freshness::current;

    // A read in the background that has ended becomes the kept listing, stamped as this
    // connection was when it was asked for: it is current, or caught up below like any other.
    if (background != nullptr)
    {
        adoptBackgroundRead (db);

        if (isValidFor (db, now))
            return Freshness::current;
    }

    // Inside a transaction the listing is neither read nor caught up: a rollback would take back
    // rows it then showed, and the change log with them. It stays stamped as it is.
    if (db->isInTransaction())
        return Freshness::unusable;

    const auto current = stampParts (now);
    const auto kept = stampParts (stamp);
    const bool sameConnection = database.lock() == db && kept.size() == 4 && kept[0] == current[0];
    QLLibraryOrderTable table (*db, tablePrefix);

    if (checkedDatabase.lock() != db || checkedSchema != current[0] + ":" + current[3])
    {
        if (changes == nullptr)
            changes = std::make_shared<QLLibraryOrderTable::ChangeLog>();

        checkedUsable = table.ensure (changes);
        checkedDatabase = db;

        // Building the table changed the schema version; the check holds for the new one. A
        // library that cannot keep the table is not asked again until its schema changes.
        checkedSchema = current[0] + ":" + stampParts (stampOf (db, tablePrefix))[3];
    }

    if (! checkedUsable || now == unindexable)
    {
        clear();
        return Freshness::unusable;
    }

    // Only this connection wrote since the listing was read: its change log names every record
    // that may have moved.
    if (sameConnection && changes != nullptr && kept[2] == current[2] && kept[3] == current[3])
    {
        std::vector<int> changed;

        if (changes->take (changed) && catchUp (table, changed))
        {
            stamp = stampOf (db, tablePrefix);
            return stamp.isNotEmpty() ? Freshness::current : Freshness::unusable;
        }
    }

    clear();
    return Freshness::needsReading;
}

bool QLLibraryOrderCache::readWhole (const QLDatabaseController::SharedDatabase& db, const juce::String& tablePrefix,
                                     const std::function<bool()>& alongside, bool* stillWanted)
{
    if (stillWanted != nullptr)
        *stillWanted = true;

    const auto notWanted = [stillWanted]
    {
        if (stillWanted != nullptr)
            *stillWanted = false;

        return false;
    };

    QLLibraryOrderTable table (*db, tablePrefix);

    // Ids too sparse for the listing's index are not looked at again until the file changes. The
    // ends of the id range cost two lookups; how many records lie between them shows only once
    // the order is read, which a library of dense ids needs anyway.
    int lowest = 0, highest = 0;
    const bool ranged = table.idRange (lowest, highest) && lowest >= 0;
    const auto span = ranged ? (size_t) highest - (size_t) lowest + 1 : (size_t) 0;

    // Much left to read: threads of their own read it while the caller's work runs here, all in
    // one read transaction of this connection, which keeps every commit out until both are done.
    std::vector<int> readAtOnce;
    juce::String readAtOnceStamp;
    bool ranAlongside = false, readInParts = false;

    if (ranged && recordsLeftToRead (db, tablePrefix, span) >= parallelReadRecords && QLLibraryOrderTable::ParallelRead::isPossible (*db)
        && db->execute ("BEGIN") == 0)
    {
        bool wanted = true;
        std::exception_ptr failure;

        try
        {
            // The stamp's first read takes the file's shared lock, before any thread reads.
            readAtOnceStamp = stampOf (db, tablePrefix);

            // What the read in the background has listed of the file as it still is is not read
            // again: the threads read the weightings after it.
            size_t fromLink = 0;
            auto readBefore = background != nullptr ? background->weightingsRead (db, readAtOnceStamp, fromLink) : std::vector<int>();
            QLLibraryOrderTable::ParallelRead read (*db, tablePrefix, roomForIds (span), std::move (readBefore), fromLink);
            ranAlongside = true;
            wanted = alongside == nullptr || alongside();

            if (wanted && readAtOnceStamp.isNotEmpty())
                readInParts = read.finish (readAtOnce);
        }
        catch (...)
        {
            failure = std::current_exception();
        }

        db->execute ("COMMIT");

        if (failure != nullptr)
            std::rethrow_exception (failure);

        if (! wanted)
            return notWanted();
    }

    if (! ranAlongside && alongside != nullptr && ! alongside())
        return notWanted();

    clear();
    std::vector<int> changed;

    // The log is emptied first: what the read shows includes every change logged so far (the
    // work beside a read in parts writes nothing).
    if (changes != nullptr)
        changes->take (changed);

    // Whoever waits for a read in the background hears of its end from here.
    const auto background = detachBackgroundRead();
    const auto finish = [&background] (bool result)
    {
        if (background != nullptr)
            for (auto& done : background->takeCallbacks (true))
                done();

        return result;
    };

    if (! ranged)
    {
        unindexable = stampOf (db, tablePrefix);
        return finish (false);
    }

    std::vector<int> whole;
    juce::String readStamp;

    if (readInParts)
    {
        if (background != nullptr)
            background->giveUp();

        whole = std::move (readAtOnce);
        readStamp = readAtOnceStamp;
    }
    else if (! readOnThisConnection (db, tablePrefix, background, span, whole, readStamp))
    {
        return finish (false);
    }

    if (readStamp.isEmpty())
        return finish (false);

    if (whole.empty())
    {
        // An empty library keeps an empty listing: there is nothing to index.
        order.clear();
        idLimit = 0;
        stamp = readStamp;
        database = db;
        return finish (true);
    }

    if (! isDenseEnough (lowest, highest, whole.size()))
    {
        unindexable = readStamp;
        return finish (false);
    }

    store (db, readStamp, std::move (whole));
    return finish (isValidFor (db, stamp));
}

bool QLLibraryOrderCache::readOnThisConnection (const QLDatabaseController::SharedDatabase& db, const juce::String& tablePrefix,
                                                const std::shared_ptr<BackgroundRead>& background, size_t span, std::vector<int>& whole,
                                                juce::String& readStamp)
{
    std::unique_ptr<QLLibraryOrderTable::Reading> reading;
    bool read = false;
    {
        const UnmappedReads unmapped (*db);

        // The stamp is taken in the read's own transaction, so that it is the stamp of the state
        // the listing shows.
        const bool ownTransaction = ! db->isInTransaction() && db->execute ("BEGIN") == 0;
        readStamp = stampOf (db, tablePrefix);

        // A read in the background of the file as it still is goes on from where it has got to.
        if (background != nullptr)
            reading = background->takeOver (db, readStamp);

        if (reading == nullptr)
        {
            reading = std::make_unique<QLLibraryOrderTable::Reading>();

            // Room for every id of the range, so that the listing is never copied as it grows;
            // pages a sparser library leaves unused are never touched.
            reading->ids.reserve (roomForIds (span));
        }

        read = reading->step (*db, tablePrefix, std::numeric_limits<size_t>::max()) == QLLibraryOrderTable::Reading::Outcome::finished;

        if (ownTransaction)
            db->execute ("COMMIT");
    }

    if (read)
        whole = std::move (reading->ids);

    return read;
}

bool QLLibraryOrderCache::catchUp (QLLibraryOrderTable& table, const std::vector<int>& logged)
{
    if (logged.empty())
        return true;

    auto changed = logged;
    std::sort (changed.begin(), changed.end());
    changed.erase (std::unique (changed.begin(), changed.end()), changed.end());

    // Each moved record costs a binary search of single comparisons by SQLite; past a few hundred
    // records in a large library reading the whole order is quicker.
    if (changed.size() > juce::jmax ((size_t) 64, order.size() / 4096))
        return false;

    std::vector<int> moved;

    if (! table.orderOf (changed, moved))
        return false;

    // A new id the listing's index cannot place makes the listing too sparse: read it anew.
    const auto highestMoved = moved.empty() ? 0 : *std::max_element (moved.begin(), moved.end());

    if (highestMoved < 0 || ! isDenseEnough (0, highestMoved, order.size() + moved.size()))
        return false;

    // The listing is changed in place: the changed records leave it, then the moved ones go in at
    // their places. Only the part from the first place touched onwards is shifted, and no copy of
    // the whole listing is made.
    std::vector<size_t> leaving;
    {
        LibraryOrderIdBits isChanged (idLimit);

        for (const auto id : changed)
            isChanged.add (id);

        for (size_t i = 0; i < order.size() && leaving.size() < changed.size(); ++i)
            if (isChanged.contains (order[i]))
                leaving.push_back (i);
    }

    if (! leaving.empty())
    {
        size_t to = leaving.front();

        for (size_t k = 0; k < leaving.size(); ++k)
        {
            const auto from = leaving[k] + 1;
            const auto end = k + 1 < leaving.size() ? leaving[k + 1] : order.size();
            std::move (order.begin() + (std::ptrdiff_t) from, order.begin() + (std::ptrdiff_t) end, order.begin() + (std::ptrdiff_t) to);
            to += end - from;
        }

        order.resize (to);
    }

    // moved is in library order, so each one's place is at or after the place of the one before.
    std::vector<size_t> places;
    places.reserve (moved.size());
    size_t next = 0;

    for (const auto id : moved)
    {
        size_t low = next, high = order.size();

        while (low < high)
        {
            const auto middle = low + (high - low) / 2;
            const int before = table.precedes (id, order[middle]);

            if (before < 0)
                return false;

            if (before == 1)
                high = middle;
            else
                low = middle + 1;
        }

        places.push_back (low);
        next = low;
    }

    if (! moved.empty())
    {
        const auto oldSize = order.size();
        order.resize (oldSize + moved.size());

        // From the back: the records after the k-th place move up by k + 1.
        auto end = oldSize;

        for (size_t k = moved.size(); k-- > 0;)
        {
            const auto begin = places[k];
            std::move_backward (order.begin() + (std::ptrdiff_t) begin, order.begin() + (std::ptrdiff_t) end,
                                order.begin() + (std::ptrdiff_t) (end + k + 1));
            order[begin + k] = moved[k];
            end = begin;
        }

        idLimit = juce::jmax (idLimit, (size_t) highestMoved + 1);
    }

    return true;
}
