#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <memory>
#include <thread>
#include <vector>

class QLSQLite;
class SQLiteStatement;
struct sqlite3;

/** The library order kept inside the library file, so that listing the whole library in library
    order reads an index instead of sorting every record, in this program and in every other copy
    of it that opens the file.

    Library order sorts by the weighting of the record's Library row ascending, then Volume
    descending, Track ascending and record id ascending. The index `<prefix>bylibraryorder` on
    the records, (`_LibraryLink`, `Volume` DESC, `Track`), lists each library's records in that
    order; SQLite keeps it true on every write, whichever connection or program writes, and
    nothing else is stored. The listing reads each library's records from the index and merges
    the libraries of equal weighting in code, comparing values exactly as SQLite sorts them.

    Files written by earlier versions carry a side table `<prefix>order` with six triggers in its
    place; opening such a file removes them and builds the index.

    Besides, a temporary change log on each connection (TEMP triggers, seen by that connection
    only) names the records whose place this connection's writes may have moved, so that a listing
    kept in memory can be brought up to date without reading the whole order again.

    Made on the stack by the search run under the controller lock, around the library connection. */
class QLLibraryOrderTable
{
public:
    QLLibraryOrderTable (QLSQLite& database, const juce::String& tablePrefix);

    /** The ids whose place this connection's writes may have moved, in the order they were
        logged, possibly repeated. Filled by an SQL function that the connection's own TEMP
        triggers on the records and Library rows call; the connection co-owns it. Not
        transactional: a rolled back write stays logged, which costs a needless look at its
        record and nothing else. */
    struct ChangeLog
    {
        juce::CriticalSection lock;
        std::vector<int> ids;
        bool overflowed = false;

        /** Moves the logged ids out; false when more were logged than the log holds. */
        bool take (std::vector<int>& changed);
    };

    /** Makes sure the index is in place as this program writes it, that no side table or trigger
        of earlier versions is left, and that this connection's writes go to the change log;
        builds, rebuilds or removes what differs. False when the library cannot keep library order
        in an index (no Library facet table, no Volume, Track or link column, or a collation other
        than the binary one on Volume or Track) or the file refuses the change: library order is
        then left to the ordering select. */
    bool ensure (const std::shared_ptr<ChangeLog>& log);

    /** The whole library in library order, read from the index in one go; false when a step
        fails (ids then holds what was read). */
    bool readOrder (std::vector<int>& ids);

    /** A read of the whole listing made in steps of a chosen number of records. Each step is one
        read transaction of its own (or part of the caller's) and leaves no statement active: the
        place reached is kept as the sort keys of the last record read in each library, so the
        next step seeks past it through the index. A step on the connection of the step before
        that finds the file changed in between (another connection's commit, a schema change)
        starts the read again; a step on another connection takes the file as it was, so whoever
        moves a read to another connection must know that nothing was committed since. Used on
        one thread at a time. */
    class ParallelRead;

    class Reading
    {
    public:
        Reading();
        ~Reading();

        enum class Outcome { more, finished, failed };

        /** Reads up to records more ids onto ids (unlimited with SIZE_MAX). */
        Outcome step (QLSQLite& database, const juce::String& tablePrefix, size_t records);

        /** The ids read so far, in library order. */
        std::vector<int> ids;

        /** Where another read of the same state of the file may go on from: how many of ids are
            those of the weightings read whole, and the first of the distinct links (in reading
            order, see ParallelRead) of the weighting read next. */
        size_t idsOfWeightingsRead() const noexcept;
        size_t nextWeightingLink() const noexcept;

    private:
        friend class ParallelRead;
        struct State;
        std::unique_ptr<State> state;

        /** step on the raw handle, with no lock taken. */
        Outcome stepOn (sqlite3* handle, const juce::String& tablePrefix, size_t records);

        JUCE_DECLARE_NON_COPYABLE (Reading)
    };

    /** The whole listing read at once by threads of its own, each on a read-only connection of
        its own that nothing else uses and that reads without the program's SQLite lock. The
        weightings are shared out among the threads as each takes the next, so that a large
        library is listed in a fraction of the time one connection takes, and the caller's thread
        is free meanwhile (a search runs the query of its words beside it).

        The caller's connection must be inside a read transaction that has read the file, for as
        long as this lives: while it holds its shared lock nobody can commit, so every reading
        connection sees the file as the caller's connection does (see isPossible). A thread that
        meets the file busy gives up soon and takes no part; what no thread has taken when the
        caller finishes, the caller reads on its own connection. Made, finished and ended on one
        thread. */
    class ParallelRead
    {
    public:
        /** True when the connection's file can be read so: a file on disk, a rollback journal
            (the readers of a write-ahead log keep no writer out), normal locking, and more than
            one processor. Outside any transaction of the connection. */
        static bool isPossible (QLSQLite& database);

        /** Starts the read (see above for the caller's transaction), with room for
            expectedRecords ids. With readBefore, the listing of the weightings before the one whose
            first link is fromLink, read by another read of this state of the file (see
            Reading::idsOfWeightingsRead), only the weightings from there on are read; when no
            weighting begins at fromLink, readBefore is dropped and all are read. */
        ParallelRead (QLSQLite& database, const juce::String& tablePrefix, size_t expectedRecords,
                      std::vector<int> readBefore = {}, size_t fromLink = 0);
        /** Stops a read not finished and waits for its threads. */
        ~ParallelRead();

        /** Waits for the read to end, reading on the caller's connection what no thread has
            taken yet: true with the whole listing appended to ids. */
        bool finish (std::vector<int>& ids);

    private:
        struct Shared;
        static void work (Shared& shared);
        /** Reads the weightings no one has taken yet on the handle; false when a read failed. */
        static bool takeGroups (Shared& shared, sqlite3* handle, int dataVersion);
        void joinThreads();

        QLSQLite& caller;
        std::shared_ptr<Shared> shared;
        std::vector<std::thread> threads;

        JUCE_DECLARE_NON_COPYABLE (ParallelRead)
    };

    /** The lowest and highest record id (both 0 without records), from the ends of the record
        table alone: nothing is counted. */
    bool idRange (int& lowest, int& highest);

    /** Those of the ids that are records, in library order. */
    bool orderOf (const std::vector<int>& ids, std::vector<int>& ordered);

    /** 1 when record a comes before record b in library order, 0 when after, -1 when either is
        no record or the comparison fails. */
    int precedes (int a, int b);

    /** The statements that make this connection's change-log triggers on the records and the
        Library rows; the first fires on a new record. */
    static juce::StringArray changeLogTriggerStatements (const juce::String& tablePrefix);
    /** What the change-log trigger on a new record runs, with the record id bound to ?1. */
    static juce::String changeLogRecordStatement();

    /** The statement that makes the index. */
    static juce::String indexStatement (const juce::String& tablePrefix);

private:
    bool isEligible();
    bool isInPlace();
    bool rebuild();
    void removeLeftovers();
    bool ensureChangeLog (const std::shared_ptr<ChangeLog>& log);

    QLSQLite& db;
    juce::String prefix;
    boost::shared_ptr<SQLiteStatement> comparison;
};
