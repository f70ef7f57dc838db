#pragma once

#include "mysql/client/MySQLConnection.h"

#include <boost/any.hpp>
#include <boost/shared_ptr.hpp>

#include <map>
#include <memory>
#include <vector>

class QLCFDictionary;
struct st_mysql;
struct st_mysql_stmt;
struct st_mysql_res;

/**
    A prepared statement on the shared connection. Parameters are stored by their 1-based index
    (the n-th "?" of the text) and bound by the type of the value held: var texts, ints, doubles
    and void, String, MemoryBlock (or a shared one), int64, int, double, float, uint64, bool (sent
    as 0 or 1) and juce::Time (local time). An execution sends them, buffers the whole result and
    forgets them; rows are then fetched as records or vars. Every call, the destructor included,
    takes the connection's lock.

    Use: bind every index, execute, fetch, then reset before binding again.
*/
class MySQLStatement
{
public:
    using Parameters = std::map<int, boost::any>;

    MySQLStatement (MySQLConnection::Ptr connection, st_mysql* connectionHandle, st_mysql_stmt* statementHandle);
    virtual ~MySQLStatement();

    /** Stores the value under the index; an index already bound throws std::runtime_error
        "duplicate index" (logged with the stack) and keeps the first value. */
    void bind (int index, const boost::any& value);
    /** As bind, for the bytes of a block; a duplicate throws without a log line. */
    void bindMemoryBlock (int index, const juce::MemoryBlock& block);

    /** Sends the stored parameters and runs the statement; empty on success, else
        "ERR_PARAM_MISCOUNT" (the indices are not exactly 1..n for the text's n placeholders),
        "DBI_ERR_BINDING_PARAMS" (both keep the parameters) or the server's text. With
        updateMaxLength the fetch buffers of blobs are sized to the longest value. */
    juce::String execute (bool updateMaxLength = false);
    /** Replaces the stored parameters by these, then executes. */
    juce::String executeWith (const Parameters& values);

    /** Rows of the buffered result; 0 without one. */
    juce::uint64 getNumRows();

    /** The next row keyed by column name (or position as decimal text); null when none is
        left. */
    boost::shared_ptr<QLCFDictionary> fetchRowDictionary (bool useColumnNames = true);
    /** The next row as an object keyed by column name (empty when none is left), or without
        names as an array (void when none is left). */
    juce::var fetchRowVar (bool useColumnNames = true);
    /** Every remaining row's single column as an int; null when there was none. */
    boost::shared_ptr<std::vector<int>> fetchIntColumn();

    /** Frees the stored result and forgets the stored parameters, ready for the next binding
        (no round trip: results are stored whole on the client); true when that failed. */
    bool reset();

    juce::String getErrorText();
    /** The statement's last error code (0 after a success; 2013, lost, when the execution was
        refused because the server stopped answering). */
    int getErrorNumber();
    /** The rows the last execution changed, inserted or deleted. */
    juce::uint64 getAffectedRows();
    /** The session (MySQLConnection::getSessionId) it was prepared in. */
    juce::uint64 getSessionId() const noexcept  { return sessionId; }

    /** The parameters stored for the next execution. */
    const Parameters& getParameters() const noexcept  { return parameters; }

private:
    struct ResultBuffer;
    bool bindResultBuffers (bool asIntColumn);
    int fetchNext();
    void freeResult();

    MySQLConnection::Ptr connection;
    st_mysql* connectionHandle = nullptr;
    st_mysql_stmt* statementHandle = nullptr;
    st_mysql_res* resultMetadata = nullptr;
    Parameters parameters;
    juce::Array<boost::shared_ptr<juce::MemoryBlock>> parameterBuffers;
    std::vector<std::unique_ptr<ResultBuffer>> resultBuffers;
    bool maxLengthKnown = false;
    bool refused = false;
    juce::uint64 sessionId = 0;

    JUCE_DECLARE_NON_COPYABLE (MySQLStatement)
};
