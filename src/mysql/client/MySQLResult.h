#pragma once

#include "mysql/client/MySQLConnection.h"

#include <boost/shared_ptr.hpp>

class QLCFArray;
class QLCFDictionary;
struct st_mysql_res;

/**
    The whole result set of a plain query (`MySQLConnection::query`), read row by row as
    property-list values converted by each column's type: numbers, dates (local time), texts and
    binary data; an SQL NULL is the null value, and a date text that does not parse leaves its
    column out. Every call, the destructor included, takes the connection's lock.
*/
class MySQLResult
{
public:
    MySQLResult (MySQLConnection::Ptr connection, st_mysql_res* result);
    virtual ~MySQLResult();

    /** The next row by column name; null after the last row. */
    boost::shared_ptr<QLCFDictionary> fetchRowDictionary();
    /** The next row in column order; null after the last row. */
    boost::shared_ptr<QLCFArray> fetchRowArray();

    void seek (juce::uint64 row);
    juce::uint64 getNumRows();
    unsigned int getNumFields();

private:
    MySQLConnection::Ptr connection;
    st_mysql_res* result = nullptr;

    JUCE_DECLARE_NON_COPYABLE (MySQLResult)
};
