/*
 * Builds a full-text index over a copy of the category tree and answers queries with copies of the
 * matching nodes. Text typed by the user first goes through ucsCategoryQueryForText, whose result
 * is the MATCH expression that searchUCSCategoryIndex expects. Table and tree are tied together
 * only by position: a row id is a child index, so the copied tree must not be reordered once the
 * index is built. A failure while building leaves the index without a database, and searches then
 * return an invalid tree.
 */
#include "tags/suggest/UCSCategoryIndex.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteLock.h"

#include <sqlite3.h>

namespace
{
// The first entry with the name wins; a missing one gives an empty string, which is indexed as
// empty text.
juce::String ucsIndexEntry (const juce::ValueTree& id, const juce::String& name)
{
    for (const auto& entry : id)
        if (entry.hasType ("entry") && entry["name"].toString() == name)
            return entry["value"].toString();

    return {};
}

struct UCSIndexStatement
{
    UCSIndexStatement (sqlite3* db, const char* sql)  { ok = sqlite3_prepare_v2 (db, sql, -1, &statement, nullptr) == SQLITE_OK; }
    // Finalizing a null statement does nothing, so a failed prepare needs no special case.
    ~UCSIndexStatement()                              { sqlite3_finalize (statement); }

    sqlite3_stmt* statement = nullptr;
    bool ok = false;
};

void bindUCSIndexText (sqlite3_stmt* statement, int index, const juce::String& text)
{
    const auto utf8 = text.toStdString();
    // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because utf8 dies on
    // return.
    sqlite3_bind_text (statement, index, utf8.data(), (int) utf8.size(), SQLITE_TRANSIENT);
}
}

UCSCategoryIndex::UCSCategoryIndex() = default;
UCSCategoryIndex::~UCSCategoryIndex() = default;

std::unique_ptr<UCSCategoryIndex> buildUCSCategoryIndex (const juce::ValueTree& catids, const juce::String& languageCode)
{
    auto index = std::make_unique<UCSCategoryIndex>();
    // Set before anything can fail, so getTree has the copy even when the database could not be
    // made.
    index->tree = catids.isValid() ? catids.createCopy() : juce::ValueTree ("catids");

    auto database = std::make_unique<QLSQLite>();

    if (database->openInMemory().isNotEmpty())
        return index;

    const SQLiteLock::ScopedLockType lock (getSQLiteLock());
    auto* db = database->getHandle();

    if (sqlite3_exec (db, "CREATE VIRTUAL TABLE fulltext USING fts5(category, subcategory, explanation, synonyms, catid, "
                          "localcatfull, tokenize = 'unicode61')", nullptr, nullptr, nullptr) != SQLITE_OK)
        return index;

    sqlite3_exec (db, "BEGIN", nullptr, nullptr, nullptr);
    UCSIndexStatement insert (db, "INSERT INTO fulltext (rowid, category, subcategory, explanation, synonyms, catid, localcatfull) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?)");
    bool ok = insert.ok;

    for (int i = 0; ok && i < index->tree.getNumChildren(); ++i)
    {
        const auto id = index->tree.getChild (i);
        // Row ids start at 0 here, and each child takes its own index whatever its type, so a
        // search can go straight back with getChild.
        sqlite3_bind_int64 (insert.statement, 1, i);
        bindUCSIndexText (insert.statement, 2, ucsIndexEntry (id, "Category"));
        bindUCSIndexText (insert.statement, 3, ucsIndexEntry (id, "SubCategory"));
        bindUCSIndexText (insert.statement, 4, ucsIndexEntry (id, "Explanations"));
        bindUCSIndexText (insert.statement, 5, ucsIndexEntry (id, "Synonyms - Comma Separated"));
        bindUCSIndexText (insert.statement, 6, ucsIndexEntry (id, "CatID"));
        bindUCSIndexText (insert.statement, 7, languageCode.isNotEmpty() ? ucsIndexEntry (id, "CategoryFull_" + languageCode) : juce::String());
        ok = sqlite3_step (insert.statement) == SQLITE_DONE;
        // A statement must be reset before the next row's values can be bound.
        sqlite3_reset (insert.statement);
    }

    sqlite3_exec (db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);

    // A half-built index would answer with some categories missing: none is better.
    if (ok)
        index->database = std::move (database);

    return index;
}

juce::ValueTree searchUCSCategoryIndex (UCSCategoryIndex& index, const juce::String& query)
{
    if (index.database == nullptr || query.isEmpty())
        return {};

    const SQLiteLock::ScopedLockType lock (getSQLiteLock());
    // Only the row ids are read: each names its "id" node of the tree, which the results copy.
    UCSIndexStatement select (index.database->getHandle(), "SELECT rowid FROM fulltext WHERE fulltext MATCH ? ORDER BY rowid");

    if (! select.ok)
        return {};

    bindUCSIndexText (select.statement, 1, query);
    juce::ValueTree results ("results");
    int step = SQLITE_ROW;

    while ((step = sqlite3_step (select.statement)) == SQLITE_ROW)
    {
        const auto row = index.tree.getChild ((int) sqlite3_column_int64 (select.statement, 0));

        // A node can have only one parent, so the result takes a copy and the index keeps its own.
        if (row.isValid())
            results.appendChild (row.createCopy(), nullptr);
    }

    // A query the full-text syntax rejects fails at its first step.
    if (step != SQLITE_DONE || results.getNumChildren() == 0)
        return {};

    return results;
}

// "Dogs & cat-dogs" gives "Dogs* cat*". FTS5 treats the space between terms as AND, so each
// further word narrows the result. Text such as "&&" passes the length test but leaves no terms,
// and so gives an empty query too.
juce::String ucsCategoryQueryForText (const juce::String& typed)
{
    if (typed.length() < 2)
        return {};

    auto text = typed.removeCharacters ("&,.").replace ("'s", "").replaceCharacters ("-=", "  ");

    juce::StringArray words;
    words.addTokens (text, " ", "\"");

    juce::StringArray terms;

    for (auto word : words)
    {
        word = word.trim();

        // Terms are stored with their star, so both spellings are checked: "door" after "door" is
        // caught by the second test, "door*" after "door" by the first.
        if (word.isEmpty() || terms.contains (word, true) || terms.contains (word + "*", true))
            continue;

        terms.add (word.containsChar ('*') ? word : word + "*");
    }

    return terms.joinIntoString (" ");
}
