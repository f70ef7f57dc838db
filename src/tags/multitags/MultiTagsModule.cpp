#include "tags/multitags/MultiTagsModule.h"

#include "foundation/threads/JuceThreadQueue.h"
#include "tags/multitags/QLMultiTagsDB.h"

#include "QLJuce.h"
#include "platform/text/QLUTF8Text.h"

#include <sqlite3.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
/** Inserted rows waiting to be handed to the queue, as SQLite gave their bytes: the statement's
    thread only copies them, and the queue thread converts and adds them, a batch at a time. */
struct MultiTagsBatch
{
    struct Row
    {
        std::string tagName, family;
        int id;
    };

    std::vector<Row> rows;
};

/** The tags a table's queue thread has added so far, by family and key: a row of a known tag
    sets its bit without converting its texts or walking the store's maps. Used only on the
    queue thread. */
struct MultiTagsEntries
{
    std::unordered_map<std::string, QLMultiTagsDB::Entry> entries;
    std::string probe;
};

// Rows handed over at once; large enough that the queue's lock and wake-ups cost nothing per
// row, small enough that the queue thread starts adding while the insert still runs.
constexpr size_t multitagsBatchRows = 4096;

struct MultiTagsTable
{
    sqlite3_vtab base;
    sqlite3* connection;
    QLMultiTagsDB* store;
    JuceThreadQueue* queue;
    bool owned;
    MultiTagsBatch* pending;
    std::shared_ptr<MultiTagsEntries>* entries;
};

struct MultiTagsCursor
{
    sqlite3_vtab_cursor base;
    QLMultiTagsDB* store;
};

// Row ids handed out to inserted rows; only touched under the process-wide SQLite lock.
int insertedRowCounter = 0;

juce::String folderArgument (const char* argument)
{
    const auto text = QLUTF8Text::toString (argument);
    const int start = text.indexOfIgnoreCase ("path=\"");

    if (start < 0)
        return {};

    auto folder = text.substring (start + 6);
    return folder.endsWithChar ('"') ? folder.dropLastCharacters (1) : folder;
}

/** The queued work of one inserted row: the tags of a table are added in insertion order on its
    "multitags" thread, one at a time. */
void multitagsQueuedAddTag (QLMultiTagsDB* store, const juce::String& tagName, const juce::String& family, int id)
{
    store->addTag (family, tagName, id);
}

/** A batch of inserted rows, in insertion order, on the queue thread. */
void multitagsQueuedAddBatch (QLMultiTagsDB* store, MultiTagsEntries& known, const MultiTagsBatch& batch)
{
    for (const auto& row : batch.rows)
    {
        known.probe.assign (row.family);
        known.probe.push_back ('\0');
        known.probe.append (row.tagName);

        const auto found = known.entries.find (known.probe);
        if (found != known.entries.end() && found->second->ids != nullptr)
        {
            if (row.id >= 0)
                found->second->ids->setBit (row.id);
            continue;
        }

        const auto family = QLUTF8Text::toString (row.family.data(), (int) row.family.size());
        const auto tagName = QLUTF8Text::toString (row.tagName.data(), (int) row.tagName.size());
        multitagsQueuedAddTag (store, tagName, family, row.id);

        const auto held = store->getFamilies().find (family);
        if (held != store->getFamilies().end() && held->second != nullptr)
        {
            const auto entry = held->second->find (tagName);
            if (entry != held->second->end() && entry->second != nullptr)
                known.entries[known.probe] = entry->second;
        }
    }
}

/** Hands the table's pending rows to its queue. */
void flushPending (MultiTagsTable& table)
{
    if (table.pending == nullptr || table.pending->rows.empty())
        return;

    auto batch = std::make_shared<MultiTagsBatch>();
    batch->rows.reserve (multitagsBatchRows);
    std::swap (*batch, *table.pending);
    table.queue->addCall ([store = table.store, known = *table.entries, batch]
                          { multitagsQueuedAddBatch (store, *known, *batch); });
}

int connectTable (sqlite3* db, void* clientStore, int argc, const char* const* argv, sqlite3_vtab** outTable, char** outError)
{
    // The file is deleted and rebuilt: its name must stay inside the MultiTags folder.
    juce::String name ("multitags.sqlite");
    if (clientStore == nullptr && argc == 5)
    {
        name = QLUTF8Text::toString (argv[4]).trim();
        if (! QLMultiTagsDB::isPlainFileName (name))
        {
            juce::Logger::writeToLog ("multitags: refused the file name \"" + name + "\"");
            if (outError != nullptr)
                *outError = sqlite3_mprintf ("multitags: the file name must be a plain name");
            return SQLITE_ERROR;
        }
    }

    auto* table = (MultiTagsTable*) sqlite3_malloc (sizeof (MultiTagsTable));

    if (table == nullptr)
        return SQLITE_NOMEM;

    std::memset (table, 0, sizeof (MultiTagsTable));
    table->connection = db;

    if (auto* store = (QLMultiTagsDB*) clientStore)
    {
        table->store = store;
        table->owned = false;
        store->clear();
    }
    else
    {
        table->store = new QLMultiTagsDB();
        table->owned = true;

        if (argc <= 3)
        {
            table->store->openInMemory();
        }
        else
        {
            table->store->open (juce::File::createFileWithoutCheckingPath (folderArgument (argv[3])), name);
        }
    }

    table->queue = new JuceThreadQueue ("multitags", 3);
    table->pending = new MultiTagsBatch();
    table->pending->rows.reserve (multitagsBatchRows);
    table->entries = new std::shared_ptr<MultiTagsEntries> (std::make_shared<MultiTagsEntries>());

    const int rc = sqlite3_declare_vtab (db, "CREATE TABLE multitags (`tag_name` TEXT,`tag_type` TEXT, `ids` INTEGER)");

    if (rc != SQLITE_OK)
    {
        delete table->queue;
        delete table->pending;
        delete table->entries;
        if (table->owned)
            delete table->store;

        sqlite3_free (table);
        return rc;
    }

    *outTable = &table->base;
    return SQLITE_OK;
}

int disconnectTable (sqlite3_vtab* base)
{
    auto* table = (MultiTagsTable*) base;

    // The queue's destructor runs everything queued first: every inserted tag is added.
    flushPending (*table);
    delete table->queue;
    table->queue = nullptr;

    delete table->pending;
    delete table->entries;

    if (table->store != nullptr)
    {
        table->store->saveTables();

        if (table->owned)
            delete table->store;
    }

    sqlite3_free (table);
    return SQLITE_OK;
}

int bestIndex (sqlite3_vtab*, sqlite3_index_info*)   { return SQLITE_OK; }

int openCursor (sqlite3_vtab* base, sqlite3_vtab_cursor** outCursor)
{
    auto* cursor = (MultiTagsCursor*) sqlite3_malloc (sizeof (MultiTagsCursor));

    if (cursor == nullptr)
        return SQLITE_NOMEM;

    std::memset (cursor, 0, sizeof (MultiTagsCursor));
    cursor->store = ((MultiTagsTable*) base)->store;
    *outCursor = &cursor->base;
    return SQLITE_OK;
}

int closeCursor (sqlite3_vtab_cursor* cursor)                                 { sqlite3_free (cursor); return SQLITE_OK; }
int filter (sqlite3_vtab_cursor*, int, const char*, int, sqlite3_value**)     { return SQLITE_OK; }
int next (sqlite3_vtab_cursor*)                                               { return SQLITE_OK; }
int eof (sqlite3_vtab_cursor*)                                                { return 1; }
int column (sqlite3_vtab_cursor*, sqlite3_context*, int)                      { return SQLITE_OK; }
int rowId (sqlite3_vtab_cursor*, sqlite3_int64* outRowId)                     { *outRowId = 0; return SQLITE_OK; }
int noOp (sqlite3_vtab*)                                                      { return SQLITE_OK; }
int rename (sqlite3_vtab*, const char*)                                       { return SQLITE_OK; }

/** The value's text as SQLite gives it (UTF-8); empty for NULL. */
void assignTextOf (std::string& out, sqlite3_value* value)
{
    auto* text = (const char*) sqlite3_value_text (value);
    if (text != nullptr)
        out.assign (text);
    else
        out.clear();
}

int update (sqlite3_vtab* base, int argc, sqlite3_value** argv, sqlite3_int64* outRowId)
{
    if (argc == 1)
        return SQLITE_OK;

    if (sqlite3_value_type (argv[1]) != SQLITE_NULL)
    {
        *outRowId = sqlite3_value_int64 (argv[1]);
        return SQLITE_OK;
    }

    if (argc < 5)
        return SQLITE_OK;

    auto* table = (MultiTagsTable*) base;
    auto& rows = table->pending->rows;
    rows.emplace_back();
    assignTextOf (rows.back().tagName, argv[2]);
    assignTextOf (rows.back().family, argv[3]);
    rows.back().id = (int) sqlite3_value_int64 (argv[4]);

    if (rows.size() >= multitagsBatchRows)
        flushPending (*table);

    *outRowId = ++insertedRowCounter;
    return SQLITE_OK;
}

sqlite3_module makeModule()
{
    sqlite3_module module {};
    module.iVersion = 1;
    module.xCreate = connectTable;
    module.xConnect = connectTable;
    module.xBestIndex = bestIndex;
    module.xDisconnect = disconnectTable;
    module.xDestroy = disconnectTable;
    module.xOpen = openCursor;
    module.xClose = closeCursor;
    module.xFilter = filter;
    module.xNext = next;
    module.xEof = eof;
    module.xColumn = column;
    module.xRowid = rowId;
    module.xUpdate = update;
    module.xBegin = noOp;
    module.xCommit = noOp;
    module.xRename = rename;
    return module;
}

const sqlite3_module multiTagsModule = makeModule();
}

int registerMultiTagsModule (sqlite3* db, QLMultiTagsDB* store)
{
    if (db == nullptr)
        return SQLITE_MISUSE;

    // sqlite3_create_module replaces an existing module of the same name; a second registration
    // must leave the first (and the store it feeds) in place.
    sqlite3_stmt* probe = nullptr;

    if (sqlite3_prepare_v2 (db, "SELECT 1 FROM pragma_module_list WHERE name='multitags'", -1, &probe, nullptr) == SQLITE_OK)
    {
        const bool present = sqlite3_step (probe) == SQLITE_ROW;
        sqlite3_finalize (probe);

        if (present)
            return SQLITE_MISUSE;
    }

    return sqlite3_create_module (db, "multitags", &multiTagsModule, store);
}
