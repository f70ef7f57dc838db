#include "database/sqlite_controller/QLSQLiteController.h"

#include "database/sqlite/SQLiteLock.h"
#include "database/sqlite/SQLiteQuoting.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite_controller/queries/QLControllerQuery.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "search/query/SQLQuotes.h"

juce::StringArray QLSQLiteController::getCachedFacetNames()
{
    return facetTableNamesCache != nullptr ? *facetTableNamesCache : juce::StringArray();
}

juce::String QLSQLiteController::getFieldForRecID (int recID, const juce::String& field)
{
    if (field.isEmpty())
        return {};

    const juce::ScopedLock sl (controllerLock);
    jassert (database != nullptr && recID > 0);

    if (database == nullptr)
        return {};

    const auto column = metadataColumn (field);

    if (column.isEmpty())
        return {};

    const auto query = QLControllerQuery::run (database.get(),
                                               "SELECT " + quoteName (column) + " from " + quoteName (tablePrefix + "metadata") + " where RecID=? limit 1",
                                               { recID }, 1);
    return sqliteRowGetString (query.firstRow(), 0);
}

boost::shared_ptr<QLCFArray> QLSQLiteController::getFieldForRecIDs (const juce::BigInteger& recIDs, const juce::StringArray& fields)
{
    const juce::ScopedLock sl (controllerLock);
    jassert (database != nullptr);

    if (database == nullptr || recIDs.isZero())
        return {};

    juce::StringArray kept;

    for (const auto& field : fields)
        if (metadataColumn (field).isNotEmpty())
            kept.add (quoteName (field));

    // Nothing to read is a failure, as a statement naming no column would be.
    if (kept.isEmpty())
        return {};

    juce::StringArray ids;

    for (int id = recIDs.findNextSetBit (0); id >= 0; id = recIDs.findNextSetBit (id + 1))
        ids.add (juce::String (id));

    const auto metadata = quoteName (tablePrefix + "metadata");
    const auto sql = "SELECT `RecID`," + metadata + "." + kept.joinIntoString (",") + " from " + metadata
                     + " where RecID in (" + ids.joinIntoString (",") + ")";

    try
    {
        auto statement = database->prepare (sql);

        if (statement == nullptr || statement->execute().isNotEmpty())
            return {};

        auto rows = boost::make_shared<QLCFArray>();

        while (auto row = statement->fetchRowAsDictionary())
            rows->append (*row);

        // The ids come from the library's own lists (its index, a search, a playlist): one the
        // record table lacks is a record the file lost, to be told as damage, not shown blank.
        if (rows->count() < ids.size())
            database->reportDamage (juce::String (ids.size() - rows->count()) + " of " + juce::String (ids.size())
                                    + " records the library lists cannot be read from its record table");

        return rows;
    }
    catch (const std::exception&)
    {
        return {};
    }
}

int QLSQLiteController::findRecIDByFieldValue (const juce::String& value, const juce::String& field)
{
    const juce::ScopedLock sl (controllerLock);
    const auto column = metadataColumn (field);

    if (database == nullptr || column.isEmpty())
        return -1;

    const auto query = QLControllerQuery::run (database.get(),
                                               "select recid from " + quoteName (tablePrefix + "metadata") + " where " + quoteName (column) + "=? limit 1",
                                               { value }, 1);
    return query.firstInt (-1);
}

juce::ValueTree QLSQLiteController::getFieldDescriptions()
{
    const juce::ScopedLock sl (controllerLock);
    jassert (database != nullptr);

    if (database == nullptr)
        return {};

    try
    {
        auto statement = database->prepare ("PRAGMA table_info(" + quoteName (tablePrefix + "metadata") + ")");

        if (statement == nullptr || statement->execute().isNotEmpty())
            return {};

        juce::ValueTree root ("db");
        juce::ValueTree facets ("rdb");

        if (auto names = getFacetTableNames())
        {
            for (const auto& name : *names)
            {
                juce::ValueTree field ("field");
                field.setProperty ("name", name, nullptr);
                facets.appendChild (field, nullptr);
            }
        }

        root.appendChild (facets, nullptr);
        juce::ValueTree columns ("metadata");
        root.appendChild (columns, nullptr);

        for (auto row = statement->fetchRowAsVar(); ! row.isVoid(); row = statement->fetchRowAsVar())
        {
            const auto name = row["name"].toString();

            // Internal link columns other than the facet links (_FieldLink) stay hidden.
            if (name.startsWith ("_") && name.endsWith ("link"))
                continue;

            juce::ValueTree field ("field");
            field.setProperty ("name", name, nullptr);
            field.setProperty ("nullable", (int) row.getProperty ("notnull", 0) == 0, nullptr);
            field.setProperty ("default", row.getProperty ("dflt_value", {}), nullptr);
            const auto type = row["type"].toString();
            field.setProperty ("type", type.isNotEmpty() ? type : juce::String ("text"), nullptr);
            columns.appendChild (field, nullptr);
        }

        return root;
    }
    catch (const std::exception&)
    {
        return {};
    }
}

juce::String QLSQLiteController::getExportLine (int resultIndex, const juce::StringArray& fields, bool withRecID, bool commaMode)
{
    return exportLineForRecID (recIDAtIndex (resultIndex), fields, withRecID, commaMode);
}

juce::String QLSQLiteController::exportLineForRecID (int recID, const juce::StringArray& fields, bool withRecID, bool commaMode)
{
    if (recID <= 0 || fields.isEmpty())
        return {};

    const auto record = getRecordFields (recID, fields);

    if (record == nullptr)
        return {};

    juce::String line;
    bool separatorDue = false;

    if (withRecID)
    {
        line << recID;
        separatorDue = true;
    }

    for (const auto& name : fields)
    {
        if (name.equalsIgnoreCase ("RecID"))
            continue;

        if (separatorDue)
            line << (commaMode ? "," : "\t");

        // The record is keyed by the columns as the library spells them.
        const auto column = metadataColumn (name);
        const auto key = column.isNotEmpty() ? column : name;
        juce::String value;

        if (name.equalsIgnoreCase ("Lyrics"))
            value = record->getString (key).replace ("\n", "|");
        else
            value = record->getString (key).removeCharacters ("\t\n\r");

        // A quoted value is a CSV field of its own: its inner quotes are doubled so that the
        // field ends where it should.
        if (commaMode && value.contains (",") && ! (value.startsWith ("\"") && value.endsWith ("\"") && value.length() > 1))
            value = "\"" + value.replace ("\"", "\"\"") + "\"";

        line << value;
        separatorDue = true;
    }

    return line;
}

void QLSQLiteController::deleteRecord (int recID)
{
    const juce::ScopedLock sl (controllerLock);
    jassert (database != nullptr);

    if (database == nullptr || recID <= 0)
        return;

    Record previous;

    if (changeLoggingEnabled)
        previous = getMetadataForRecID (recID, true, false);

    database->execute (withPrefix ("DELETE from `#links` where `metadataRecID`=") + juce::String (recID));
    database->execute (withPrefix ("DELETE from `#metadata` where RecID = ") + juce::String (recID));

    QLDatabaseController::recordDeleted (recID);

    if (changeLoggingEnabled)
        QLDBBinLogger::recordDeleted (recID, previous);
}

void QLSQLiteController::incrementPopularity (int recID)
{
    const juce::ScopedLock sl (controllerLock);

    if (database == nullptr)
    {
        jassertfalse;
        return;
    }

    database->execute (withPrefix ("UPDATE `#metadata` SET `Popularity` = ifnull(`Popularity`,0)+1 where `RecID`=") + juce::String (recID));
}

double QLSQLiteController::getLastTouchedDate()
{
    const juce::ScopedLock sl (controllerLock);
    jassert (database != nullptr);

    const auto query = QLControllerQuery::run (database.get(), withPrefix ("select max(`TouchedDate`) from `#metadata`"), {}, 1);
    const auto& row = query.firstRow();

    if (row.empty())
        return 0.0;

    if (const auto* i = boost::any_cast<juce::int64> (&row[0]))    return (double) *i;
    if (const auto* d = boost::any_cast<double> (&row[0]))         return *d;
    if (const auto* s = boost::any_cast<juce::String> (&row[0]))   return s->getDoubleValue();

    return 0.0;
}

int QLSQLiteController::getTotalRecordCount()
{
    const juce::ScopedLock sl (controllerLock);
    jassert (database != nullptr);

    if (database == nullptr)
        return 0;

    const auto query = QLControllerQuery::run (database.get(), withPrefix ("SELECT count(*) as count from `#metadata`"), {}, 1);

    if (! query.ok)
        return 0;

    return query.firstInt (-1);
}

juce::String QLSQLiteController::buildColumnFilter (const juce::String& field, const juce::String& value, bool flagA, bool flagB)
{
    jassert (database != nullptr);
    const auto column = metadataColumn (field);

    if (column.isEmpty() || value.isEmpty())
        return {};

    return buildFilterClause (column, value, flagA, flagB, true);
}

int QLSQLiteController::beginTransaction()
{
    return database != nullptr ? database->beginTransaction() : 1;
}

int QLSQLiteController::endTransaction()
{
    if (database == nullptr)
        return 0;

    // The SQLite lock alone, as before: the commit and what follows it are one step for every
    // other thread, and no lock is taken here that a writer takes before it.
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());
    // A transaction that a failed write already took back leaves nothing to commit.
    if (! database->isInTransaction())
        return 0;
    const int result = database->endTransaction();
    if (result != 0)
    {
        noteLibraryWriteFailure ("the changes since the last commit were not kept");
        // A commit that failed may leave its transaction open: it is taken back, so the file
        // holds what was committed before and the connection can go on.
        if (database->isInTransaction())
            database->execute ("ROLLBACK;");
    }
    return result;
}

juce::String QLSQLiteController::escapeString (const juce::String& text)
{
    // Inside an SQLite literal only the apostrophe is special: doubling double quotes as well
    // would change the value, so 12" Vinyl would never match.
    return sqliteEscapeString (text);
}

juce::String QLSQLiteController::quoteIdentifier (const juce::String& name)
{
    if (name.length() > 1 && name.startsWith ("`") && name.endsWith ("`"))
        return name;

    // A backtick inside the name is doubled, so the name cannot end the identifier early.
    return "`" + name.replace ("`", "``") + "`";
}
