#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <vector>

class QLSQLite;

/** The last result list of every library, keyed by the library's UUID, with the search text and
    request that produced it, kept in "dbsnapshots.sqlite" in the support folder so that reopening
    a library shows what the user last saw. The ids are stored as a zlib-compressed bit set; a
    library has at most one snapshot, and snapshots not saved for 14 days are removed on every save.

    One store per process (getInstance), used on the message thread. Without a connection
    nothing is stored and loads find nothing. */
class QLDatabaseSnapshot
{
public:
    static QLDatabaseSnapshot* getInstance();
    static void deleteInstance();

    /** Opens (or creates) the store file and brings its layout up to the current version. */
    explicit QLDatabaseSnapshot (const juce::File& storeFile);
    ~QLDatabaseSnapshot();

    bool isConnected() const noexcept  { return database != nullptr; }

    void saveSnapshot (const juce::String& dbID, const juce::String& searchText,
                       const juce::BigInteger& ids, const juce::var& request);
    /** Saves only when the list holds at least one id; a null list saves nothing. */
    void saveSnapshot (const juce::String& dbID, const juce::String& searchText,
                       const std::vector<int>* ids, const juce::var& request);

    /** The saved ids, or null when the library has none; searchText gets the saved text (empty
        when there is none). */
    boost::shared_ptr<juce::BigInteger> loadSnapshot (const juce::String& dbID, juce::String& searchText);

    /** The request as it is stored: JSON text without its "vec" property. The caller's request
        object is left as it is. */
    static juce::String requestToStoredText (const juce::var& request);

private:
    boost::shared_ptr<QLSQLite> database;

    JUCE_DECLARE_NON_COPYABLE (QLDatabaseSnapshot)
};
