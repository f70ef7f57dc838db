/*
 * Puts record ids into the user's sort order or into library order by letting SQLite sort them.
 * buildOrderClause turns the preferences into ORDER BY text, and the methods that sort branch on
 * whether that text is empty. To sort a list, its ids go into the temporary record-id table, a
 * join with the metadata table returns them in order, and the answer replaces the list. The
 * methods that fill that table hold the controller lock from the fill to the last row read,
 * because the table is shared under one name.
 */
#include "database/sqlite_controller/queries/QLResultOrdering.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite/SQLiteQuoting.h"
#include "database/sqlite_controller/queries/QLIdTables.h"

using QLLibrarySQL::quoteName;

juce::ValueTree QLResultOrdering::getOrderClauseTree()
{
    // A missing child gives an invalid tree, which has no children, so buildOrderClause treats it
    // like an empty sort setting.
    return QLApplication::getInstance()->v5Prefs.getChildWithName ("orderclause");
}

juce::String QLResultOrdering::wrapInLibraryOrder (const juce::String& prefix, const juce::String& innerSelect)
{
    // The placeholders are replaced in the two literals before innerSelect is put between them.
    // Replacing over the joined text would also change the inner statement, where "!=" would
    // become "Library=".
    return juce::String ("SELECT t2.recid from (select `#metadata`.Recid, `#metadata`._!Link,`#metadata`.Volume, `#metadata`.Track "
                         " from `#metadata` where `recid` in (")
               .replace ("#", prefix).replace ("!", "Library")
           + innerSelect
           + juce::String (")) as t2 left join #rdb_! on _!Link=#rdb_!.recid order by #rdb_!.weighting asc, Volume desc, Track asc")
                 .replace ("#", prefix).replace ("!", "Library");
}

juce::String QLResultOrdering::joinTempTable (const juce::String& prefix) const
{
    const auto temp = quoteName (QLIdTables::getTempRecIDTableName());
    const auto metadata = quoteName (prefix + "metadata");
    // The temporary column has a name of its own, so the bare `RecID` is unambiguous here and in
    // an ORDER BY added by the caller.
    return "select `RecID` from " + temp + " join " + metadata + " on (" + temp + ".`_tempRecID`=" + metadata + ".`RecID`)";
}

//==================================================================================================
void QLResultOrdering::setFacetWeighting (QLDatabaseController::SharedStrings values, const juce::String& facetField)
{
    const juce::ScopedLock sl (library.getControllerLock());
    auto db = library.getDatabase();
    const auto facets = library.getController().getFacetTableNames();

    if (db == nullptr || values == nullptr || facetField.isEmpty() || ! QLLibrarySQL::contains (facets, facetField, true))
        return;

    // The check above ensures that indexOf finds an entry. The spelling from the facet list goes
    // into the statement, since the caller's may differ in case.
    const auto& field = facets->getReference (facets->indexOf (facetField, true));
    auto update = db->prepare ("UPDATE " + quoteName (library.getTablePrefix() + "rdb_" + field)
                               + " SET `weighting` = ? where " + quoteName (field) + "=?");

    if (update == nullptr)
        return;

    // Values not in the list keep the weighting they had, and a value listed twice ends with its
    // later position: for A, B, A the weighting of A is 2.
    for (int i = 0; i < values->size(); ++i)
    {
        update->bindInt (1, i);
        update->bindString (2, (*values)[i]);
        update->run();
    }
}

QLDatabaseController::SharedStrings QLResultOrdering::getLibraryWeighting()
{
    const juce::ScopedLock sl (library.getControllerLock());
    auto db = library.getDatabase();

    if (db == nullptr || ! QLLibrarySQL::contains (library.getController().getFacetTableNames(), "Library", true))
        return {};

    // From here on the answer is not null: a statement that fails to prepare or run gives an empty
    // list.
    auto names = boost::make_shared<juce::StringArray>();
    auto statement = db->prepare (juce::String ("SELECT #rdb_Library.Library as `LibraryWeighting` FROM #rdb_Library order by `weighting` asc")
                                      .replace ("#", library.getTablePrefix()));

    if (statement != nullptr && QLLibrarySQL::executeStatement (*statement))
        for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
            names->add (sqliteRowGetString (row, 0));

    return names;
}

juce::String QLResultOrdering::buildOrderClause()
{
    const auto orderClause = getOrderClauseTree();
    auto& controller = library.getController();

    if (orderClause.getNumChildren() == 0)
        return (bool) controller.libraryWeightingValue.getValue()
                   ? juce::String()
                   : " order by " + quoteName (library.getTablePrefix() + "metadata") + ".`RecID`";

    const auto columns = controller.getColumnNames();
    juce::String clause;

    for (const auto& child : orderClause)
    {
        auto field = child.getProperty ("orderfield").toString();

        // Artwork is sorted by its link column. The swap comes before the column check, which has
        // to test the name that reaches the SQL.
        if (field == "Artwork")
            field = "_PictureLink";

        if (! QLLibrarySQL::contains (columns, field, false))
            continue;

        // A missing "sortorder" counts as ascending. Track with false followed by Volume with true
        // sorts by Track descending, then by Volume ascending.
        clause << (clause.isEmpty() ? " order by " : ",")
               << quoteName (library.getTablePrefix() + "metadata") << "." << quoteName (field) << " COLLATE NOCASE "
               << ((bool) child.getProperty ("sortorder", true) ? " ASC" : " DESC");
    }

    // Still empty when no child names a known column; orderRecIDs then leaves its list alone
    // unless library weighting is on.
    return clause;
}

//==================================================================================================
void QLResultOrdering::recIDsInTempTableOrdered()
{
    const juce::ScopedLock sl (library.getControllerLock());
    auto& controller = library.getController();
    auto db = library.getDatabase();

    // The results are cleared further down, after this call has succeeded, so a failure here
    // leaves the current list in place.
    if (db == nullptr || ! controller.createTempTableFromResults())
        return;

    auto order = buildOrderClause();

    // Library order has no text of its own, so this method sorts by record id in that case.
    if (order.isEmpty())
        order = " order by `RecID`";

    controller.results.clear();
    controller.resultBits.clear();

    auto statement = db->prepare (joinTempTable (library.getTablePrefix()) + " " + order);

    if (statement != nullptr && QLLibrarySQL::executeStatement (*statement))
        QLLibrarySQL::appendIntColumn (*statement, controller.results);

    // A rejected statement has emptied the list: listeners must hear of that too.
    controller.postResultsChanged (true);
}

void QLResultOrdering::orderRecIDs (std::vector<int>& recIDs)
{
    const juce::ScopedLock sl (library.getControllerLock());
    auto& controller = library.getController();
    auto db = library.getDatabase();

    if (db == nullptr)
        return;

    const auto order = buildOrderClause();

    if (order.isEmpty() && ! (bool) controller.libraryWeightingValue.getValue())
        return;

    if (! controller.createTempRecIDTable (&recIDs))
        return;

    // An inner join throughout: an id without a record has no place in any order and leaves the
    // list, where a left join would bring it back as -1.
    const auto base = juce::String ("select #metadata.RecID from `$` join `#metadata` on (`$`.`_tempRecID`=`#metadata`.`RecID`)");
    const auto facets = controller.getFacetTableNames();
    juce::String sql;

    if (order.isNotEmpty())
    {
        sql = base + " " + order;
    }
    else if (facets == nullptr || facets->isEmpty())
    {
        // Without facets there is no library table to sort by, so the join just drops ids that
        // have no record.
        sql = base;
    }
    else if (controller.sortDirections.size() > 0)
    {
        const auto columns = controller.getColumnNames();
        juce::StringArray terms;

        for (int i = 0; i < controller.sortDirections.size(); ++i)
        {
            const auto key = controller.sortDirections.getAllKeys()[i];

            if (! QLLibrarySQL::contains (columns, key, true))
                continue;

            auto direction = controller.sortDirections.getAllValues()[i].trim().toLowerCase();

            // The direction is written into the SQL as plain text, so it is limited to two words:
            // " ASC " becomes "asc", while "up" or an empty value becomes "desc".
            if (direction != "asc" && direction != "desc")
                direction = "desc";

            terms.add (" " + sqliteQuoteIdentifier (key) + " " + direction);
        }

        sql = terms.isEmpty() ? base : base + " order by" + terms.joinIntoString (",");
    }
    else
    {
        // Reached when no sort field applies and library weighting is on. The left join keeps
        // records whose link matches no library, and SQLite sorts their null weighting first.
        sql = "select #metadata.RecID,#metadata.Volume,#metadata.Track from `$` join `#metadata` on `$`.`_tempRecID`=`#metadata`.`RecID` "
              "left join #rdb_! on _!Link=#rdb_!.recid order by #rdb_!.weighting asc, #metadata.Volume desc, #metadata.Track asc";
    }

    sql = sql.replace ("#", library.getTablePrefix()).replace ("$", QLIdTables::getTempRecIDTableName()).replace ("!", "Library");

    auto statement = db->prepare (sql);

    // The list has not been touched yet, so a rejected statement leaves the ids in their old
    // order.
    if (statement == nullptr || ! QLLibrarySQL::executeStatement (*statement))
        return;

    const auto previousSize = recIDs.size();
    recIDs.clear();
    recIDs.reserve (previousSize);
    QLLibrarySQL::appendIntColumn (*statement, recIDs);
}

void QLResultOrdering::recIDsInTempTable (std::vector<int>& recIDs)
{
    const juce::ScopedLock sl (library.getControllerLock());
    auto db = library.getDatabase();

    if (db == nullptr || ! library.getController().createTempRecIDTable (&recIDs))
        return;

    // Cleared before the statement is prepared, so a failure after this point leaves the list
    // empty. The join asks for no order, so the ids may not come back in the sequence they went
    // in.
    recIDs.clear();

    auto statement = db->prepare (joinTempTable (library.getTablePrefix()));

    if (statement != nullptr && QLLibrarySQL::executeStatement (*statement))
        QLLibrarySQL::appendIntColumn (*statement, recIDs);
}
