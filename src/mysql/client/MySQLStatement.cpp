/*
 * Runs a prepared statement through the MySQL client library, from bound parameters to converted
 * rows. Parameters collect in a map by 1-based index; execute() copies them into buffers, sends
 * them and stores the whole result on the client. The first fetch then binds one buffer per
 * column, and later fetches reuse those buffers until freeResult() drops them. Metadata, buffers
 * and the handle are shared by all these steps, so the public methods hold the connection's lock,
 * and the private helpers expect it to be held. A new execution or reset() ends the previous
 * result.
 */
#include "mysql/client/MySQLStatement.h"
#include "mysql/client/MySQLStatementValues.h"

#include "foundation/values/QLCFDictionary.h"
#include "platform/text/QLUTF8Text.h"

#include <mysql.h>

#include <cstring>
#include <stdexcept>

// The landing place of one result column. The client library keeps the addresses of the bytes and
// of the length and flag fields between binding and fetching, so each object is allocated on its
// own and must not move while it is bound.
struct MySQLStatement::ResultBuffer
{
    juce::HeapBlock<char> bytes;
    // The size told to the library, one less than the number of bytes allocated.
    unsigned long capacity = 0;
    // The full length of the value in the current row, which exceeds the capacity when the value
    // was cut.
    unsigned long length = 0;
    my_bool isNull = 0;
    my_bool truncated = 0;
};

// The session number is read through the member, because the parameter has already been moved
// from; connection must therefore stay declared before sessionId. The destructor compares the
// number with the connection's current one.
MySQLStatement::MySQLStatement (MySQLConnection::Ptr connectionToUse, st_mysql* connectionHandleToUse, st_mysql_stmt* statement)
    : connection (std::move (connectionToUse)), connectionHandle (connectionHandleToUse), statementHandle (statement),
      sessionId (connection != nullptr ? connection->getSessionId() : 0)
{
}

MySQLStatement::~MySQLStatement()
{
    const juce::ScopedLock sl (connection->lock);
    freeResult();

    if (statementHandle != nullptr)
    {
        // A statement of a session whose link is gone is gone on the server too. Closing it
        // must not make the client reconnect to say so: against a server that stopped
        // answering, every statement dropped would wait the connect bound. Nor is one of an
        // earlier session closed in the new one: its number may be that of a statement the new
        // session has prepared since.
        if (statementHandle->mysql != nullptr
            && (statementHandle->mysql->net.pvio == nullptr || sessionId != connection->getSessionId()))
            statementHandle->state = MYSQL_STMT_INITTED;

        // This frees the client's side in every case. With the state set back to initialised
        // above, the library has no prepared statement to close and sends the server nothing.
        mysql_stmt_close (statementHandle);
    }
}

// Drops the metadata and the column buffers but leaves the handle alone. The pointer is nulled so
// that a repeated call does nothing, and the emptied buffer list makes the next fetch bind again.
void MySQLStatement::freeResult()
{
    if (resultMetadata != nullptr)
        mysql_free_result (resultMetadata);

    resultMetadata = nullptr;
    resultBuffers.clear();
}

// Keeps a copy of the value until the next execution; the index is that of the placeholder,
// counted from 1. Type and range are not checked here but in execute().
void MySQLStatement::bind (int index, const boost::any& value)
{
    const juce::ScopedLock sl (connection->lock);

    // Assigning through the map would silently replace the earlier value, so a second bind of one
    // index is refused by an exception.
    if (parameters.count (index) != 0)
    {
        juce::Logger::writeToLog ("Duplicate Bind Any Index:" + juce::SystemStats::getStackBacktrace());
        throw std::runtime_error ("duplicate index");
    }

    parameters[index] = value;
}

void MySQLStatement::bindMemoryBlock (int index, const juce::MemoryBlock& block)
{
    const juce::ScopedLock sl (connection->lock);

    if (parameters.count (index) != 0)
        throw std::runtime_error ("duplicate index");

    // The block is copied into the map, so the caller may change or free its own afterwards.
    // execute() sends it as a blob.
    parameters[index] = block;
}

// Replaces whatever was bound before instead of adding to it. The lock is held over both steps and
// taken again inside execute(), so no other thread can alter the parameters in between.
juce::String MySQLStatement::executeWith (const Parameters& values)
{
    const juce::ScopedLock sl (connection->lock);
    parameters = values;
    return execute (false);
}

// Returns an empty text on success and an error text otherwise. The order is fixed: check the
// indices, fill and bind the buffers, ask whether the server may be reached, execute, then store
// the rows.
juce::String MySQLStatement::execute (bool updateMaxLength)
{
    const juce::ScopedLock sl (connection->lock);

    parameterBuffers.clear();
    freeResult();

    if (statementHandle == nullptr)
        return "ERR_PARAM_MISCOUNT";

    const auto count = (int) mysql_stmt_param_count (statementHandle);
    // Map keys are unique, so the right number of entries, all within 1..n, means that each slot
    // is filled once. With two placeholders, the indices 1 and 3 pass the count but fail the range
    // check, as 3 is greater than 2.
    bool indicesFit = (int) parameters.size() == count;

    // The binding array has one slot per placeholder: an index outside 1..n would be written
    // past it, so such a set of parameters is refused like a miscount.
    for (const auto& entry : parameters)
        indicesFit = indicesFit && entry.first >= 1 && entry.first <= count;

    if (! indicesFit)
    {
        jassertfalse;
        return "ERR_PARAM_MISCOUNT";
    }

    // At least one element is kept so that data() is a real address even for a statement without
    // placeholders.
    std::vector<MYSQL_BIND> binds ((size_t) juce::jmax (1, count));
    // Each flag starts at 1, so a slot becomes SQL NULL merely by pointing its is_null at its
    // flag. The vector has to outlive mysql_stmt_execute, which reads through that pointer.
    std::vector<my_bool> nulls ((size_t) juce::jmax (1, count), 1);
    std::memset (binds.data(), 0, sizeof (MYSQL_BIND) * binds.size());

    for (const auto& entry : parameters)
    {
        // Placeholder 1 uses slot 0.
        auto& b = binds[(size_t) entry.first - 1];
        const auto& value = entry.second;
        // A MYSQL_BIND holds only a pointer to its data, so each value gets a heap block that
        // lives until the statement has been sent.
        auto buffer = boost::shared_ptr<juce::MemoryBlock> (new juce::MemoryBlock());

        auto fill = [&] (enum_field_types type, const void* data, size_t size)
        {
            // Copying matters because several callers pass the address of a local variable that is
            // gone before the statement is executed.
            buffer->replaceAll (data, size);
            b.buffer_type = type;
            b.buffer = buffer->getData();
            b.buffer_length = (unsigned long) size;
        };

        auto fillText = [&] (const juce::String& text)
        {
            const auto bytes = text.getNumBytesAsUTF8();
            // The terminator is copied but not counted: "abc" occupies four bytes in the block and
            // is sent with a length of three.
            buffer->replaceAll (text.toRawUTF8(), bytes + 1);
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = buffer->getData();
            b.buffer_length = (unsigned long) bytes;
        };

        // any_cast on a pointer succeeds only for exactly the stored type, without conversion. The
        // order of these tests therefore does not matter, and a type not listed, such as a string
        // literal, ends in the last branch.
        if (const auto* v = boost::any_cast<juce::var> (&value))
        {
            if (v->isString())        fillText (v->toString());
            else if (v->isInt())      { const int i = *v; fill (MYSQL_TYPE_LONG, &i, 4); }
            else if (v->isInt64())    { const juce::int64 i = *v; fill (MYSQL_TYPE_LONGLONG, &i, 8); }
            else if (v->isBool())     { const int i = (bool) *v ? 1 : 0; fill (MYSQL_TYPE_LONG, &i, 4); }
            else if (v->isDouble())   { const double d = *v; fill (MYSQL_TYPE_DOUBLE, &d, 8); }
            else if (v->isVoid())     { b.buffer_type = MYSQL_TYPE_NULL; b.is_null = &nulls[(size_t) entry.first - 1]; }
            else                      jassertfalse;
        }
        else if (const auto* s = boost::any_cast<juce::String> (&value))                               fillText (*s);
        else if (const auto* p = boost::any_cast<boost::shared_ptr<juce::MemoryBlock>> (&value))
        {
            // A null pointer is sent as a blob of no bytes, not as SQL NULL; a void var is the way
            // to send NULL.
            if (*p != nullptr) fill (MYSQL_TYPE_BLOB, (*p)->getData(), (*p)->getSize());
            else               fill (MYSQL_TYPE_BLOB, "", 0);
        }
        else if (const auto* m = boost::any_cast<juce::MemoryBlock> (&value))                          fill (MYSQL_TYPE_BLOB, m->getData(), m->getSize());
        else if (const auto* i64 = boost::any_cast<juce::int64> (&value))                              fill (MYSQL_TYPE_LONGLONG, i64, 8);
        else if (const auto* i = boost::any_cast<int> (&value))                                        fill (MYSQL_TYPE_LONG, i, 4);
        else if (const auto* d = boost::any_cast<double> (&value))                                     fill (MYSQL_TYPE_DOUBLE, d, 8);
        else if (const auto* f = boost::any_cast<float> (&value))                                      fill (MYSQL_TYPE_FLOAT, f, 4);
        else if (const auto* u64 = boost::any_cast<juce::uint64> (&value))                             fill (MYSQL_TYPE_LONGLONG, u64, 8);
        else if (const auto* flag = boost::any_cast<bool> (&value))                                    { const int i = *flag ? 1 : 0; fill (MYSQL_TYPE_LONG, &i, 4); }
        else if (const auto* time = boost::any_cast<juce::Time> (&value))
        {
            MYSQL_TIME t {};
            t.year = (unsigned int) time->getYear();
            // juce::Time counts months from 0 and MySQL from 1, so January goes from 0 to 1. The
            // parts are in local time, and milliseconds are not carried over.
            t.month = (unsigned int) time->getMonth() + 1;
            t.day = (unsigned int) time->getDayOfMonth();
            t.hour = (unsigned int) time->getHours();
            t.minute = (unsigned int) time->getMinutes();
            t.second = (unsigned int) time->getSeconds();
            t.time_type = MYSQL_TIMESTAMP_DATETIME;
            fill (MYSQL_TYPE_DATETIME, &t, sizeof (t));
        }
        else
        {
            jassertfalse;   // a parameter of a type no column takes
        }

        // This second reference keeps the block alive after the loop's own pointer goes out of
        // scope.
        parameterBuffers.add (buffer);
    }

    // The library copies the bind array but not the data it points to, so parameterBuffers may be
    // cleared only after the execution or on a path that gives it up.
    if (count > 0 && mysql_stmt_bind_param (statementHandle, binds.data()) != 0)
    {
        jassertfalse;
        juce::Logger::writeToLog (QLUTF8Text::toString (mysql_stmt_error (statementHandle)));
        parameterBuffers.clear();
        return "DBI_ERR_BINDING_PARAMS";
    }

    // A server that stopped answering is not asked again for every statement.
    refused = ! connection->mayReachServer();
    // Nothing was sent, so the handle has no error to show for this. The flag makes
    // getErrorNumber() and getErrorText() answer for the connection instead.
    if (refused)
    {
        parameterBuffers.clear();
        parameters.clear();
        return connection->getErrorText();
    }

    // The same start time is reported again if storing the rows fails, so that report covers the
    // whole wait and not just its last part.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto failed = mysql_stmt_execute (statementHandle) != 0;
    connection->noteCallEnded (started, failed ? (int) mysql_stmt_errno (statementHandle) : 0);

    if (failed)
    {
        const auto error = QLUTF8Text::toString (mysql_stmt_error (statementHandle));
        juce::Logger::writeToLog (juce::String ((int) mysql_stmt_errno (statementHandle)) + "-" + error);
        juce::Logger::writeToLog (juce::SystemStats::getStackBacktrace());
        jassertfalse;
        parameterBuffers.clear();
        parameters.clear();
        // An empty text would read as success to the caller, so a failure without a message gets
        // one.
        return error.isNotEmpty() ? error : juce::String ("statement failed");
    }

    // The values have been sent. Clearing the map as well lets the same indices be bound for the
    // next execution without the duplicate exception.
    parameterBuffers.clear();
    parameters.clear();
    // This is null for a statement that yields no result set, such as an INSERT; there is then
    // nothing to store, and the fetch methods report no row.
    resultMetadata = mysql_stmt_result_metadata (statementHandle);
    maxLengthKnown = false;

    if (resultMetadata != nullptr)
    {
        if (updateMaxLength)
        {
            my_bool on = 1;
            // The library works out the longest value of each column while it stores the rows, so
            // the attribute has to be set before mysql_stmt_store_result. bindResultBuffers()
            // passes the flag on when it sizes the buffers.
            mysql_stmt_attr_set (statementHandle, STMT_ATTR_UPDATE_MAX_LENGTH, &on);
            maxLengthKnown = true;
        }

        if (mysql_stmt_store_result (statementHandle) != 0)
        {
            // The rows follow the answer: a link lost or timed out while they come fails the
            // execution.
            const auto error = (int) mysql_stmt_errno (statementHandle);
            connection->noteCallEnded (started, error);

            // This discards the metadata so that later fetches find no result. The statement's own
            // error is untouched and can still be read below.
            freeResult();
            const auto text = QLUTF8Text::toString (mysql_stmt_error (statementHandle));
            return text.isNotEmpty() ? text : juce::String ("statement failed");
        }
    }

    return {};
}

juce::uint64 MySQLStatement::getNumRows()
{
    const juce::ScopedLock sl (connection->lock);
    // The count covers the complete result, because execute() has stored all rows. After reset()
    // the metadata is gone and the answer is 0.
    return statementHandle != nullptr && resultMetadata != nullptr ? (juce::uint64) mysql_stmt_num_rows (statementHandle) : 0;
}

// Prepares one buffer per column on the first fetch after an execution and returns true at once on
// later ones. That first fetch thus settles whether the columns are read in their own types or as
// 4-byte integers. False means that there is no result set or that binding failed.
bool MySQLStatement::bindResultBuffers (bool asIntColumn)
{
    if (resultMetadata == nullptr)
        return false;

    if (! resultBuffers.empty())
        return true;

    const auto columns = mysql_num_fields (resultMetadata);
    const auto* fields = mysql_fetch_fields (resultMetadata);
    std::vector<MYSQL_BIND> binds (columns);
    std::memset (binds.data(), 0, sizeof (MYSQL_BIND) * binds.size());

    for (unsigned int i = 0; i < columns; ++i)
    {
        auto buffer = std::make_unique<ResultBuffer>();
        buffer->capacity = asIntColumn ? 4 : MySQLStatementValues::bufferSize (fields[i], maxLengthKnown);
        // The extra byte is zeroed and never offered to the library, so a value that fills the
        // buffer completely is still followed by a zero.
        buffer->bytes.calloc (buffer->capacity + 1);

        auto& b = binds[i];
        // In integer mode the library converts the column to a 32-bit value, whatever its declared
        // type.
        b.buffer_type = asIntColumn ? MYSQL_TYPE_LONG : fields[i].type;
        b.buffer = buffer->bytes.get();
        b.buffer_length = buffer->capacity;
        b.length = &buffer->length;
        b.is_null = &buffer->isNull;
        b.error = &buffer->truncated;
        b.is_unsigned = (fields[i].flags & UNSIGNED_FLAG) != 0;
        resultBuffers.push_back (std::move (buffer));
    }

    if (mysql_stmt_bind_result (statementHandle, binds.data()) != 0)
    {
        jassertfalse;
        // Emptying the list matters: buffers left here would make the next call take them as
        // bound.
        resultBuffers.clear();
        return false;
    }

    return true;
}

// Moves to the next row and returns 0 when one is ready, otherwise the library's code: 1 for an
// error or MYSQL_NO_DATA at the end. Truncation is repaired here and reported as 0. The buffers
// must already be bound.
int MySQLStatement::fetchNext()
{
    const auto code = mysql_stmt_fetch (statementHandle);

    if (code == MYSQL_DATA_TRUNCATED)
    {
        // A value longer than its buffer is fetched again at its own length: nothing is cut.
        const auto* fields = mysql_fetch_fields (resultMetadata);

        for (unsigned int i = 0; i < resultBuffers.size(); ++i)
        {
            auto& buffer = *resultBuffers[i];
            // The truncation flag can also mean that a conversion lost precision. Only a value
            // longer than its buffer is helped by a larger one.
            if (! buffer.truncated || buffer.length <= buffer.capacity)
                continue;

            // If the capacity is 256 and the value is 1000 bytes long, the buffer grows to 1000
            // plus the closing zero byte.
            buffer.capacity = buffer.length;
            buffer.bytes.calloc (buffer.capacity + 1);

            MYSQL_BIND b;
            std::memset (&b, 0, sizeof (b));
            b.buffer_type = fields[i].type;
            b.buffer = buffer.bytes.get();
            b.buffer_length = buffer.capacity;
            b.length = &buffer.length;
            b.is_null = &buffer.isNull;
            // Reads column i of the current row once more, from offset 0. This has to happen
            // before the next mysql_stmt_fetch, which moves on to another row.
            mysql_stmt_fetch_column (statementHandle, &b, i, 0);
        }

        // The grown buffers serve the following rows.
        std::vector<MYSQL_BIND> binds (resultBuffers.size());
        // Growing a buffer freed its old block, to which the library's binding still points. All
        // columns are bound again so that the next fetch does not write into freed memory.
        std::memset (binds.data(), 0, sizeof (MYSQL_BIND) * binds.size());
        for (unsigned int i = 0; i < resultBuffers.size(); ++i)
        {
            auto& buffer = *resultBuffers[i];
            binds[i].buffer_type = fields[i].type;
            binds[i].buffer = buffer.bytes.get();
            binds[i].buffer_length = buffer.capacity;
            binds[i].length = &buffer.length;
            binds[i].is_null = &buffer.isNull;
            binds[i].error = &buffer.truncated;
            binds[i].is_unsigned = (fields[i].flags & UNSIGNED_FLAG) != 0;
        }
        mysql_stmt_bind_result (statementHandle, binds.data());
        return 0;
    }

    return code;
}

boost::shared_ptr<QLCFDictionary> MySQLStatement::fetchRowDictionary (bool useColumnNames)
{
    const juce::ScopedLock sl (connection->lock);

    // The tests run in this order because binding needs a handle and fetching needs bound buffers.
    // No result set, a failed bind, an error and the end of the rows all give the same null
    // answer.
    if (statementHandle == nullptr || ! bindResultBuffers (false) || fetchNext() != 0)
        return {};

    const auto* fields = mysql_fetch_fields (resultMetadata);
    auto record = boost::shared_ptr<QLCFDictionary> (new QLCFDictionary());

    for (unsigned int i = 0; i < resultBuffers.size(); ++i)
    {
        const auto& buffer = *resultBuffers[i];
        const auto value = MySQLStatementValues::toCFValue (fields[i], buffer.bytes.get(), buffer.length, buffer.isNull != 0);

        if (value == nullptr)
        {
            jassertfalse;   // a column type no reader knows
            continue;
        }

        // Without names the keys are the column positions as text, starting with "0".
        record->setValue (value, useColumnNames ? QLUTF8Text::toString (fields[i].name) : juce::String ((int) i));
        // The value is our own reference and is given up once the record has been handed it; the
        // shared kCFNull is not ours to release.
        if (value != (CFTypeRef) kCFNull)
            CFRelease (value);
    }

    return record;
}

juce::var MySQLStatement::fetchRowVar (bool useColumnNames)
{
    const juce::ScopedLock sl (connection->lock);

    juce::var row;
    if (useColumnNames)
        row = juce::var (new juce::DynamicObject());

    // With column names, a missing row comes back as an object without properties; without them,
    // as a void var. A caller looking for the end has to test accordingly.
    if (statementHandle == nullptr || ! bindResultBuffers (false) || fetchNext() != 0)
        return row;

    const auto* fields = mysql_fetch_fields (resultMetadata);
    juce::Array<juce::var> values;

    for (unsigned int i = 0; i < resultBuffers.size(); ++i)
    {
        const auto& buffer = *resultBuffers[i];
        // Success is reported apart from the value, so an unreadable column can be told from
        // whatever value a readable one gives.
        bool ok = true;
        const auto value = MySQLStatementValues::toVar (fields[i], buffer.bytes.get(), buffer.length, buffer.isNull != 0, ok);

        if (! ok)
        {
            jassertfalse;   // a column type no reader knows
            continue;
        }

        if (useColumnNames)
            row.getDynamicObject()->setProperty (QLUTF8Text::toString (fields[i].name), value);
        else
            values.add (value);
    }

    return useColumnNames ? row : juce::var (values);
}

// Reads all remaining rows of a one-column result at once. The answer is null, not an empty
// vector, when there are no rows, so callers must test the pointer first.
boost::shared_ptr<std::vector<int>> MySQLStatement::fetchIntColumn()
{
    const juce::ScopedLock sl (connection->lock);

    if (statementHandle == nullptr || resultMetadata == nullptr)
        return {};

    jassert (mysql_num_fields (resultMetadata) == 1);

    if (! bindResultBuffers (true))
        return {};

    boost::shared_ptr<std::vector<int>> values;

    for (;;)
    {
        // The library is called directly rather than through fetchNext(), because a 4-byte integer
        // never needs a larger buffer.
        const auto code = mysql_stmt_fetch (statementHandle);
        // An error ends the loop just as the end of the rows does, and the values read so far are
        // returned.
        if (code == 1 || code == MYSQL_NO_DATA)
            break;

        // What remains here is truncation: it is logged, and the value is still added.
        if (code != 0)
        {
            juce::Logger::writeToLog ("status error:" + juce::String (code));
            jassertfalse;
        }

        const auto value = *(const juce::int32*) resultBuffers[0]->bytes.get();
        jassert (value >= 1);

        if (values == nullptr)
            values.reset (new std::vector<int>());

        values->push_back (value);
    }

    return values;
}

// Makes the statement ready for new parameters and another execution, including after a refused
// count that left its parameters in the map. Mind the sense of the result: false means ready, true
// means that there is no handle or that freeing failed.
bool MySQLStatement::reset()
{
    const juce::ScopedLock sl (connection->lock);
    parameters.clear();
    freeResult();

    // Results are always stored whole on the client, so freeing them there readies the
    // statement for its next execution; the server's reset would cost a round trip on every
    // reuse of a cached statement, all of them taken in turn under the mysql lock.
    return statementHandle == nullptr || mysql_stmt_free_result (statementHandle) != 0;
}

int MySQLStatement::getErrorNumber()
{
    const juce::ScopedLock sl (connection->lock);

    // A refused execution never reached the server, so the handle's own number would not describe
    // it.
    if (refused)
        return 2013;   // CR_SERVER_LOST

    return statementHandle != nullptr ? (int) mysql_stmt_errno (statementHandle) : 0;
}

juce::uint64 MySQLStatement::getAffectedRows()
{
    const juce::ScopedLock sl (connection->lock);
    // This is the handle's own count, so read it before the statement is executed again.
    return statementHandle != nullptr ? (juce::uint64) mysql_stmt_affected_rows (statementHandle) : 0;
}

juce::String MySQLStatement::getErrorText()
{
    const juce::ScopedLock sl (connection->lock);

    // Matches getErrorNumber(): after a refusal the explanation lies with the connection, not with
    // the statement.
    if (refused)
        return connection->getErrorText();

    return statementHandle != nullptr ? QLUTF8Text::toString (mysql_stmt_error (statementHandle)) : juce::String();
}
