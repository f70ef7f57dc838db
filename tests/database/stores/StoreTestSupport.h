#pragma once

#include "../DatabaseTestSupport.h"

#include "database/sqlite/QLSQLite.h"

#include <boost/make_shared.hpp>

namespace qltest
{
/** A second connection on a store file, to look at what the store wrote. */
struct StoreReader
{
    explicit StoreReader (const juce::File& file)
    {
        EXPECT_EQ (db->open (file.getFullPathName(), false), "");
    }

    juce::String scalar (const juce::String& sql)  { return queryScalar (*db, sql); }

    int number (const juce::String& sql)  { return scalar (sql).getIntValue(); }

    boost::shared_ptr<QLSQLite> db { boost::make_shared<QLSQLite>() };
};

/** A store path inside a regular file, which SQLite cannot open. */
inline juce::File unopenableStoreFile (const TempFolder& folder, const juce::String& name)
{
    auto blocker = folder.child ("not-a-folder");
    blocker.replaceWithText ("x");
    return blocker.getChildFile (name);
}
}
