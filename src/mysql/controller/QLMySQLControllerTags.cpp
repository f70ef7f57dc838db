/*
 * Keeps tags in two tables: multitags holds a tag's name and type, and multitagshash links a tag
 * (id) to a record (ids). Storing takes two steps: resolveTagIDs finds or inserts the tags, then
 * linkTags writes the links. A tag inserted in the first step has no link until the second, and
 * removeUnlinkedTags can take such rows away again. Searching, the cached presence test and the
 * orphan cleanup work on the same tables, while the export derives tags afresh through Lua and
 * writes them to a separate SQLite file.
 */
#include "mysql/controller/QLMySQLController.h"

#include "foundation/values/QLCFDictionary.h"
#include "tags/multitags/QLMultiTagsDB.h"
#include "tags/multitags/QLTagDerivation.h"

#include <boost/make_shared.hpp>

namespace
{
/** The tag paths of a "|"-list: trimmed, without empty pieces or exact repeats (repeats are
    found before lower-casing, so "Door|door" is two pieces of one tag). */
juce::StringArray qlMySQLTagPieces (const juce::String& value, const char* quotes)
{
    juce::StringArray pieces;
    // With empty quotes a quote mark is an ordinary character; otherwise a | between quotes does
    // not split. The text "a|b"|c thus gives three pieces for resolveTagIDs and two for the
    // export.
    pieces.addTokens (value, "|", quotes);
    // Trimming comes first, so that a piece of blanks counts as empty and "Door | Door" is seen as
    // a repeat.
    pieces.trim();
    pieces.removeEmptyStrings();
    pieces.removeDuplicates (false);
    return pieces;
}
}

// A null record counts as stored. Links are written only after resolveTagIDs has gone through all
// keys without losing the connection.
bool QLMySQLController::storeTags (Record record, int recID)
{
    if (record == nullptr)
        return true;

    std::vector<int> tagIDs;
    return resolveTagIDs (*record, tagIDs) && linkTags (tagIDs, recID);
}

// False means a lost connection; a tag that merely cannot be inserted is left out and the rest go
// on. tagIDs is cleared first and may hold an id twice, as "Door|door" resolves to one row both
// times. created is only appended to, and lists just the rows this call inserted.
bool QLMySQLController::resolveTagIDs (const QLCFDictionary& record, std::vector<int>& tagIDs, std::vector<int>* created)
{
    tagIDs.clear();
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);
    const auto session = connection->getSessionId();

    for (const auto& key : record.getAllKeys())
    {
        // "_Tags" is five characters long: "_TagsMood" gives the family "Mood", and the bare
        // prefix names no family and is skipped.
        if (! key.startsWithIgnoreCase ("_Tags") || key.length() <= 5)
            continue;

        const auto value = record.getString (key);
        const auto family = key.substring (5);
        if (value.isEmpty() || family.isEmpty())
            continue;

        for (const auto& piece : qlMySQLTagPieces (value, ""))
        {
            const auto name = piece.toLowerCase();
            if (name.length() <= 1)
                continue;

            // -1 means not found, 0 that the insert gave no id, and a positive number is the row's
            // id.
            int tagID = -1;

            auto lookup = getCachedStatement ("SELECT recid from multitags where tag_name = ?  and tag_type = ? limit 1");
            if (lookup != nullptr)
            {
                lookup->bind (1, name);
                lookup->bind (2, family);
                if (lookup->execute().isEmpty())
                {
                    if (lookup->getNumRows() == 1)
                        if (const auto row = lookup->fetchRowDictionary (true))
                            tagID = row->getInt ("recid", -1);
                }
                else if (lostConnection (lookup.get(), session))
                {
                    return false;
                }
            }
            else if (lostConnection (nullptr, session))
            {
                return false;
            }

            // A lookup that failed on a live connection also leaves -1, so the insert is tried in
            // that case too.
            if (lookup == nullptr || tagID == -1)
            {
                tagID = 0;

                // After a failed insert the connection's last id belongs to another row.
                if (auto insert = getCachedStatement ("INSERT into `multitags` (`tag_name`,`tag_type`) VALUES (?,?)"))
                {
                    insert->bind (1, name);
                    insert->bind (2, family);
                    if (insert->execute().isEmpty())
                    {
                        tagID = (int) connection->getInsertId();
                        if (created != nullptr && tagID > 0)
                            created->push_back (tagID);
                    }
                    else if (lostConnection (insert.get(), session))
                        return false;
                }
                else if (lostConnection (nullptr, session))
                {
                    return false;
                }
            }

            if (tagID > 0)
                tagIDs.push_back (tagID);
        }
    }

    return true;
}

void QLMySQLController::removeUnlinkedTags (const std::vector<int>& tagIDs)
{
    // An empty list would make "in ()", which is not valid SQL.
    if (tagIDs.empty())
        return;

    juce::StringArray ids;
    for (const auto id : tagIDs)
        ids.add (juce::String (id));

    // Only rows no link has reached: another writer may have linked one meanwhile.
    getConnection()->execute ("delete multitags from multitags left join multitagshash on multitags.recid=multitagshash.id "
                              "where multitagshash.id IS NULL and multitags.recid in (" + ids.joinIntoString (",") + ")");
}

bool QLMySQLController::linkTags (const std::vector<int>& tagIDs, int recID)
{
    if (tagIDs.empty())
        return true;

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // One statement: the record's links are all there or none is.
    juce::String sql ("INSERT into multitagshash (`id`,`ids`) VALUES (?,?)");
    // The first group is already in the text, so the loop starts at 1: three tags give three (?,?)
    // groups.
    for (size_t i = 1; i < tagIDs.size(); ++i)
        sql << ",(?,?)";

    auto link = getCachedStatement (sql);
    if (link == nullptr)
        return false;

    MySQLStatement::Parameters values;
    for (const auto tagID : tagIDs)
    {
        // The next number is always one past the size. Tags 7 and 9 for record 42 become 1:7,
        // 2:42, 3:9, 4:42, matching the order (id, ids) of each group.
        values[(int) values.size() + 1] = tagID;
        values[(int) values.size() + 1] = recID;
    }

    return link->executeWith (values).isEmpty();
}

QLDatabaseController::SharedBits QLMySQLController::buildTagClause (const juce::String& family, const juce::String& tagPath)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // The ids column holds record numbers, hence the alias RecID. Both texts are joined into the
    // SQL as literals and therefore escaped first.
    return selectRecIDSet ("select ids as RecID from multitagshash where id in (select RECID from multitags where tag_name='"
                           + connection->escapeString (tagPath) + "' and tag_type = '" + connection->escapeString (family) + "')");
}

bool QLMySQLController::hasMultiTags (bool refresh)
{
    if (refresh)
        multiTagsState = -1;

    // -1 stands for not asked yet; 0 and 1 are kept answers, returned without a query or the lock
    // until a refresh.
    if (multiTagsState != -1)
        return multiTagsState == 1;

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // Set before the queries, so a missing table or a failed statement is remembered as no tags.
    multiTagsState = 0;

    auto tables = connection->prepare ("show tables from " + quoteName (databaseName) + " like 'multitag%'");
    if (tables != nullptr && tables->execute().isEmpty() && tables->getNumRows() > 0)
    {
        // The links are counted, not the tags: a library with tags that no record uses answers
        // false.
        auto count = connection->prepare ("SELECT count(*) as count from " + qualified ("multitagshash"));
        if (count != nullptr && count->execute().isEmpty())
            if (const auto row = count->fetchRowDictionary (true))
                multiTagsState = row->getInt ("count", 0) != 0 ? 1 : 0;
    }

    return multiTagsState == 1;
}

// Null fields means clean everything. The unlinked tags are removed whatever the list holds.
void QLMySQLController::removeOrphanTags (SharedStrings fields)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    if (fields == nullptr || fields->contains ("Picture"))
        removeOrphanArtwork();

    connection->execute ("delete multitags from multitags left join multitagshash on multitags.recid=multitagshash.id where multitagshash.id IS NULL");

    for (const auto& facet : juce::StringArray (facetNames))
        if (fields == nullptr || fields->contains (facet))
            removeOrphanFacetValues (facet);
}

void QLMySQLController::buildMultiTagDatabase (const juce::String& folder, const juce::String& name, ProgressCallback progress)
{
    // The export runs as a progress job: the job's thread is asked to stop when it is cancelled.
    auto* thread = juce::Thread::getCurrentThread();

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    QLMultiTagsDB tags;
    // A folder that is not an absolute path is replaced by an empty juce::File, as juce::File
    // expects absolute paths.
    tags.open (juce::File::isAbsolutePath (folder) ? juce::File (folder) : juce::File(), name + ".sqlite");

    juce::String sql ("select RecID");
    // Only columns this library has are selected, since naming a missing one would fail the whole
    // statement.
    for (auto* field : { "Mood", "Usage", "Category", "Manufacturer", "Library", "Version", "BPM", "TotalFrames", "SampleRate" })
        if (columnNames.contains (field))
            sql << ", " << quoteName (field);
    sql << " from " << qualified ("metadata");

    auto statement = connection->prepare (sql);
    jassert (statement != nullptr);

    if (statement != nullptr && statement->execute().isEmpty() && statement->getNumRows() > 0)
    {
        const auto total = (double) statement->getNumRows();
        // One Lua state serves all rows; the stop below leaves the loop with break, so the state
        // is still closed.
        lua_State* L = nullptr;
        createMakeTagsLuaState (L);

        int number = 0;
        while (auto row = statement->fetchRowDictionary (true))
        {
            ++number;
            // Reported before the row is worked on: row 5 of 200 gives 0.025, and the last row
            // gives 1.0 while it is still to be derived.
            if (progress)
                progress (number / total);

            const auto recID = row->getInt ("RecID", 0);

            if (const auto derived = buildMultiTagsForRecord (L, row))
            {
                for (const auto& key : derived->getAllKeys())
                {
                    const auto family = key.substring (5);

                    for (const auto& piece : qlMySQLTagPieces (derived->getString (key), "\""))
                    {
                        const auto tag = piece.toLowerCase();
                        if (tag.length() > 1)
                            tags.addTag (family, tag, recID);
                    }
                }
            }

            // Checked after the row's tags are added, so a stop never leaves a record half
            // exported.
            if (thread != nullptr && thread->threadShouldExit())
                break;
        }

        closeMakeTagsLuaState (L);
    }

    // Also after a stop, and with no rows: the file then holds what was derived so far.
    tags.saveTables();
}
