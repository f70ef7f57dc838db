// The per-user side stores of the support folder, as another version, a damaged disk or a hand
// edit may leave them: "dbsnapshots.sqlite" (QLDatabaseSnapshot: the schema check and upgrade,
// then every library's last result list inflated and its search text read) and "dboptions.sqlite"
// (QLDatabaseOptions: every library's marks and plays listed, counted and tested, then the
// launch-time clearing of all of them). The first byte (modulo 4) picks:
//  0: the input is the whole snapshots file;  1: the whole options file;
//  2: one snapshot row written by another program into a store the program made: the search text
//     up to the first zero byte, then the id set, stored as the type bits 2-3 pick (blob, text,
//     integer, null);
//  3: rows written the same way into a library's mark and play tables: per row a byte (bit 0:
//     the play table; bits 1-2 the type of the id, bits 3-4 that of the play time: integer,
//     real, text, blob) and eight bytes of value.
// In a store the program made, a snapshot saved reads back as saved, whatever rows it held.
#include "FuzzSupport.h"

#include "app/preferences/QLApplication.h"
#include "database/stores/QLDatabaseOptions.h"
#include "database/stores/QLDatabaseSnapshot.h"

#include <sqlite3.h>

#include <cstring>
#include <vector>

namespace
{
struct SideStoresWorld
{
    SideStoresWorld()
    {
        QLApplication::setSupportFolderOverride (qlfuzz::scratchFolder ("side_stores").getChildFile ("support"));
        app = QLApplication::getInstance();
        folder = app->getSupportFolder();
    }

    QLApplication::Ptr app;
    juce::File folder;
};

/** The rows another program writes: one statement, its values bound as the input says. */
struct OtherWriter
{
    explicit OtherWriter (const juce::File& file)
    {
        if (sqlite3_open_v2 (file.getFullPathName().toRawUTF8(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            close();
    }
    ~OtherWriter()  { close(); }
    void close()
    {
        sqlite3_close_v2 (db);
        db = nullptr;
    }

    /** Binds the bytes at the position as the type asks: 0 integer, 1 real, 2 text, 3 blob. */
    static void bind (sqlite3_stmt* statement, int position, int type, const uint8_t* bytes, size_t length)
    {
        juce::int64 integer = 0;
        double real = 0.0;
        std::memcpy (&integer, bytes, std::min (length, sizeof (integer)));
        std::memcpy (&real, bytes, std::min (length, sizeof (real)));
        switch (type)
        {
            case 0:  sqlite3_bind_int64 (statement, position, integer); break;
            case 1:  sqlite3_bind_double (statement, position, real); break;
            case 2:  sqlite3_bind_text (statement, position, (const char*) bytes, (int) length, SQLITE_TRANSIENT); break;
            default: sqlite3_bind_blob (statement, position, bytes, (int) length, SQLITE_TRANSIENT); break;
        }
    }

    sqlite3* db = nullptr;
};

void readSnapshots (const juce::File& file, bool madeByTheProgram)
{
    QLDatabaseSnapshot store (file);
    juce::StringArray ids { "fuzz-library" };
    {
        OtherWriter reader (file);
        sqlite3_stmt* statement = nullptr;
        if (reader.db != nullptr && sqlite3_prepare_v2 (reader.db, "SELECT db_id FROM snapshots LIMIT 8", -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step (statement) == SQLITE_ROW)
                if (const auto* text = sqlite3_column_text (statement, 0))
                    ids.add (qlfuzz::text (text, (size_t) sqlite3_column_bytes (statement, 0)));
        sqlite3_finalize (statement);
    }
    for (const auto& id : ids)
    {
        juce::String searchText;
        if (auto set = store.loadSnapshot (id, searchText))
            set->countNumberOfSetBits();
    }

    juce::BigInteger saved;
    saved.setBit (3);
    saved.setBit (200000);
    store.saveSnapshot ("fuzz-saved", "door", saved, juce::var());
    juce::String searchText;
    const auto back = store.loadSnapshot ("fuzz-saved", searchText);
    if (madeByTheProgram && (back == nullptr || *back != saved || searchText != "door"))
        __builtin_trap();
}

void readOptions (const juce::File& file)
{
    QLDatabaseOptions store (file);
    auto names = store.getTableNames();
    names.add ("Mark_fuzz");
    for (int i = 0; i < juce::jmin (8, names.size()); ++i)
    {
        const auto& name = names[i];
        if (! name.startsWith ("Mark_") && ! name.startsWith ("Play_"))
            continue;
        store.createTables (name.substring (5));
        const auto marked = store.getMarkedIDs();
        for (const int id : *marked)
            store.isMarked (id);
        const auto played = store.getPlayedIDs();
        for (const int id : *played)
            store.isPlayed (id);
        store.getMarkCount();
        store.getPlayCount();
        store.toggleMark (7);
        store.addPlay (7);
    }
    store.clearHistoriesOfAllLibraries (true, true);
}
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    static auto* world = new SideStoresWorld();   // never destroyed: the application lives to the end
    const qlfuzz::Split input (data, size);
    const int mode = input.selector % 4;

    const auto file = world->folder.getChildFile (mode % 2 == 0 ? "dbsnapshots.sqlite" : "dboptions.sqlite");
    for (auto* suffix : { "", "-journal", "-wal", "-shm" })
        file.getSiblingFile (file.getFileName() + suffix).deleteFile();

    if (mode < 2)
    {
        qlfuzz::overwriteFile (file, input.bytes, input.length);
    }
    else if (mode == 2)
    {
        QLDatabaseSnapshot made (file);
        OtherWriter writer (file);
        const auto* zero = static_cast<const uint8_t*> (std::memchr (input.bytes, 0, input.length));
        const size_t textLength = zero != nullptr ? (size_t) (zero - input.bytes) : input.length;
        const size_t setStart = zero != nullptr ? textLength + 1 : input.length;
        sqlite3_stmt* statement = nullptr;
        if (writer.db != nullptr
            && sqlite3_prepare_v2 (writer.db, "INSERT INTO snapshots (db_id, search_field, updated_at, ids) VALUES ('fuzz-library', ?, datetime('now'), ?)",
                                   -1, &statement, nullptr) == SQLITE_OK)
        {
            sqlite3_bind_text (statement, 1, (const char*) input.bytes, (int) textLength, SQLITE_TRANSIENT);
            const int type = (input.selector >> 2) & 3;
            if (type == 3)
                sqlite3_bind_null (statement, 2);
            else
                OtherWriter::bind (statement, 2, type == 0 ? 3 : type == 1 ? 2 : 0, input.bytes + setStart, input.length - setStart);
            sqlite3_step (statement);
        }
        sqlite3_finalize (statement);
    }
    else
    {
        {
            QLDatabaseOptions made (file);
            made.createTables ("fuzz");
        }
        OtherWriter writer (file);
        sqlite3_stmt* marks = nullptr;
        sqlite3_stmt* plays = nullptr;
        if (writer.db != nullptr)
        {
            sqlite3_prepare_v2 (writer.db, "INSERT OR REPLACE INTO `Mark_fuzz` (`id`) VALUES (?)", -1, &marks, nullptr);
            sqlite3_prepare_v2 (writer.db, "INSERT OR REPLACE INTO `Play_fuzz` (`id`, `playStamp`) VALUES (?, ?)", -1, &plays, nullptr);
        }
        for (size_t at = 0; marks != nullptr && plays != nullptr && at + 9 <= input.length; at += 9)
        {
            const int kind = input.bytes[at];
            auto* statement = (kind & 1) != 0 ? plays : marks;
            const int type = (kind >> 1) & 3;
            OtherWriter::bind (statement, 1, type, input.bytes + at + 1, 8);
            if (statement == plays)
                OtherWriter::bind (statement, 2, (kind >> 3) & 3, input.bytes + at + 1, 8);
            sqlite3_step (statement);
            sqlite3_reset (statement);
            sqlite3_clear_bindings (statement);
        }
        sqlite3_finalize (marks);
        sqlite3_finalize (plays);
    }

    if (mode % 2 == 0)
        readSnapshots (file, mode == 2);
    else
        readOptions (file);
    return 0;
}
