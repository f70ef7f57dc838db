#pragma once

#include "QLJuce.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

class QLCFArray;
class QLCFDictionary;

/** The narrow record-access side of a library that scripts and the other subsystems use: the
    current result list by index, one record's fields, metadata, artwork and path, and adding
    and updating records. Both database controllers implement it. */
class DatabaseProvider
{
public:
    virtual ~DatabaseProvider() = default;

    virtual juce::String getDatabaseName() = 0;
    virtual int recordCount() = 0;
    /** -1 outside the list. */
    virtual int recIDAtIndex (int index) = 0;
    virtual juce::String hashForRecID (int recID) = 0;
    virtual juce::String getDatabaseUUID() = 0;
    virtual juce::StringArray getCachedFacetNames() = 0;
    virtual juce::String getFieldForRecID (int recID, const juce::String& field) = 0;
    virtual juce::var getFieldsForRecID (int recID, const juce::String& field) = 0;
    virtual boost::shared_ptr<juce::MemoryBlock> getArtworkForHash (const juce::String& hash) = 0;
    virtual boost::shared_ptr<QLCFDictionary> getMetadataForRecID (int recID, bool skipEmpty, bool withoutArtwork) = 0;
    virtual boost::shared_ptr<QLCFArray> getFieldForRecIDs (const juce::BigInteger& recIDs, const juce::StringArray& fields) = 0;
    virtual int updateRecord (int recID, boost::shared_ptr<QLCFDictionary> changes) = 0;
    virtual int addRecord (boost::shared_ptr<QLCFDictionary> record, bool checkExisting, int mode, bool dirty) = 0;
    virtual boost::shared_ptr<QLCFDictionary> getRecordFields (int recID, const juce::StringArray& fields) = 0;
    virtual boost::shared_ptr<juce::StringArray> getDistinctValues (const juce::String& field, const juce::String& whereField,
                                                                    const juce::String& whereValue) = 0;
    virtual juce::String filePathForRecID (int recID) = 0;

    /** Called by updateRecord with the id and the changes just before they are written, when
        set (a site's own bookkeeping); empty by default. */
    boost::function<void (int, boost::shared_ptr<QLCFDictionary>)> updateHook;
};
