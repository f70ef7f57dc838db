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

    /** Those of the fields that the library has no column for: updateRecord would leave them
        out, so an edit of one is refused rather than half stored. Keys the writers handle
        themselves (isWriterKey) are never listed. Empty unless the library knows its columns. */
    virtual juce::StringArray fieldsMissingFromLibrary (const juce::StringArray& fields)
    {
        juce::ignoreUnused (fields);
        return {};
    }

    /** Those of a category assignment's keys that the library has no column for, except the
        field the assignment names: a category list's row carries the list's own columns (its
        explanations, its synonyms) beside the fields it sets, and they are no part of the edit.
        The named field stays, so that a library without it refuses the assignment. */
    juce::StringArray assignmentExtras (const juce::StringArray& keys, const juce::String& field)
    {
        auto extras = fieldsMissingFromLibrary (keys);
        extras.removeString (field);
        return extras;
    }

    /** Why an edit of these fields cannot be stored whole (the fields the library lacks,
        named), or empty when it can. */
    juce::String editRefusal (const juce::StringArray& fields)
    {
        const auto missing = fieldsMissingFromLibrary (fields);
        if (missing.isEmpty())
            return {};

        return "The library " + getDatabaseName() + " has no field" + (missing.size() > 1 ? "s " : " ")
               + missing.joinIntoString (", ") + ", so the change was not stored.";
    }

    /** Keys of a change that are no field of their own: the writers' flags and links (a
        leading "_"), the record id, the picture (stored as artwork) and the source name (read
        into Track, Index and Volume). */
    static bool isWriterKey (const juce::String& key)
    {
        return key.startsWithChar ('_') || key.equalsIgnoreCase ("RecID") || key == "Picture" || key == "Source";
    }

    /** Called by updateRecord with the id and the changes just before they are written, when
        set (a site's own bookkeeping); empty by default. */
    boost::function<void (int, boost::shared_ptr<QLCFDictionary>)> updateHook;
};
