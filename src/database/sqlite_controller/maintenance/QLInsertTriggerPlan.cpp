#include "database/sqlite_controller/maintenance/QLInsertTriggerPlan.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteQuoting.h"
#include "database/sqlite_controller/maintenance/QLLibraryMaintenance.h"
#include "database/sqlite_controller/library_order/QLLibraryOrderTable.h"

#include <cstring>

namespace
{
/** The index of the text in the known list, or -1. */
int insertPlanKnownTrigger (const juce::StringArray& known, const juce::String& stored)
{
    for (int i = 0; i < known.size(); ++i)
        if (known[i] == stored)
            return i;

    return -1;
}
}

juce::String QLInsertTriggerPlan::storedTriggerText (const juce::String& createStatement)
{
    auto text = createStatement.trim();

    for (auto* lead : { "CREATE TEMP TRIGGER IF NOT EXISTS ", "CREATE TEMP TRIGGER ", "CREATE TRIGGER IF NOT EXISTS ", "CREATE TRIGGER " })
    {
        if (text.startsWith (lead))
        {
            text = "CREATE TRIGGER " + text.substring ((int) std::strlen (lead));
            break;
        }
    }

    while (text.endsWithChar (';'))
        text = text.dropLastCharacters (1).trimEnd();

    return text;
}

QLInsertTriggerPlan QLInsertTriggerPlan::read (QLSQLite& db, const juce::String& tablePrefix, const juce::StringArray& fullTextColumns)
{
    QLInsertTriggerPlan plan;
    const auto metadata = tablePrefix + "metadata";

    // What this program makes on the records, in the file and on its own connection. The first
    // of each list fires on a new record: ft_ad is the fourth full-text trigger.
    juce::StringArray fullText, changeLog;

    if (! fullTextColumns.isEmpty())
        for (const auto& statement : QLLibraryMaintenance::fullTextTriggerStatements (tablePrefix, fullTextColumns))
            fullText.add (storedTriggerText (statement));

    const auto logStatements = QLLibraryOrderTable::changeLogTriggerStatements (tablePrefix);

    for (int i = 0; i < juce::jmin (3, logStatements.size()); ++i)
        changeLog.add (storedTriggerText (logStatements[i]));

    auto query = db.prepare ("SELECT `tbl_name`, `sql`, 0 FROM main.sqlite_master WHERE `type` = 'trigger' "
                             "UNION ALL SELECT `tbl_name`, `sql`, 1 FROM temp.sqlite_master WHERE `type` = 'trigger'");

    if (query == nullptr)
        return plan;

    bool indexes = false, logs = false, tagsFree = true;

    try
    {
        if (query->execute().isNotEmpty())
            return plan;

        for (auto row = query->fetchRow(); ! row.empty(); row = query->fetchRow())
        {
            const auto table = sqliteRowGetString (row, 0);
            const auto text = sqliteRowGetString (row, 1).trim();
            const bool temporary = sqliteRowGetInt (row, 2) != 0;

            if (table.equalsIgnoreCase (tablePrefix + "tags") || table.equalsIgnoreCase (tablePrefix + "tagshash"))
                tagsFree = false;

            // The index writes its own tables as it takes a record in.
            if (table.startsWithIgnoreCase ("fulltext"))
                return plan;

            if (! table.equalsIgnoreCase (metadata))
                continue;

            const int known = insertPlanKnownTrigger (temporary ? changeLog : fullText, text);

            if (known < 0)
                return plan;

            if (temporary && known == 0)
                logs = true;
            else if (! temporary && known == 3)
                indexes = true;
        }
    }
    catch (...)
    {
        return plan;
    }

    if (indexes)
    {
        // The values the new row holds, read back, so that defaults and type conversions reach the
        // index exactly as new.<column> would bring them. A one-row VALUES insert keeps the
        // statement without a journal, which a SELECT source would not.
        const auto M = "main." + sqliteQuoteIdentifier (metadata);
        juce::StringArray names, sources;

        for (const auto& column : fullTextColumns)
        {
            names.add (sqliteQuoteIdentifier (column));
            sources.add ("(SELECT " + sqliteQuoteIdentifier (column) + " FROM " + M + " WHERE `recid` = ?1)");
        }

        plan.fullTextInsert = "INSERT INTO main.`fulltext` (docid," + names.joinIntoString (",") + ") VALUES (?1,"
                            + sources.joinIntoString (",") + ")";
    }

    if (logs)
        plan.changeLogInsert = QLLibraryOrderTable::changeLogRecordStatement();

    plan.rowRemoval = "DELETE FROM main." + sqliteQuoteIdentifier (metadata) + " WHERE `recid` = ?1";
    plan.tagsTriggerFree = tagsFree;
    plan.usable = true;
    return plan;
}
