/*
 * Turns saved lists, multi-tag answers, request vectors and plain id lists into temporary SQLite
 * tables with one integer key column. The get methods derive a table name, look for it among the
 * temporary tables and call the matching make method on a miss. The make methods gather the ids
 * and pass them to fillTable, and an empty name coming back means there is no table to join. The
 * controller lock is held wherever this code uses the connection directly.
 */
#include "database/sqlite_controller/queries/QLIdTables.h"

#include "waveform/pathhash/QLPathHash.h"

namespace
{
// Ids are stored as bit positions, so they come out ascending and without duplicates: bits 3 and 7
// give 3, 7. The search returns -1 when no set bit is left, which ends the loop.
void appendSetBits (const juce::BigInteger& bits, std::vector<int>& ids)
{
    for (int bit = bits.findNextSetBit (0); bit >= 0; bit = bits.findNextSetBit (bit + 1))
        ids.push_back (bit);
}
}

//==================================================================================================
juce::String QLIdTables::listTableName (const juce::String& listName)
{
    // The name must come out the same on each call, because getListTable finds an existing table
    // by it alone.
    return "list_" + sha1OfString (listName);
}

juce::String QLIdTables::multiTagTableName (const juce::var& value)
{
    // The whole value is serialised, so two values that differ in one property get different
    // tables. The order of the properties counts too, since it changes the text.
    return "mt_" + sha1OfString (juce::JSON::toString (value, false, 15));
}

juce::String QLIdTables::vectorTableName (const juce::var& vector)
{
    // The umid "ab12" gives "ab12vector", and a vector without one gives "vec_vector".
    // getVectorTable recognises old vector tables by this ending.
    return vector.getProperty ("umid", "vec_").toString() + "vector";
}

juce::String QLIdTables::getTempRecIDTableName()
{
    // Initialisation of a local static is thread-safe, so first calls from two threads still agree
    // on one name.
    static const juce::String name (juce::Uuid().toString());
    return name;
}

//==================================================================================================
template <typename Ids, typename Bind>
juce::String QLIdTables::fillTable (const juce::String& name, bool dropFirst, const Ids& ids, Bind bind)
{
    const juce::ScopedLock sl (library.getControllerLock());
    auto db = library.getDatabase();

    if (db == nullptr)
    {
        jassertfalse;
        return {};
    }

    const auto table = QLLibrarySQL::quoteName (name);
    // The value 2 keeps temporary tables in memory. SQLite deletes existing temporary tables when
    // this setting changes, so it has to come before the CREATE.
    db->execute ("PRAGMA temp_store=2;");

    if (dropFirst)
        db->execute ("DROP TABLE if exists " + table);

    db->execute ("CREATE TEMPORARY TABLE " + table + " (`id` integer primary key)");
    auto insert = db->prepare ("INSERT into " + table + " (`id`) VALUES(?)");

    if (insert == nullptr)
    {
        jassertfalse;
        return name;
    }

    // A failed insert (a duplicate id of a vector) is logged by the wrapper and skipped. A
    // savepoint groups the inserts without ending a transaction the caller may have open.
    db->savepoint ("idtable");

    for (const auto& id : ids)
    {
        // The caller's binder is what differs between id sources: integers from a bit set, or the
        // items of a vector as the request gave them.
        bind (*insert, id);
        insert->run();
    }

    db->releaseSavepoint ("idtable");
    return name;
}

//==================================================================================================
std::unique_ptr<juce::BigInteger> QLIdTables::loadListIDs (const juce::String& listName)
{
    const juce::ScopedLock sl (library.getControllerLock());
    auto db = library.getDatabase();

    if (db == nullptr)
        return {};

    // A table name cannot be a bound parameter, so it is quoted into the text, while the list name
    // is bound and may hold apostrophes.
    auto statement = db->prepare ("SELECT `ids` from " + QLLibrarySQL::quoteName (library.getTablePrefix() + "lists")
                                  + " where `name`=?");

    if (statement == nullptr)
        return {};

    statement->bindString (1, listName);

    if (! QLLibrarySQL::executeStatement (*statement))
        return {};

    const auto row = statement->fetchRow();

    if (row.empty())
        return {};

    const auto blob = sqliteRowGetBlob (row, 0);

    if (blob == nullptr)
    {
        jassertfalse;
        return {};
    }

    auto ids = std::make_unique<juce::BigInteger>();
    // Byte n of the blob holds ids 8n to 8n+7, lowest bit first: the bytes 00 02 give id 9.
    ids->loadFromMemoryBlock (*blob);
    return ids;
}

// Reads the stored set again and replaces the table, where getListTable would return the one
// already there.
juce::String QLIdTables::makeListTable (const juce::String& listName)
{
    const auto bits = loadListIDs (listName);

    if (bits == nullptr || bits->isZero())
        return {};

    std::vector<int> ids;
    appendSetBits (*bits, ids);
    return fillTable (listTableName (listName), true, ids,
                      [] (SQLiteStatement& s, int id) { s.bindInt (1, id); });
}

juce::String QLIdTables::getListTable (const juce::String& listName)
{
    if (listName.isEmpty())
        return {};

    const auto name = listTableName (listName);

    if (library.getTempTableNames().contains (name))
        return name;

    return makeListTable (listName);
}

//==================================================================================================
juce::String QLIdTables::makeMultiTagTable (const juce::var& value, const juce::String& tableName)
{
    if (value.isVoid())
        return {};

    const auto answer = library.lookupMultiTags (value);

    // The answer may be absent, hold a null set or hold a set without bits. The tests must keep
    // this order, as each dereferences what the one before has checked.
    if (! answer || *answer == nullptr || (*answer)->isZero())
        return {};

    std::vector<int> ids;
    appendSetBits (**answer, ids);
    return fillTable (tableName, true, ids, [] (SQLiteStatement& s, int id) { s.bindInt (1, id); });
}

juce::String QLIdTables::getMultiTagTable (const juce::var& value)
{
    if (value.isVoid())
        return {};

    const auto name = multiTagTableName (value);

    if (library.getTempTableNames().contains (name))
        return name;

    return makeMultiTagTable (value, name);
}

//==================================================================================================
juce::String QLIdTables::makeVectorTable (const juce::var& vector)
{
    jassert (vector.hasProperty ("umid") && vector.hasProperty ("items"));

    const auto* items = vector.getProperty ("items", {}).getArray();

    if (items == nullptr || items->isEmpty())
        return {};

    // Nothing is dropped first, because getVectorTable comes here after finding no table of this
    // name.
    return fillTable (vectorTableName (vector), false, *items,
                      [] (SQLiteStatement& s, const juce::var& id) { s.bindVar (1, id); });
}

juce::String QLIdTables::getVectorTable (const juce::var& vector)
{
    if (! vector.isObject())
        return {};

    const auto name = vectorTableName (vector);
    const auto tempTables = library.getTempTableNames();

    if (tempTables.contains (name))
        return name;

    for (const auto& table : tempTables)
    {
        // The temporary record-id table cannot match this ending, since its name is 32 hexadecimal
        // digits.
        if (table.endsWith ("vector"))
        {
            const juce::ScopedLock sl (library.getControllerLock());

            if (auto db = library.getDatabase())
                db->execute ("DROP TABLE " + QLLibrarySQL::quoteName (table));
        }
    }

    return makeVectorTable (vector);
}

//==================================================================================================
bool QLIdTables::createTempRecIDTable (const std::vector<int>* recIDs)
{
    const juce::ScopedLock sl (library.getControllerLock());
    auto db = library.getDatabase();

    if (db == nullptr || recIDs == nullptr || recIDs->empty())
        return false;

    const auto table = QLLibrarySQL::quoteName (getTempRecIDTableName());
    db->execute ("DROP TABLE if exists " + table);
    db->execute ("CREATE TEMPORARY TABLE " + table + " (`_tempRecID` integer primary key)");
    // A savepoint rather than BEGIN, so that a caller's open transaction is neither refused nor
    // committed or rolled back by this fill.
    db->savepoint ("temprecids");

    auto insert = db->prepare ("INSERT INTO " + table + " (`_tempRecID`) values (?)");
    bool inserted = insert != nullptr;

    // The column is a primary key, so a repeated id ends the fill: 4, 9, 4 fails at the third
    // insert and the method returns false, where fillTable would skip the duplicate.
    for (size_t i = 0; inserted && i < recIDs->size(); ++i)
    {
        insert->bindUInt (1, (unsigned int) (*recIDs)[i]);
        inserted = QLLibrarySQL::executeStatement (*insert);
    }

    // A failed insert must not leave the transaction open: every later write of the connection
    // would join it and be lost when the connection closes. Rolling back also empties the table
    // (it was created before the transaction began), so no caller reads a partial list.
    if (! inserted)
        db->execute ("ROLLBACK TO SAVEPOINT 'temprecids'");

    // Rolling back to a savepoint leaves it open, so the release is needed after a failure as well
    // as after success.
    db->releaseSavepoint ("temprecids");
    return inserted;
}
