#include "../MySQLTestSupport.h"

#include "database/sqlite_controller/QLSQLiteController.h"

// The templates a fresh installation ships, on the server: a library made from one of them has
// the fields a local library of the same template has. What the server and the local file hold
// is read by the mysql and sqlite3 clients.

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
}
