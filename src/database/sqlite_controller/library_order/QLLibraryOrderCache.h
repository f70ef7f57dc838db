#pragma once

#include "database/controller/QLDatabaseController.h"
#include "database/sqlite_controller/library_order/QLLibraryOrderFile.h"
#include "database/sqlite_controller/library_order/QLLibraryOrderTable.h"

#include <functional>
#include <memory>
#include <vector>

class QLBackgroundReads;

/** The library order of the whole library, as its last listing gave it, kept for as long as the
    library file is unchanged. Library order is a total order (records whose sort keys are equal
    keep their record-id order), so the order of any set of records is the whole order kept to
    that set: a later search in library order needs only its ids, not a sort of its rows.

    The stamp that keeps the listing valid changes with every write of the connection (its change
    count, temporary tables included), every commit of another connection (data_version) and
    every schema change; a new connection is never taken for the old one. */
class QLLibraryOrderCache
{
public:
    /** The library file's present state as seen through this connection; empty when it cannot
        be read. */
    static juce::String stampOf (const QLDatabaseController::SharedDatabase& db, const juce::String& tablePrefix);

    /** True when a listing is kept for this connection and stamp. */
    bool isValidFor (const QLDatabaseController::SharedDatabase& db, const juce::String& stamp) const;

    /** Keeps the listing; a listing whose ids are too sparse to index cheaply is not kept. */
    void store (const QLDatabaseController::SharedDatabase& db, const juce::String& stamp, std::vector<int> wholeLibrary);
    void clear();

    const std::vector<int>& getOrder() const noexcept { return order; }

    /** One past the highest id the listing can place: no id from there on is a record. */
    size_t getIdLimit() const noexcept { return idLimit; }

    /** Puts the ids in library order; ids of no record are dropped and repeated ids kept once. */
    void orderIDs (std::vector<int>& ids) const;

    /** Brings the listing up to date with the library file through the file's library order
        index (QLLibraryOrderTable): kept while the file is unchanged, caught up from the
        connection's change log after writes of this connection alone, read anew from the index
        after anything else. False when the library keeps no such index, or inside a transaction
        (whose rollback would take back what a listing read now shows); the listing is then either
        left as it was, still stamped with the state it is true for, or cleared. */
    bool update (const QLDatabaseController::SharedDatabase& db, const juce::String& tablePrefix);

    enum class Freshness
    {
        current,        // the listing is true for the file as it is now
        needsReading,   // no listing is kept: it must be read whole from the index
        unusable        // library order cannot be kept now (see update)
    };

    /** What update does short of reading the whole listing: makes sure the index is in place and
        catches the listing up with this connection's writes; needsReading when only reading it
        whole would bring it up to date. */
    Freshness refresh (const QLDatabaseController::SharedDatabase& db, const juce::String& tablePrefix);

    /** Reads the whole listing anew from the index (refresh must have found it usable).

        With alongside, the caller's work (reads of this connection only) runs on this thread
        while the listing is read: where much of it is left to read and the file allows it, the
        listing is read by threads of their own meanwhile (QLLibraryOrderTable::ParallelRead),
        in one read transaction with that work; else the work runs first. The work answers
        whether the listing is still wanted; when it says no, nothing changes here, stillWanted
        (when given) is set false and false is returned. */
    bool readWhole (const QLDatabaseController::SharedDatabase& db, const juce::String& tablePrefix,
                    const std::function<bool()>& alongside = nullptr, bool* stillWanted = nullptr);

    /** True when ids from lowest to highest, count of them, can be placed through an index. */
    static bool isDenseEnough (int lowest, int highest, size_t count);

    /** The highest id of a whole listing that can be kept: ids from 0 on, each once, dense enough
        to index; -1 otherwise. */
    static int indexableHighest (const std::vector<int>& wholeLibrary);

    //==============================================================================================
    /** Takes the listing from the side file beside the library file (QLLibraryOrderFile) when
        no listing is kept, refresh has found the library usable on this connection, and the file
        is whole and of the library's present state; the listing is then checked against the
        library where that is cheap (its id range, its size against the record count the id range
        allows, and the order of a few of its neighbours). False, changing nothing, otherwise. */
    bool loadBeside (const QLDatabaseController::SharedDatabase& db, const juce::String& tablePrefix, const juce::File& library);

    /** Writes the listing to the side file when it is true for the file as it is now (refresh
        finds it current) and the side file does not hold it already. A failed write only
        leaves the side file as it was (a stale one is refused when it is read). */
    void keepBeside (const QLDatabaseController::SharedDatabase& db, const juce::String& tablePrefix, const juce::File& library);

    //==============================================================================================
    /** Starts reading the whole listing on the reading connection, in short steps (see
        QLBackgroundReads), unless a listing is kept or being read already, the library cannot
        keep library order (refresh must have run on this connection), or a transaction is open.
        The next refresh after the read has ended takes the listing over and catches it up with
        the writes this connection made meanwhile; readWhole before then goes on from where the
        read has got to when nothing was written since it was asked for, and reads anew
        otherwise. */
    void readInBackground (const QLDatabaseController::SharedDatabase& db, const juce::String& tablePrefix, QLBackgroundReads& reads);

    /** True while a read started by readInBackground for this connection has not ended. */
    bool isReadingInBackground (const QLDatabaseController::SharedDatabase& db) const;

    /** Calls done once no read for this connection is under way: at once when none is, else on
        the thread that ends it (the reading thread, or the one that takes it over), holding no
        SQLite lock. Not called when the cache is cleared of the read or goes first. */
    void whenReadEnds (const QLDatabaseController::SharedDatabase& db, std::function<void()> done);

    /** How many of spanOfIds records readWhole would still have to read now: fewer while a read in
        the background it could go on with is under way, none once that one has ended. */
    size_t recordsLeftToRead (const QLDatabaseController::SharedDatabase& db, const juce::String& tablePrefix, size_t spanOfIds) const;

private:
    struct BackgroundRead;

    /** store for a listing indexableHighest has already looked at, with what it gave. */
    void storeChecked (const QLDatabaseController::SharedDatabase& db, const juce::String& stamp, std::vector<int> wholeLibrary,
                       int highest);
    bool catchUp (QLLibraryOrderTable& table, const std::vector<int>& changed);
    /** Keeps the listing of a read in the background that has ended, stamped as the connection was
        when it was asked for; refresh then catches it up. */
    void adoptBackgroundRead (const QLDatabaseController::SharedDatabase& db);
    /** readWhole's read on the library connection itself, going on with the read in the
        background where it can; false when a step failed. */
    bool readOnThisConnection (const QLDatabaseController::SharedDatabase& db, const juce::String& tablePrefix,
                               const std::shared_ptr<BackgroundRead>& background, size_t span, std::vector<int>& whole,
                               juce::String& readStamp);
    /** Detaches the read in the background; the callbacks waiting for it come back to be called. */
    std::shared_ptr<BackgroundRead> detachBackgroundRead();

    boost::weak_ptr<QLSQLite> database;
    juce::String stamp;
    std::vector<int> order;
    size_t idLimit = 0;

    // The connection and schema version for which the order index was last found in place.
    boost::weak_ptr<QLSQLite> checkedDatabase;
    juce::String checkedSchema;
    bool checkedUsable = false;
    // The state of the file in which the ids were found too sparse to keep a listing of.
    juce::String unindexable;
    std::shared_ptr<QLLibraryOrderTable::ChangeLog> changes;
    std::shared_ptr<BackgroundRead> background;
    // The library state the side file holds the listing of, as last read or written here.
    std::optional<QLLibraryOrderFile::FileState> besideState;
};
