/*
 * Stands in for a database in the edit tests: add creates a record, updateRecord merges changes
 * into it, and getMetadataForRecID hands out that same dictionary, so a caller sees later updates
 * through it. Most other overrides return fixed or empty values.
 */
#pragma once

#include "database/controller/DatabaseProvider.h"
#include "foundation/values/QLCFDictionary.h"

#include <boost/make_shared.hpp>

#include <map>

namespace qltest
{
/** Records in memory; updateRecord merges the given values (null values stay as null). */
struct FakeProvider : public DatabaseProvider
{
    std::map<int, boost::shared_ptr<QLCFDictionary>> records;
    /* Returned by updateRecord as it stands; a negative value also keeps the changes out of the
       record. */
    int updateResult = 1;
    int updates = 0;

    /* Adding an existing recID replaces its record with an empty one. The returned reference stays
       valid while other records are added, as std::map does not move its entries. */
    boost::shared_ptr<QLCFDictionary>& add (int recID)
    {
        auto& record = records[recID];
        record = boost::make_shared<QLCFDictionary>();
        return record;
    }

    int updateRecord (int recID, boost::shared_ptr<QLCFDictionary> changes) override
    {
        /* Counted before the result is looked at, so refused updates show up as well. */
        ++updates;
        if (updateResult >= 0)
            records[recID]->addEntriesFrom (*changes);
        return updateResult;
    }

    /* The record must have been added: operator[] would insert a null pointer for an unknown
       recID. */
    juce::String filePathForRecID (int recID) override  { return records[recID]->getString ("FilePath"); }

    juce::String getDatabaseName() override  { return "fake"; }
    int recordCount() override  { return (int) records.size(); }
    int recIDAtIndex (int) override  { return -1; }
    juce::String hashForRecID (int) override  { return {}; }
    juce::String getDatabaseUUID() override  { return "0123456789abcdef0123456789abcdef"; }
    juce::StringArray getCachedFacetNames() override  { return {}; }
    juce::String getFieldForRecID (int, const juce::String&) override  { return {}; }
    juce::var getFieldsForRecID (int, const juce::String&) override  { return {}; }
    boost::shared_ptr<juce::MemoryBlock> getArtworkForHash (const juce::String&) override  { return {}; }
    boost::shared_ptr<QLCFDictionary> getMetadataForRecID (int recID, bool, bool) override
    {
        /* Uses find, so that asking for an unknown recID returns null and leaves the map as it
           was. */
        const auto found = records.find (recID);
        return found != records.end() ? found->second : nullptr;
    }
    boost::shared_ptr<QLCFArray> getFieldForRecIDs (const juce::BigInteger&, const juce::StringArray&) override  { return {}; }
    int addRecord (boost::shared_ptr<QLCFDictionary>, bool, int, bool) override  { return -1; }
    boost::shared_ptr<QLCFDictionary> getRecordFields (int, const juce::StringArray&) override  { return {}; }
    boost::shared_ptr<juce::StringArray> getDistinctValues (const juce::String&, const juce::String&, const juce::String&) override  { return {}; }
};
}
