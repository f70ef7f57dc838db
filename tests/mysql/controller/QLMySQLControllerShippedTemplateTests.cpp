#include "../MySQLTestSupport.h"

#include "database/sqlite_controller/QLSQLiteController.h"
#include "scripting/host/LuaWorkQueue.h"

// The templates a fresh installation ships, on the server: a library made from one of them has
// the fields a local library of the same template has, and an edit of a field is stored, or
// refused with a word where the library has no such field, never dropped. What the server and
// the local file hold is read by the mysql and sqlite3 clients.

namespace
{
juce::File shippedTemplates()
{
    return qltest::testSourceFolder().getParentDirectory().getParentDirectory().getChildFile ("src/app/exe/Resources/databaseoptions.lua");
}

/** The lines sqlite3 prints for the query on the file. */
juce::StringArray sqliteClient (const juce::File& file, const juce::String& sql)
{
    juce::ChildProcess client;
    if (! client.start (juce::StringArray { "sqlite3", "-batch", "-noheader", "-readonly", file.getFullPathName(), sql }, juce::ChildProcess::wantStdOut))
        return { "cannot start sqlite3" };

    const auto output = client.readAllProcessOutput();
    client.waitForProcessToFinish (qltest::waitMilliseconds);
    auto lines = juce::StringArray::fromLines (output);
    lines.removeEmptyStrings();
    return lines;
}

/** The names strictly between two of the list. */
juce::StringArray between (const juce::StringArray& names, const juce::String& first, const juce::String& last)
{
    juce::StringArray part;
    const auto from = names.indexOf (first), to = names.indexOf (last);
    for (int i = from + 1; from >= 0 && i < to; ++i)
        part.add (names[i]);
    return part;
}

struct MySQLShippedTemplates : public qltest::MySQLControllerFixture
{
    MySQLShippedTemplates()
    {
        EXPECT_TRUE (shippedTemplates().existsAsFile()) << shippedTemplates().getFullPathName();
        EXPECT_EQ (QLLua::getInstance()->runString (("databaseOptions = nil " + shippedTemplates().loadFileAsString()).toRawUTF8()), 0);
    }

    ~MySQLShippedTemplates() override
    {
        QLLua::getInstance()->runString ("databaseOptions = nil");
    }

    juce::StringArray client (const juce::String& sql)  { return qltest::mysqlClient (socket, sql); }

    juce::String schemaIs (const juce::String& database)  { return "table_schema = " + qltest::sqlLiteral (database); }

    /** A record of the library, as a scan adds it; its id. */
    int addSound (const juce::String& path)
    {
        auto record = boost::make_shared<QLCFDictionary>();
        record->setString (path, "FilePath");
        record->setString (path.fromLastOccurrenceOf ("/", false, false), "Filename");
        record->setString (path.upToLastOccurrenceOf ("/", false, false), "Pathname");
        record->setString ("Rain on a tin roof", "Description");
        return controller->addRecord (record, false, 0, false);
    }

    /** Runs a processMetadata hook that sets the fields over the record, as the row menu's
        assignments do, and waits until the queue is done. */
    void assign (int recID, const juce::StringPairArray& fields)
    {
        juce::String script ("function processMetadata (fileMetadata) local changedMetadata = {} ");
        for (const auto& key : fields.getAllKeys())
            script << "changedMetadata['" << key << "'] = '" << fields[key] << "' ";
        script << "return true, changedMetadata end";

        juce::UndoManager undo;
        LuaWorkQueue queue (controller.get(), {});
        queue.runScript (script);
        queue.processRecord (recID, &undo);
        queue.finish();
        EXPECT_TRUE (qltest::waitUntil ([&queue] { return queue.isFinished(); }));
    }
};

TEST_F (MySQLShippedTemplates, EveryTemplateMakesOnTheServerTheFieldsValueListsAndIndexItMakesInALocalLibrary)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    for (const auto* templateName : { "Music and FX", "Music", "Sound Effects" })
    {
        SCOPED_TRACE (templateName);
        qltest::LogCapture log;
        const auto database = library (juce::String (templateName).removeCharacters (" ").toLowerCase(), templateName);
        EXPECT_FALSE (log.contains ("Invalid call")) << log.lines().joinIntoString ("\n");

        const auto localName = "Local" + juce::String (templateName).removeCharacters (" ");
        {
            QLSQLiteController local;
            ASSERT_TRUE (local.createDatabase (localName, templateName, false).wasOk());
        }
        const auto localFile = app->getSupportFolder().getChildFile ("Databases").getChildFile (localName + ".sqlite");
        ASSERT_TRUE (localFile.existsAsFile()) << localFile.getFullPathName();

        // The template's fields: after the program's own columns on both sides.
        const auto serverColumns = client ("select column_name from information_schema.columns where " + schemaIs (database)
                                           + " and table_name = 'metadata' order by ordinal_position");
        const auto localColumns = sqliteClient (localFile, "select name from pragma_table_info('Vorlanmetadata')");
        juce::StringArray serverFields;
        for (const auto& name : between (serverColumns, "Time", "BWDescription"))
            if (! name.startsWithChar ('_'))   // the value lists' links
                serverFields.add (name);
        const auto localFields = between (localColumns, "_UMID", "BWDescription");
        EXPECT_TRUE (serverFields.contains ("Description")) << serverColumns.joinIntoString (",");
        EXPECT_EQ (serverFields, localFields) << "server: " << serverFields.joinIntoString (",") << "\nlocal: " << localFields.joinIntoString (",");

        // Texts of any length, as the local library keeps them.
        const auto types = client ("select distinct data_type from information_schema.columns where " + schemaIs (database)
                                   + " and table_name = 'metadata' and column_name in ('" + serverFields.joinIntoString ("','") + "')");
        EXPECT_EQ (types, juce::StringArray ("text"));

        // The value lists, and the full-text index over the template's text fields.
        auto serverFacets = client ("select substring(table_name, 5) from information_schema.tables where " + schemaIs (database)
                                    + " and table_name like 'rdb\\_%' order by 1");
        auto localFacets = sqliteClient (localFile, "select substr(name, 11) from sqlite_master where type = 'table' and name like 'Vorlanrdb\\_%' escape '\\' order by 1");
        EXPECT_FALSE (serverFacets.isEmpty());
        EXPECT_EQ (serverFacets, localFacets);
        const auto indexed = client ("select column_name from information_schema.statistics where " + schemaIs (database)
                                     + " and table_name = 'metadata' and index_type = 'FULLTEXT'");
        EXPECT_TRUE (indexed.contains ("Description")) << indexed.joinIntoString (",");
    }
}

TEST_F (MySQLShippedTemplates, ACatIDAssignmentIsStoredWhereTheLibraryHasTheFieldAndRefusedWithAWordWhereItHasNot)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    // The category list's whole row, its own columns beside the fields it sets.
    juce::StringPairArray row;
    row.set ("Category", "AMBIENCE");
    row.set ("SubCategory", "BIRDSONG");
    row.set ("CatID", "AMBBird");
    row.set ("CategoryFull", "AMBIENCE-BIRDSONG");
    row.set ("Explanations", "Birds in the open");
    row.set ("Synonyms - Comma Separated", "chirp, tweet");

    struct Case { const char* templateName; const char* suffix; bool stored; };
    for (const auto& c : { Case { "Sound Effects", "fx", true }, Case { "Music", "music", false } })
    {
        SCOPED_TRACE (c.templateName);
        const auto database = library (c.suffix, c.templateName);
        const int recID = addSound ("/library/rain/roof.wav");
        ASSERT_GT (recID, 0);
        alerts.clear();

        auto assignment = row;
        for (const auto& key : controller->assignmentExtras (assignment.getAllKeys(), "CatID"))
            assignment.remove (juce::StringRef (key));
        assign (recID, assignment);

        const auto stored = client ("select concat_ws('|', ifnull(`Category`, ''), ifnull(`_Dirty`, 0)"
                                    + juce::String (c.stored ? ", `SubCategory`, `CatID`" : "") + ") from `" + database
                                    + "`.metadata where RecID = " + juce::String (recID));
        if (c.stored)
        {
            EXPECT_EQ (stored, juce::StringArray ("AMBIENCE|1|BIRDSONG|AMBBird"));
            EXPECT_EQ (alerts.count(), 0);
        }
        else
        {
            // Nothing of it: not the category the library has, not the dirty flag.
            EXPECT_EQ (stored, juce::StringArray ("|0"));
            ASSERT_TRUE (qltest::waitUntil ([this] { return alerts.count() > 0; }));
            ASSERT_EQ (alerts.count(), 1);
            const auto shown = alerts.alerts().front();
            EXPECT_EQ (shown.title, "Change Not Stored");
            EXPECT_EQ (shown.text, "The library " + database + " has no field CatID, so the change was not stored.");
        }
    }
}
}
