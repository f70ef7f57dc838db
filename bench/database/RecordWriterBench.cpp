// Writes synthetic records (30 text fields, 4 facets, tags) into a fresh library through the
// record writer, and the same rows through one plain prepared INSERT into an identical library,
// each inside one transaction as a scan runs them; prints records per second and the ratio.
// The plain INSERTs fire the library's triggers (full-text index, change log) and so pay a
// statement journal and a full-text flush per row; the writer suspends the triggers inside a
// transaction and does their work itself, which is why it can come out faster than they do.
//
//   bench_record_writer [records ...]      (default 100000 1000000; fresh libraries for each)

#include "app/preferences/QLApplication.h"
#include "BenchSupport.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/text/QLUTF8Text.h"
#include "scripting/mainstate/QLLua.h"

#include <sqlite3.h>

#include <cstdio>

namespace
{
constexpr int textFieldCount = 26;   // plus the four facet fields: 30 text fields

const char* const benchTemplate = R"LUA(
databaseOptions = { templates = { Bench = {} } }
function databaseOptions:buildTable (name)
    for i = 1, 26 do createField ("Field" .. i) end
    createField ("Library") createField ("Category")
end
function databaseOptions:getIndexes (name) return { "Field1", "Field2", "Category" } end
function databaseOptions:buildNormaledTables (name)
    createNormaledField ("Library", 64) createNormaledField ("Category", 64)
    createNormaledField ("Volume", 64) createNormaledField ("Pathname", 255)
end
)LUA";

struct Row
{
    juce::StringArray names, values;
};

Row makeRow (int i)
{
    Row row;
    const auto folder = "/Sounds/Lib" + juce::String (i % 10) + "/Folder" + juce::String (i % 1000);

    auto add = [&row] (const juce::String& name, const juce::String& value) { row.names.add (name); row.values.add (value); };
    add ("FilePath", folder + "/sound" + juce::String (i) + ".wav");
    add ("Filename", "sound" + juce::String (i) + ".wav");
    add ("Pathname", folder);
    add ("Library", "Library " + juce::String (i % 10));
    add ("Category", "Category " + juce::String (i % 50));
    add ("Volume", "Volume " + juce::String (i % 100));

    for (int f = 1; f <= textFieldCount; ++f)
        add ("Field" + juce::String (f), "value " + juce::String (f) + " of record " + juce::String (i));

    add ("_TagsMood", "dark | calm | tag" + juce::String (i % 20));
    return row;
}

double seconds (juce::int64 ticks)
{
    return juce::Time::highResolutionTicksToSeconds (ticks);
}

/** Writes count records both ways into two fresh libraries; false when a write fails. */
bool benchCount (int count, const juce::File& support)
{
    const auto suffix = juce::String (count);
    QLSQLiteController writer, plain;

    if (writer.createDatabase ("Writer" + suffix, "Bench", false).failed() || plain.createDatabase ("Plain" + suffix, "Bench", false).failed())
        return false;

    // Through the record writer, as a scan does: records built and added in one transaction.
    auto start = juce::Time::getHighResolutionTicks();
    writer.getDatabase()->beginTransaction();

    for (int i = 0; i < count; ++i)
    {
        const auto row = makeRow (i);
        auto record = boost::make_shared<QLCFDictionary>();

        for (int c = 0; c < row.names.size(); ++c)
            record->setString (row.values[c], row.names[c]);

        if (writer.addRecord (record, true, 0, false) < 1)
        {
            std::printf ("write %d failed\n", i);
            return false;
        }
    }

    writer.getDatabase()->endTransaction();
    const double writerSeconds = seconds (juce::Time::getHighResolutionTicks() - start);

    // The same rows (their text columns) through one prepared INSERT.
    auto firstRow = makeRow (0);
    firstRow.names.removeString ("_TagsMood");
    juce::StringArray columns, placeholders;

    for (auto& name : firstRow.names)
    {
        columns.add ("`" + name + "`");
        placeholders.add ("?");
    }

    auto* db = plain.getDatabase()->getHandle();
    sqlite3_stmt* insert = nullptr;
    const auto sql = "INSERT into `Vorlanmetadata` (" + columns.joinIntoString (",") + ") VALUES (" + placeholders.joinIntoString (",") + ")";

    if (sqlite3_prepare_v2 (db, sql.toRawUTF8(), -1, &insert, nullptr) != SQLITE_OK)
        return false;

    start = juce::Time::getHighResolutionTicks();
    sqlite3_exec (db, "BEGIN;", nullptr, nullptr, nullptr);

    for (int i = 0; i < count; ++i)
    {
        const auto row = makeRow (i);

        for (int c = 0, bound = 0; c < row.names.size(); ++c)
            if (row.names[c] != "_TagsMood")
                sqlite3_bind_text (insert, ++bound, row.values[c].toRawUTF8(), -1, SQLITE_TRANSIENT);

        sqlite3_step (insert);
        sqlite3_reset (insert);
    }

    sqlite3_exec (db, "END;", nullptr, nullptr, nullptr);
    sqlite3_finalize (insert);
    const double plainSeconds = seconds (juce::Time::getHighResolutionTicks() - start);

    // The rows exactly as the writer stored them (path hash, UMID, dates, facet links, tags
    // summary included), read back from its library and stored again through one prepared INSERT
    // into a third identical library holding the same facet rows: what storing the same rows
    // costs without the writer's own lookups, tag index and record handling. Reading the rows
    // back is part of the loop; it is a sequential scan and small beside the insert.
    QLSQLiteController same;
    double sameSeconds = 0;

    if (same.createDatabase ("Same" + suffix, "Bench", false).wasOk())
    {
        auto* source = writer.getDatabase()->getHandle();
        auto* target = same.getDatabase()->getHandle();

        for (auto* facet : { "Library", "Category", "Volume", "Pathname" })
        {
            const auto table = "`Vorlanrdb_" + juce::String (facet) + "`";
            sqlite3_stmt* rows = nullptr;
            sqlite3_stmt* copy = nullptr;
            sqlite3_prepare_v2 (source, ("SELECT * FROM " + table).toRawUTF8(), -1, &rows, nullptr);
            sqlite3_prepare_v2 (target, ("INSERT INTO " + table + " VALUES (?,?,?)").toRawUTF8(), -1, &copy, nullptr);

            while (rows != nullptr && copy != nullptr && sqlite3_step (rows) == SQLITE_ROW)
            {
                for (int c = 0; c < 3; ++c)
                    sqlite3_bind_value (copy, c + 1, sqlite3_column_value (rows, c));

                sqlite3_step (copy);
                sqlite3_reset (copy);
            }

            sqlite3_finalize (rows);
            sqlite3_finalize (copy);
        }

        sqlite3_stmt* read = nullptr;
        sqlite3_prepare_v2 (source, "SELECT * FROM `Vorlanmetadata` ORDER BY `recid`", -1, &read, nullptr);
        const int columnCount = read != nullptr ? sqlite3_column_count (read) : 0;
        juce::StringArray names, marks;

        for (int c = 0; c < columnCount; ++c)
        {
            names.add ("`" + QLUTF8Text::toString (sqlite3_column_name (read, c)) + "`");
            marks.add ("?");
        }

        sqlite3_stmt* write = nullptr;
        const auto insertSQL = "INSERT into `Vorlanmetadata` (" + names.joinIntoString (",") + ") VALUES (" + marks.joinIntoString (",") + ")";

        if (read != nullptr && sqlite3_prepare_v2 (target, insertSQL.toRawUTF8(), -1, &write, nullptr) == SQLITE_OK)
        {
            start = juce::Time::getHighResolutionTicks();
            sqlite3_exec (target, "BEGIN;", nullptr, nullptr, nullptr);

            while (sqlite3_step (read) == SQLITE_ROW)
            {
                for (int c = 0; c < columnCount; ++c)
                    sqlite3_bind_value (write, c + 1, sqlite3_column_value (read, c));

                sqlite3_step (write);
                sqlite3_reset (write);
            }

            sqlite3_exec (target, "END;", nullptr, nullptr, nullptr);
            sameSeconds = seconds (juce::Time::getHighResolutionTicks() - start);
        }

        sqlite3_finalize (write);
        sqlite3_finalize (read);
    }

    std::printf ("\nrecords:               %d\n", count);
    std::printf ("record writer:         %.0f records/s (%.2f s)\n", count / writerSeconds, writerSeconds);
    std::printf ("plain prepared INSERT: %.0f records/s (%.2f s)\n", count / plainSeconds, plainSeconds);
    std::printf ("ratio writer/plain:    %.2fx\n", writerSeconds / plainSeconds);

    if (sameSeconds > 0)
    {
        std::printf ("plain INSERT of the rows as stored: %.0f records/s (%.2f s)\n", count / sameSeconds, sameSeconds);
        std::printf ("ratio writer/rows as stored:        %.2fx\n", writerSeconds / sameSeconds);
    }

    // The files are large: they go as soon as they are measured.
    writer.createDatabase ("RAM", "min", true);
    plain.createDatabase ("RAM", "min", true);

    same.createDatabase ("RAM", "min", true);

    for (auto* name : { "Writer", "Plain", "Same" })
        support.getChildFile ("Databases").getChildFile (name + suffix + ".sqlite").deleteFile();

    return true;
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::vector<int> counts;

    for (int i = 1; i < argc; ++i)
        counts.push_back (juce::jmax (1, QLUTF8Text::toString (argv[i]).getIntValue()));

    if (counts.empty())
        counts = { 100000, 1000000 };

    const auto support = qlbench::runFolder ("qlbench");
    support.createDirectory();
    QLApplication::setSupportFolderOverride (support);
    auto app = QLApplication::getInstance();

    if (QLLua::getInstance()->runString (benchTemplate) != 0)
        return 1;

    int outcome = 0;

    for (const auto count : counts)
        if (! benchCount (count, support))
            outcome = 1;

    app = nullptr;
    support.deleteRecursively();
    return outcome;
}
