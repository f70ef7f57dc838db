#include "database/controller/QLDatabaseController.h"

#include "app/preferences/QLApplication.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstdlib>

namespace
{
const juce::Identifier currentSearchId ("currentsearch");
const juce::Identifier componentsId ("components");

/** A draw from 0 to upper inclusive, uniform: rand's values beyond the last whole multiple of
    the range are rejected so that no outcome is favoured. */
int uniformRandomUpTo (int upper)
{
    const unsigned long range = (unsigned long) upper + 1;
    const unsigned long buckets = ((unsigned long) RAND_MAX + 1) / range;
    const unsigned long limit = buckets * range;

    unsigned long r;
    do
    {
        r = (unsigned long) std::rand();
    } while (r >= limit);

    return (int) (r / buckets);
}
}

QLDatabaseController::QLDatabaseController()
{
    historyListener = std::make_unique<QLHQHistoryListener> (
        [this] (juce::ValueTree& tree, const juce::Identifier& property) { onStateTreePropertyChanged (tree, property); });
    stateTree.addListener (historyListener.get());
}

QLDatabaseController::~QLDatabaseController()
{
    // Undoing must not start a search while the controller comes apart.
    historyUndoManager.clearUndoHistory();
    stateTree.removeListener (historyListener.get());
    masterReference.clear();
    cancelPendingUpdate();
}

//==================================================================================================
// Result list

void QLDatabaseController::handleAsyncUpdate()
{
    resultsChanged (pendingResultsFlag);
}

void QLDatabaseController::postResultsChanged (bool replaced)
{
    pendingResultsFlag = replaced;
    ++resultsVersion;
    triggerAsyncUpdate();
}

int QLDatabaseController::recordCount()
{
    return (int) results.size();
}

int QLDatabaseController::recIDAtIndex (int index)
{
    if (index < 0 || index >= (int) results.size())
        return -1;

    return results[(size_t) index];
}

juce::String QLDatabaseController::getDatabaseName()
{
    return databaseName;
}

std::vector<int>* QLDatabaseController::getResults()
{
    return results.empty() ? nullptr : &results;
}

QLDatabaseController::SharedBits QLDatabaseController::getResultsAsBits()
{
    if (results.empty())
        return {};

    auto bits = boost::make_shared<juce::BigInteger>();

    for (auto recID : results)
        if (recID >= 0)
            bits->setBit (recID);

    return bits;
}

void QLDatabaseController::clearResults()
{
    results.clear();
    resultBits.clear();
    postResultsChanged (true);
}

void QLDatabaseController::replaceResults (const std::vector<int>* recIDs, bool isPlaylist)
{
    showingPlaylist = isPlaylist;

    if (recIDs == nullptr || recIDs->empty())
    {
        clearResults();
        return;
    }

    results = *recIDs;
    postResultsChanged (true);
}

void QLDatabaseController::setResults (juce::BigInteger* recIDs, bool order)
{
    std::vector<int> ids;

    if (recIDs != nullptr && ! recIDs->isZero())
    {
        if (searchWithinResults && ! withinResultSet.isZero())
            *recIDs &= withinResultSet;

        for (int bit = recIDs->findNextSetBit (0); bit >= 0; bit = recIDs->findNextSetBit (bit + 1))
            ids.push_back (bit);
    }

    if (order && ! ids.empty())
        orderRecIDs (ids);

    replaceResults (&ids, false);
}

void QLDatabaseController::updateResults (const std::vector<int>* recIDs)
{
    if (recIDs == nullptr || recIDs->empty())
    {
        clearResults();
        return;
    }

    if (results.empty())
        return;

    std::vector<int> ordered (*recIDs);
    orderRecIDs (ordered);
    results = std::move (ordered);
    postResultsChanged (false);
}

void QLDatabaseController::shuffleResults()
{
    for (size_t i = 1; i < results.size(); ++i)
        std::swap (results[i], results[(size_t) uniformRandomUpTo ((int) i)]);

    postResultsChanged (true);
}

void QLDatabaseController::removeFromResults (const std::vector<int>& recIDs)
{
    for (auto recID : recIDs)
    {
        const auto found = std::find (results.begin(), results.end(), recID);
        if (found != results.end())
            results.erase (found);
    }

    postResultsChanged (false);
}

void QLDatabaseController::fillResultSet()
{
    if (recordCount() <= 0)
        return;

    for (auto recID : results)
        if (recID >= 0)
            withinResultSet.setBit (recID);
}

void QLDatabaseController::stopSearchingWithinResults()
{
    searchWithinResults = false;
    withinResultSet.clear();
    showingPlaylist = false;
    clearResults();
}

//==================================================================================================
// Search state and history

void QLDatabaseController::setCurrentSearch (const juce::var& request, const juce::var& components)
{
    if (request.isVoid())
        return;

    historyUndoManager.beginNewTransaction();
    stateTree.setProperty (currentSearchId, request, &historyUndoManager);
    stateTree.setProperty (componentsId, components, &historyUndoManager);
}

juce::var QLDatabaseController::getCurrentComponents() const
{
    return stateTree.getProperty (componentsId);
}

bool QLDatabaseController::goBack()
{
    return historyUndoManager.undo();
}

bool QLDatabaseController::canGoBack() const
{
    return historyUndoManager.canUndo();
}

void QLDatabaseController::onStateTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property == currentSearchId)
    {
        const juce::var request (tree.getProperty (currentSearchId));
        searchOrderedByLibrary (request);
    }
    else if (property != componentsId)
    {
        jassertfalse;
    }
}

std::vector<int> QLDatabaseController::getRequestRecIDs (const juce::var& request)
{
    std::vector<int> ids;

    if (! request.isObject())
        return ids;

    const auto vec = request.getProperty ("vec", {});

    if (auto* items = vec.getProperty ("items", {}).getArray())
        for (auto& item : *items)
            ids.push_back ((int) item);

    return ids;
}

bool QLDatabaseController::isRequestOrdered (const juce::var& request)
{
    return (bool) request.getProperty ("vec", {}).getProperty ("order", false);
}

//==================================================================================================

juce::StringArray& QLDatabaseController::getFullTextFieldNames()
{
    if (! fullTextColumns.isEmpty())
        return fullTextColumns;

    refreshFullTextColumns();

    if (fullTextColumns.isEmpty())
    {
        const auto columns = getColumnNames();
        const std::unique_ptr<juce::StringArray> defaults (QLApplication::getInstance()->getDefaultFieldNames());

        if (columns != nullptr)
            for (auto& name : *defaults)
                if (columns->contains (name))
                    fullTextColumns.add (name);
    }

    return fullTextColumns;
}

void QLDatabaseController::searchTextAndCriteria (const juce::String& text, const SearchCriteria& criteria)
{
    SharedBits found;

    if (text.trimStart().isNotEmpty() && textSearcher != nullptr)
        found = textSearcher->search (text);

    if (! criteria.isEmpty())
    {
        SearchCriteria copy (criteria);

        if (auto matching = selectRecIDsIn (copy, 0))
        {
            if (found != nullptr)
                *found &= *matching;
            else
                found = matching;
        }
    }

    if (found != nullptr)
        setResults (found.get(), (bool) QLApplication::getInstance()->v5Prefs.getProperty ("useLibraryWeighting", false));
}

void QLDatabaseController::splitVolumeAndPath (int recID, const juce::File& file)
{
    if (! file.exists())
        return;

    juce::StringArray names;

    for (auto folder = file.getParentDirectory(); ! folder.isRoot(); folder = folder.getParentDirectory())
        names.insert (0, folder.getFileName());

    const auto label = file.getVolumeLabel();

    if (label.isNotEmpty())
        names.insert (0, label);
    else if (const auto serial = file.getVolumeSerialNumber(); serial != 0)
        names.insert (0, juce::String (serial));

    changeFilePath (recID, "/Volumes/" + names.joinIntoString ("/") + "/" + file.getFileName());
}

//==================================================================================================
// Defaults that the base gives every implementation

int QLDatabaseController::beginTransaction()                                 { return 0; }
int QLDatabaseController::endTransaction()                                   { return 0; }
void QLDatabaseController::setSavepoint (const juce::String&)                {}
void QLDatabaseController::releaseSavepoint (const juce::String&)            {}
void QLDatabaseController::orderRecIDs (std::vector<int>&)                   {}
bool QLDatabaseController::hasVoteColumns()                                  { return false; }
bool QLDatabaseController::hasTrackColourColumn()                            { return false; }
bool QLDatabaseController::hasMarkerListColumn()                             { return false; }
int QLDatabaseController::reservedSlot40()                                   { return 0; }
void QLDatabaseController::reservedSlot50()                                  {}
void QLDatabaseController::writeIdentity (const juce::String&)               { jassertfalse; }
juce::String QLDatabaseController::readIdentity()                            { return {}; }
void QLDatabaseController::reservedSlot61 (const juce::String&)              {}
void QLDatabaseController::executeStatement (const juce::String&)            {}
juce::var QLDatabaseController::getSearchTerms (const juce::var& request)    { return request; }

bool QLDatabaseController::hasMultiTags (bool refresh)
{
    if (refresh)
        multiTagsState = -1;

    return multiTagsState == 1;
}

//==================================================================================================
// Operations of the storage: an implementation overrides those it has. What is left logs an
// assertion and answers with the empty value of its type.

juce::Result QLDatabaseController::selectDatabase (const juce::String&)
    { jassertfalse; return juce::Result::fail ("No library is open"); }
juce::Result QLDatabaseController::createDatabase (const juce::String&, const juce::String&, bool)
    { jassertfalse; return juce::Result::fail ("No library is open"); }
void QLDatabaseController::clearLibrary ()
    { jassertfalse; }
void QLDatabaseController::deleteRecord (int)
    { jassertfalse; }
int QLDatabaseController::selectRecIDsJoined (const juce::String&, bool)
    { jassertfalse; return 0; }
int QLDatabaseController::runResultQuery (const juce::String&, bool)
    { jassertfalse; return 0; }
void QLDatabaseController::searchOrderedByLibrary (const juce::var&)
    { jassertfalse; }
std::map<juce::String, QLDatabaseController::Record> QLDatabaseController::getArtworkGroups (const juce::StringArray&)
    { jassertfalse; return {}; }
QLDatabaseController::SharedBits QLDatabaseController::selectRecIDSet (const juce::String&)
    { jassertfalse; return {}; }
QLDatabaseController::SharedBits QLDatabaseController::selectRecIDsWhere (const juce::String&, const juce::String&, bool, bool)
    { jassertfalse; return {}; }
void QLDatabaseController::refreshFullTextColumns ()
    { jassertfalse; }
bool QLDatabaseController::createTempRecIDTable (std::vector<int>*)
    { jassertfalse; return false; }
bool QLDatabaseController::createTempTableFromResults ()
    { jassertfalse; return false; }
void QLDatabaseController::addLocalisedCategoryColumns ()
    { jassertfalse; }
void QLDatabaseController::recIDsInTempTable (std::vector<int>&)
    { jassertfalse; }
int QLDatabaseController::whereAll ()
    { jassertfalse; return 0; }
int QLDatabaseController::whereAllByReleaseDate ()
    { jassertfalse; return 0; }
juce::String QLDatabaseController::whereDateRange (const juce::String&, juce::Time, juce::Time)
    { jassertfalse; return {}; }
int QLDatabaseController::selectDateRange (const juce::String&, juce::Time, juce::Time)
    { jassertfalse; return 0; }
int QLDatabaseController::whereDirty ()
    { jassertfalse; return 0; }
int QLDatabaseController::whereEnteredSince (int)
    { jassertfalse; return 0; }
void QLDatabaseController::recIDsInTempTableOrdered ()
    { jassertfalse; }
void QLDatabaseController::setDirtyFlag (int, bool)
    { jassertfalse; }
double QLDatabaseController::getLastTouchedDate ()
    { jassertfalse; return 0; }
int QLDatabaseController::getTotalRecordCount ()
    { jassertfalse; return 0; }
QLDatabaseController::SharedAny QLDatabaseController::reservedSlot32 ()
    { jassertfalse; return {}; }
juce::String QLDatabaseController::buildOrderClause ()
    { jassertfalse; return {}; }
QLDatabaseController::Record QLDatabaseController::suggestFacetValues (const juce::String&)
    { jassertfalse; return {}; }
juce::ValueTree QLDatabaseController::getSuggestions (const juce::String&)
    { jassertfalse; return {}; }
juce::ValueTree QLDatabaseController::findMinRecIDPerArtworkVolume ()
    { jassertfalse; return {}; }
juce::String QLDatabaseController::getExportLine (int, const juce::StringArray&, bool, bool)
    { jassertfalse; return {}; }
juce::String QLDatabaseController::getAlternateExportLine (int, const juce::StringArray&, bool, bool)
    { jassertfalse; return {}; }
void QLDatabaseController::addTextColumn (const juce::String&)
    { jassertfalse; }
QLDatabaseController::SharedStrings QLDatabaseController::getFacetValuesForResults (const juce::String&)
    { jassertfalse; return {}; }
QLDatabaseController::SharedStrings QLDatabaseController::getFacetValuesForSearch (const juce::String&, const juce::var&)
    { jassertfalse; return {}; }
juce::String QLDatabaseController::getPathnameForRecID (int)
    { jassertfalse; return {}; }
int QLDatabaseController::findRecIDByFieldValue (const juce::String&, const juce::String&)
    { jassertfalse; return -1; }
QLDatabaseController::SharedStrings QLDatabaseController::getFilePathsForFacetValue (const juce::String&)
    { jassertfalse; return {}; }
void QLDatabaseController::incrementPopularity (int)
    { jassertfalse; }
int QLDatabaseController::whereNewest (int)
    { jassertfalse; return 0; }
void QLDatabaseController::buildMultiTagDatabase (const juce::String&, const juce::String&, ProgressCallback)
    { jassertfalse; }
juce::String QLDatabaseController::whereAllRecIDs ()
    { jassertfalse; return {}; }
int QLDatabaseController::selectAllRecIDs ()
    { jassertfalse; return 0; }
void QLDatabaseController::whereArtworkHash (const juce::String&)
    { jassertfalse; }
void QLDatabaseController::whereArtworkHashes (const juce::StringArray&)
    { jassertfalse; }
int QLDatabaseController::getArtworkCount ()
    { jassertfalse; return 0; }
void QLDatabaseController::reservedSlot60 ()
    { jassertfalse; }
void QLDatabaseController::reservedSlot62 (const juce::var&)
    { jassertfalse; }
void QLDatabaseController::reservedSlot63 ()
    { jassertfalse; }
int QLDatabaseController::reservedSlot64 ()
    { jassertfalse; return 0; }
void QLDatabaseController::selectAlbumOfRecord (int)
    { jassertfalse; }
QLDatabaseController::SharedAny QLDatabaseController::reservedSlot66 ()
    { jassertfalse; return {}; }
QLDatabaseController::SharedAny QLDatabaseController::reservedSlot67 ()
    { jassertfalse; return {}; }
QLDatabaseController::SharedDatabase QLDatabaseController::buildBrowseTable (bool, const juce::StringArray&)
    { jassertfalse; return {}; }
QLDatabaseController::SharedIds QLDatabaseController::getReleaseGroups (juce::Time)
    { jassertfalse; return {}; }
QLDatabaseController::SharedAny QLDatabaseController::reservedSlot70 ()
    { jassertfalse; return {}; }
QLDatabaseController::SharedDatabase QLDatabaseController::buildLaunchPadByVolume ()
    { jassertfalse; return {}; }
QLDatabaseController::SharedDatabase QLDatabaseController::buildLaunchPadByLibrary ()
    { jassertfalse; return {}; }
QLDatabaseController::SharedDatabase QLDatabaseController::buildLaunchPadByManufacturer ()
    { jassertfalse; return {}; }
QLDatabaseController::SharedDatabase QLDatabaseController::buildLaunchPadByCategory ()
    { jassertfalse; return {}; }
QLDatabaseController::SharedDatabase QLDatabaseController::buildLaunchPadForLibrary (const juce::var&)
    { jassertfalse; return {}; }
QLDatabaseController::SharedDatabase QLDatabaseController::buildLaunchPadForResults ()
    { jassertfalse; return {}; }
QLDatabaseController::SharedAny QLDatabaseController::reservedSlot77 ()
    { jassertfalse; return {}; }
QLDatabaseController::SharedStrings QLDatabaseController::getLibraryWeighting ()
    { jassertfalse; return {}; }
void QLDatabaseController::setFacetWeighting (SharedStrings, const juce::String&)
    { jassertfalse; }
void QLDatabaseController::getAudioFileTypes (juce::StringArray&)
    { jassertfalse; }
juce::BigInteger QLDatabaseController::getAdminPicks (QLSQLite*, bool)
    { jassertfalse; return {}; }
bool QLDatabaseController::recordAdminPicks (SharedDatabase)
    { jassertfalse; return false; }
QLDatabaseController::SharedStrings QLDatabaseController::getAllArtworkHashes ()
    { jassertfalse; return {}; }
QLDatabaseController::SharedStrings QLDatabaseController::getArtworkHashesForRecIDs (const juce::var&)
    { jassertfalse; return {}; }
boost::shared_ptr<int> QLDatabaseController::findRecIDByValue (const juce::String&, const juce::String&)
    { jassertfalse; return {}; }
juce::String QLDatabaseController::getArtworkHashForFieldValue (const juce::String&, const juce::String&)
    { jassertfalse; return {}; }
QLDatabaseController::SharedAny QLDatabaseController::reservedSlot87 ()
    { jassertfalse; return {}; }
int QLDatabaseController::reservedSlot88 ()
    { jassertfalse; return 0; }
QLDatabaseController::SharedAny QLDatabaseController::reservedSlot89 ()
    { jassertfalse; return {}; }
juce::String QLDatabaseController::reservedSlot90 ()
    { jassertfalse; return {}; }
juce::String QLDatabaseController::likeClause (const juce::String&, int)
    { jassertfalse; return {}; }
juce::String QLDatabaseController::buildContainsClause (const juce::String&, const juce::String&)
    { jassertfalse; return {}; }
QLDatabaseController::SharedBits QLDatabaseController::buildTagClause (const juce::String&, const juce::String&)
    { jassertfalse; return {}; }
juce::String QLDatabaseController::buildColumnFilter (const juce::String&, const juce::String&, bool, bool)
    { jassertfalse; return {}; }
int QLDatabaseController::findRecID (const juce::String&, const juce::String&)
    { jassertfalse; return -1; }
QLDatabaseController::SharedAny QLDatabaseController::reservedSlot96 (SharedAny)
    { jassertfalse; return {}; }
juce::String QLDatabaseController::buildFilterClause (const juce::String&, const juce::String&, bool, bool, bool)
    { jassertfalse; return {}; }
QLDatabaseController::SharedStrings QLDatabaseController::getColumnNames ()
    { jassertfalse; return {}; }
QLDatabaseController::SharedStrings QLDatabaseController::getTextColumnNames ()
    { jassertfalse; return {}; }
QLDatabaseController::FolderListing QLDatabaseController::getFilesInFolder (const juce::String&)
    { jassertfalse; return {}; }
void QLDatabaseController::setArtworkLink (int, int)
    { jassertfalse; }
void QLDatabaseController::linkArtworkByHash (const juce::String&, int)
    { jassertfalse; }
int QLDatabaseController::findRecIDByFilePath (const juce::String&)
    { jassertfalse; return -1; }

std::vector<int> QLDatabaseController::findRecIDsByFilePaths (const juce::StringArray& paths)
{
    std::vector<int> found;
    found.reserve ((size_t) paths.size());
    for (auto& path : paths)
        found.push_back (path.isNotEmpty() ? findRecIDByFilePath (path) : -1);
    return found;
}
juce::String QLDatabaseController::reservedSlot104 ()
    { jassertfalse; return {}; }
QLDatabaseController::Record QLDatabaseController::getMetadataForUMID (const juce::String&)
    { jassertfalse; return {}; }
void QLDatabaseController::changeFilePath (int, const juce::String&)
    { jassertfalse; }
int QLDatabaseController::addArtwork (Record)
    { jassertfalse; return 0; }
void QLDatabaseController::replaceArtwork (int, SharedBlock)
    { jassertfalse; }
void QLDatabaseController::replaceArtworkByHash (const juce::String&, SharedBlock)
    { jassertfalse; }
int QLDatabaseController::buildRecIDListClause (const SearchCriteria&, int)
    { jassertfalse; return 0; }
QLDatabaseController::SharedBits QLDatabaseController::selectRecIDsIn (const SearchCriteria&, int)
    { jassertfalse; return {}; }
void QLDatabaseController::dropTreeTables ()
    { jassertfalse; }
juce::Image QLDatabaseController::getArtworkImageForRecID (int)
    { jassertfalse; return {}; }
QLDatabaseController::SharedBlock QLDatabaseController::getArtworkForRecID (int)
    { jassertfalse; return {}; }
juce::ValueTree QLDatabaseController::getFieldDescriptions ()
    { jassertfalse; return {}; }
void QLDatabaseController::removeOrphanTags (SharedStrings)
    { jassertfalse; }
void QLDatabaseController::removeOrphanFacetValues (const juce::String&)
    { jassertfalse; }
void QLDatabaseController::rebuildSearchIndex (const juce::StringArray&)
    { jassertfalse; }
void QLDatabaseController::createSearchIndex (const juce::StringArray&)
    { jassertfalse; }
juce::String QLDatabaseController::getFieldForResultIndex (const juce::String&, int)
    { jassertfalse; return {}; }
QLDatabaseController::SharedStrings QLDatabaseController::getPlaylistNames ()
    { jassertfalse; return {}; }
juce::ValueTree QLDatabaseController::getPlaylistTree ()
    { jassertfalse; return {}; }
int QLDatabaseController::findPlaylist (const juce::String&)
    { jassertfalse; return -1; }
int QLDatabaseController::findRecIDByUMID (const juce::String&)
    { jassertfalse; return -1; }
void QLDatabaseController::reservedSlot126 ()
    { jassertfalse; }
void QLDatabaseController::addFileToPlaylist (const juce::String&, const juce::String&)
    { jassertfalse; }
void QLDatabaseController::addRecordToPlaylist (int, int)
    { jassertfalse; }
void QLDatabaseController::addRecordToPlaylistByName (int, const juce::String&)
    { jassertfalse; }
void QLDatabaseController::savePlaylist (const juce::BigInteger&, int)
    { jassertfalse; }
void QLDatabaseController::removeRecordFromPlaylist (int, int)
    { jassertfalse; }
void QLDatabaseController::removeRecordFromPlaylistByName (int, const juce::String&)
    { jassertfalse; }
QLDatabaseController::SharedIds QLDatabaseController::getPlaylistRecIDs (const juce::String&)
    { jassertfalse; return {}; }
void QLDatabaseController::showPlaylist (const juce::String&)
    { jassertfalse; }
void QLDatabaseController::deletePlaylist (int)
    { jassertfalse; }
void QLDatabaseController::deletePlaylistByName (const juce::String&)
    { jassertfalse; }
void QLDatabaseController::renamePlaylist (const juce::String&, const juce::String&)
    { jassertfalse; }
juce::String QLDatabaseController::escapeString (const juce::String&)
    { jassertfalse; return {}; }
juce::String QLDatabaseController::quoteIdentifier (const juce::String&)
    { jassertfalse; return {}; }
QLDatabaseController::SharedStrings QLDatabaseController::getMBTableNames ()
    { jassertfalse; return {}; }
void QLDatabaseController::buildTreeTable (const juce::String&, const juce::String&)
    { jassertfalse; }
QLDatabaseController::SharedAny QLDatabaseController::reservedSlot143 ()
    { jassertfalse; return {}; }
std::map<juce::String, QLDatabaseController::SharedBlock> QLDatabaseController::getArtworkUsage ()
    { jassertfalse; return {}; }
juce::StringArray QLDatabaseController::getFacetsWithValues ()
    { jassertfalse; return {}; }
QLDatabaseController::SharedStrings QLDatabaseController::getFacetTableNames ()
    { jassertfalse; return {}; }
void QLDatabaseController::createFacetTable (const juce::String&, int)
    { jassertfalse; }
void QLDatabaseController::clearArtworkGroupCache ()
    { jassertfalse; }
void QLDatabaseController::queryTags (juce::var&)
    { jassertfalse; }
void QLDatabaseController::listTags (const juce::var&, juce::var&)
    { jassertfalse; }
void QLDatabaseController::tagBrowserHook (const juce::var&)
    { jassertfalse; }
int QLDatabaseController::countTagged (const juce::var&)
    { jassertfalse; return 0; }

void QLDatabaseController::readDistinctValuesInBackground (const juce::String& field, std::function<void (SharedStrings)> done)
{
    auto values = getDistinctValues (field, {}, {});

    if (done != nullptr)
        done (std::move (values));
}

void QLDatabaseController::readTotalRecordCountInBackground (std::function<void (int)> done)
{
    const auto count = getTotalRecordCount();

    if (done != nullptr)
        done (count);
}

void QLDatabaseController::readAllRecIDsInBackground (std::function<void (SharedIds)> done)
{
    whereAll();

    if (done != nullptr)
        done (boost::make_shared<std::vector<int>> (results));
}

bool QLDatabaseController::whereAllFirst (int)
{
    whereAll();
    return true;
}

juce::String QLDatabaseController::hashForRecID (int)
    { jassertfalse; return {}; }
juce::String QLDatabaseController::getDatabaseUUID ()
    { jassertfalse; return {}; }
juce::StringArray QLDatabaseController::getCachedFacetNames ()
    { jassertfalse; return {}; }
juce::String QLDatabaseController::getFieldForRecID (int, const juce::String&)
    { jassertfalse; return {}; }
juce::var QLDatabaseController::getFieldsForRecID (int, const juce::String&)
    { jassertfalse; return {}; }
QLDatabaseController::SharedBlock QLDatabaseController::getArtworkForHash (const juce::String&)
    { jassertfalse; return {}; }
QLDatabaseController::Record QLDatabaseController::getMetadataForRecID (int, bool, bool)
    { jassertfalse; return {}; }
boost::shared_ptr<QLCFArray> QLDatabaseController::getFieldForRecIDs (const juce::BigInteger&, const juce::StringArray&)
    { jassertfalse; return {}; }
int QLDatabaseController::updateRecord (int, Record)
    { jassertfalse; return 0; }
int QLDatabaseController::addRecord (Record, bool, int, bool)
    { jassertfalse; return 0; }
QLDatabaseController::Record QLDatabaseController::getRecordFields (int, const juce::StringArray&)
    { jassertfalse; return {}; }
QLDatabaseController::SharedStrings QLDatabaseController::getDistinctValues (const juce::String&, const juce::String&, const juce::String&)
    { jassertfalse; return {}; }
juce::String QLDatabaseController::filePathForRecID (int)
    { jassertfalse; return {}; }

//==============================================================================================
juce::String QLDatabaseController::getWriteFailure() const
{
    const juce::ScopedLock sl (writeFailureLock);
    return writeFailure;
}

bool QLDatabaseController::writeFailureWasFullDisk() const
{
    const juce::ScopedLock sl (writeFailureLock);
    return writeFailure.isNotEmpty() && writeFailureFullDisk;
}

void QLDatabaseController::setCallerReportsWriteFailures (bool callerReports)
{
    callerReportsFailures = callerReports;
}

bool QLDatabaseController::noteWriteFailure (const juce::String& text, bool fullDisk)
{
    const juce::ScopedLock sl (writeFailureLock);
    const bool first = writeFailure.isEmpty();
    writeFailure = text;
    writeFailureFullDisk = fullDisk;
    juce::Logger::writeToLog ("Write failed: " + text);
    return first;
}

void QLDatabaseController::noteWriteSucceeded()
{
    const juce::ScopedLock sl (writeFailureLock);
    writeFailure.clear();
    writeFailureFullDisk = false;
}
