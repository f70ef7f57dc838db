#pragma once

#include "../DatabaseTestSupport.h"

#include "database/sqlite/QLSQLite.h"

namespace qltest
{
/** A connection on a fresh file in its own temp folder. */
struct SQLiteFixture
{
    TempFolder folder;
    juce::File file { folder.child ("test.sqlite") };
    boost::shared_ptr<QLSQLite> db { boost::make_shared<QLSQLite>() };

    SQLiteFixture()
    {
        EXPECT_EQ (db->open (file.getFullPathName(), false), "");
    }

    /** The first column of the first row of a query, as text. */
    juce::String scalar (const juce::String& sql)  { return queryScalar (*db, sql); }
};
}
