/*
 * Manages the full-text index `search_index` on `metadata` and describes the columns of that
 * table. rebuildSearchIndex and createSearchIndex replace the index, then clear searchIndexColumns
 * and have loadSearchIndexColumns read back what the server holds. That loader also overwrites
 * fullTextColumns, so after a successful read both lists agree with the server. The field
 * descriptions come from DESCRIBE rows, which one helper turns into property objects, and callers
 * get them as a tree or as a cached map.
 */
#include "mysql/controller/QLMySQLController.h"

#include "foundation/text/QLRegEx.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/text/QLUTF8Text.h"

#include <boost/make_shared.hpp>

namespace
{
/** The description of one DESCRIBE row, void for a link column. */
juce::var qlMySQLDescribeField (const QLCFDictionary& row)
{
    const auto name = row.getString ("Field");
    if (name.startsWith ("_") && name.endsWith ("link"))
        return {};

    // The var takes a counted reference at once, so the object is freed with its last holder and
    // needs no delete. The raw pointer is just for filling in properties.
    auto* description = new juce::DynamicObject();
    juce::var result (description);
    description->setProperty ("name", name);
    description->setProperty ("nullable", row.getString ("Null") != "NO");
    // A column without a default gets a void var, which keeps it apart from one whose default is
    // an empty string.
    description->setProperty ("default", row.isNull ("Default") || ! row.hasKey ("Default") ? juce::var() : juce::var (row.getString ("Default")));

    const auto type = row.getString ("Type");
    // Splits a type into name, number and rest: `varchar(255)` gives 255, and `int(10) unsigned`
    // gives 10 and " unsigned". Types without a number in brackets, such as `text`, do not match
    // and leave length at 0.
    QLRegEx expression ("(.*)\\((\\d+)\\)(.*)");
    const bool matched = expression.find (type);
    const auto length = matched ? expression.group (2).getIntValue() : 0;

    auto startsWith = [&type] (const char* prefix) { return type.startsWithIgnoreCase (prefix); };

    // The tests go by prefix, so their order counts: `datetime` also begins with `date` and would
    // be described as a date if that test came first.
    if (startsWith ("varchar"))
    {
        jassert (matched);
        description->setProperty ("type", "varchar");
        description->setProperty ("maxlength", length);
    }
    else if (startsWith ("text"))      description->setProperty ("type", "text");
    else if (startsWith ("datetime"))  description->setProperty ("type", "datetime");
    else if (startsWith ("date"))      description->setProperty ("type", "date");
    else if (startsWith ("time"))      description->setProperty ("type", "time");
    else if (startsWith ("float"))     description->setProperty ("type", "float");
    else if (startsWith ("double"))    description->setProperty ("type", "double");
    else if (startsWith ("int") || startsWith ("tinyint") || startsWith ("smallint") || startsWith ("mediumint") || startsWith ("bigint"))
    {
        description->setProperty ("type", "int");
        description->setProperty ("maxlength", length);
        // For `int(10) unsigned` the third group ends with "unsigned", so signed becomes 0; for
        // `int(11)` the group is empty and signed becomes 1.
        description->setProperty ("signed", matched && expression.group (3).trim().endsWith ("unsigned") ? 0 : 1);
    }
    else
    {
        jassertfalse;   // a column type the program does not describe
    }

    return result;
}
}

// Builds the index anew from those given fields that are in columnNames, spelled exactly alike. If
// none qualifies, the existing index stays, and the reload at the end puts its columns back into
// fullTextColumns.
void QLMySQLController::rebuildSearchIndex (const juce::StringArray& fields)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    fullTextColumns.clear();
    for (const auto& field : fields)
        if (columnNames.contains (field))
            fullTextColumns.add (field);
    // Names that differ only in case mean the same MySQL column, and a key may not list a column
    // twice.
    fullTextColumns.removeDuplicates (true);

    if (! fullTextColumns.isEmpty())
    {
        try
        {
            const auto prefix = "ALTER TABLE " + qualified ("metadata") + " ";

            // MySQL reports an error when asked to drop an index that does not exist, so the drop
            // depends on this lookup.
            if (auto existing = run ("show index from `metadata` where Key_name = 'search_index'"))
                if (existing->getNumRows() > 0)
                    connection->execute (prefix + "DROP INDEX `search_index`");

            juce::StringArray quoted;
            for (const auto& field : fullTextColumns)
                quoted.add (quoteName (field));

            connection->execute (prefix + "ADD FULLTEXT KEY `search_index` (" + quoted.joinIntoString (",") + ")");
            // The table `fulltext` is made afresh with a single row, the column names joined by
            // commas, for example `Description,Filename`. It records the chosen columns as text,
            // separate from the index itself.
            connection->execute ("DROP TABLE IF EXISTS `fulltext`");
            connection->execute ("CREATE TABLE `fulltext` (`ftindex` text)");
            connection->execute ("INSERT INTO `fulltext` (`ftindex`) VALUES ('" + connection->escapeString (fullTextColumns.joinIntoString (",")) + "')");
            checkError ("Rebuild Search Index");
        }
        catch (const std::exception& e)
        {
            juce::Logger::writeToLog (juce::String ("Rebuild Search Index: ") + QLUTF8Text::toString (e.what()));
            jassertfalse;
        }
    }

    // The loader returns at once while the list has entries, so without this clear the old columns
    // would stay in place.
    searchIndexColumns.clear();
    loadSearchIndexColumns();
}

// Also replaces the index, but matches fields without regard to case and does not write the
// `fulltext` table. The old index is dropped before the fields are checked.
void QLMySQLController::createSearchIndex (const juce::StringArray& fields)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    jassert (! fields.isEmpty() && ! columnNames.isEmpty());

    connection->execute ("ALTER TABLE " + qualified ("metadata") + " DROP INDEX `search_index`");
    checkError ("drop search_index");

    juce::StringArray collected;
    for (const auto& field : fields)
        if (columnNames.contains (field, true))
            collected.add (quoteName (field));

    if (collected.isEmpty())
        return;

    connection->execute ("ALTER TABLE " + qualified ("metadata") + " ADD FULLTEXT KEY `search_index` (" + collected.joinIntoString (",") + ")");
    checkError ("Rebuild Search Index");
    searchIndexColumns.clear();
    loadSearchIndexColumns();
}

// SHOW INDEX gives one row per indexed column, for all indexes of the table, so the rows are
// filtered by key name. A table without `search_index` leaves both lists empty, and the next call
// asks the server again.
void QLMySQLController::loadSearchIndexColumns()
{
    if (! searchIndexColumns.isEmpty())
        return;

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    auto statement = run ("SHOW INDEX FROM " + qualified ("metadata"));
    if (statement == nullptr || statement->getNumRows() == 0)
    {
        jassertfalse;
        return;
    }

    while (auto row = statement->fetchRowDictionary (true))
    {
        if (row->getString ("Key_name") != "search_index")
            continue;

        const auto column = row->getString ("Column_name");
        jassert (column.isNotEmpty());
        searchIndexColumns.add (column);
    }

    // Done even if no row matched, so columns chosen earlier do not outlive an index that is gone.
    fullTextColumns = searchIndexColumns;
}

// Collects the varchar and text columns once. `RecID` and names that begin with an underscore are
// left out, which covers link columns such as `_LibraryLink`.
void QLMySQLController::loadTextColumns()
{
    if (! textColumnNames.isEmpty())
        return;

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    auto statement = run ("SHOW FIELDS from " + qualified ("metadata"));
    if (statement == nullptr || statement->getNumRows() == 0)
    {
        jassertfalse;
        return;
    }

    while (auto row = statement->fetchRowDictionary (true))
    {
        const auto type = row->getString ("Type");
        const auto field = row->getString ("Field");

        if ((type.startsWithIgnoreCase ("varchar") || type.startsWithIgnoreCase ("text"))
            && ! field.equalsIgnoreCase ("RecID") && ! field.startsWith ("_"))
            textColumnNames.add (field);
    }
}

// Builds a `db` tree with two children: `rdb` with one `field` per facet name, and `metadata` with
// one `field` per described column. An invalid tree means that the table could not be described.
// If there are no facets, `rdb` is still there, but empty.
juce::ValueTree QLMySQLController::getFieldDescriptions()
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    auto statement = run ("DESCRIBE " + qualified ("metadata"));
    if (statement == nullptr || statement->getNumRows() == 0)
        return {};

    juce::ValueTree db ("db");
    juce::ValueTree rdb ("rdb");
    juce::ValueTree metadata ("metadata");

    if (auto facets = getFacetTableNames())
        for (const auto& facet : *facets)
        {
            juce::ValueTree field ("field");
            field.setProperty ("name", facet, nullptr);
            rdb.appendChild (field, nullptr);
        }

    while (auto row = statement->fetchRowDictionary (true))
    {
        const auto description = qlMySQLDescribeField (*row);
        // A void description has no object behind it, so that column is left out of the tree.
        if (auto* object = description.getDynamicObject())
        {
            juce::ValueTree field ("field");
            for (const auto& property : object->getProperties())
                field.setProperty (property.name, property.value, nullptr);
            metadata.appendChild (field, nullptr);
        }
    }

    db.appendChild (rdb, nullptr);
    db.appendChild (metadata, nullptr);
    return db;
}

// Returns the cached map itself, not a copy: a later call with refresh set changes what an earlier
// caller still refers to, and edits by a caller stay in the cache. The map is filled while it is
// empty, so a failed query is tried again at the next call.
std::map<juce::String, juce::var>& QLMySQLController::getFieldDescriptionMap (bool refresh)
{
    if (refresh)
        fieldDescriptions.clear();

    if (fieldDescriptions.empty())
    {
        auto connection = getConnection();
        const juce::ScopedLock sl (connection->lock);

        if (auto statement = run ("DESCRIBE " + qualified ("metadata")))
            while (auto row = statement->fetchRowDictionary (true))
            {
                const auto description = qlMySQLDescribeField (*row);
                if (! description.isVoid())
                    fieldDescriptions[row->getString ("Field")] = description;
            }
    }

    return fieldDescriptions;
}
