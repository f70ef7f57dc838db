#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <memory>
#include <vector>

class QLSQLite;
class SQLiteStatement;

/** The library order kept inside the library file, so that listing the whole library in library
    order reads one index instead of sorting every record, in this program and in every other copy
    of it that opens the file.

    The side table `<prefix>order` holds, per record, the three sort keys of library order
    exactly as the metadata row and its Library facet row hold them (the Library weighting, Volume
    and Track; its columns have no declared type, so every value keeps its storage class and
    compares as it does in the metadata). Its index `<prefix>orderindex` lists the records
    in library order: weighting ascending, Volume descending, Track ascending, record id ascending.
    Triggers in the file keep it true on every insert, update and delete of a record and every
    change of a Library facet row, whichever connection or program writes.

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
        triggers on the side table call; the connection co-owns it. Not transactional: a rolled
        back write stays logged, which costs a needless look at its record and nothing else. */
    struct ChangeLog
    {
        juce::CriticalSection lock;
        std::vector<int> ids;
        bool overflowed = false;

        /** Moves the logged ids out; false when more were logged than the log holds. */
        bool take (std::vector<int>& changed);
    };

    /** Makes sure the side table, its index and its triggers are in place and match what this
        program writes, and that this connection's writes go to the change log; builds them where
        missing and rebuilds them where any differs (also after a Library facet table was made
        anew) or, when checkRows is set, where the table does not hold one row per record. False
        when the library cannot keep one (no Library facet table, no Volume, Track or link
        column, or a collation other than the binary one on Volume or Track) or the file refuses
        the change: library order is then left to the ordering select. */
    bool ensure (bool checkRows, const std::shared_ptr<ChangeLog>& log);

    /** The whole library in library order, read from the index; false when a step fails (ids
        then holds what was read). */
    bool readOrder (std::vector<int>& ids);

    /** The lowest and highest record id and the number of records. */
    bool idRange (int& lowest, int& highest, int& count);

    /** Those of the ids that are records, in library order. */
    bool orderOf (const std::vector<int>& ids, std::vector<int>& ordered);

    /** 1 when record a comes before record b in library order, 0 when after, -1 when either is
        no record or the comparison fails. */
    int precedes (int a, int b);

    /** The statements that make the side table, its index and its triggers, in order. */
    static juce::StringArray schemaStatements (const juce::String& tablePrefix);

private:
    bool isEligible();
    bool isInPlace();
    bool rebuild();
    void removeLeftovers();
    bool ensureChangeLog (const std::shared_ptr<ChangeLog>& log);

    QLSQLite& db;
    juce::String prefix, table;
    boost::shared_ptr<SQLiteStatement> comparison;
};
