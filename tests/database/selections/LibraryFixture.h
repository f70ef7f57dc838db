#pragma once

#include "QLTestSupport.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite_controller/QLSQLiteController.h"

#include <boost/make_shared.hpp>

#include <map>
#include <memory>

namespace qltest
{
/** A library controller on an in-memory library with just the tables these tests read: records
    with plain, localised and link columns, three facets (Category, Keywords, Library; Library
    stays empty), artwork, playlists and their links. Rows are written with plain SQL, so each
    test shows exactly what the library holds. */
class LibraryFixture : public ::testing::Test
{
protected:
    using Values = std::map<juce::String, juce::var>;

    void SetUp() override
    {
        db = boost::make_shared<QLSQLite>();
        ASSERT_EQ (db->openInMemory(), "");

        for (auto* sql : { "CREATE TABLE `Vorlanmetadata` (`recid` integer primary key, `Filename` text, `FilePath` text,"
                           " `Description` text, `Category` text, `Category_de` text, `Lyrics` text, `Popularity` integer,"
                           " `TouchedDate` integer, `EntryDate` real, `_Dirty` integer default 0, `ReleaseDate` date,"
                           " `_PictureLink` integer, `_CategoryLink` integer, `_KeywordsLink` integer, `_xlink` integer,"
                           " `_FilePathHash` text, `Rating` integer NOT NULL default 0)",
                           "CREATE TABLE `Vorlanrdb_Category` (`recid` integer primary key, `Category` text UNIQUE, `weighting` integer)",
                           "CREATE TABLE `Vorlanrdb_Keywords` (`recid` integer primary key, `Keywords` text UNIQUE, `weighting` integer)",
                           "CREATE TABLE `Vorlanrdb_Library` (`recid` integer primary key, `Library` text UNIQUE, `weighting` integer)",
                           "CREATE TABLE `artwork` (`recid` integer primary key, `hash` text, `Picture` blob)",
                           "CREATE UNIQUE INDEX `arthashIndex` ON `artwork` (`hash`)",
                           "CREATE TABLE `Vorlanplaylists` (`recid` integer primary key AUTOINCREMENT, `playlistName` TEXT)",
                           "CREATE TABLE `Vorlanlinks` (`playlistNameRecID` integer not null, `metadataRecID` integer not null)" })
            ASSERT_EQ (db->execute (sql), 0) << sql;

        controller = std::make_unique<QLSQLiteController>();
        controller->database = db;
    }

    void TearDown() override
    {
        controller.reset();
    }

    /** Inserts one row; the id is given as "recid" or chosen by SQLite. Returns the row id. */
    int insert (const juce::String& table, const Values& values)
    {
        juce::StringArray columns, marks;

        for (const auto& entry : values)
        {
            columns.add ("`" + entry.first + "`");
            marks.add ("?");
        }

        const juce::ScopedLock sl (db->connectionLock);
        auto statement = db->prepare ("INSERT INTO `" + table + "` (" + columns.joinIntoString (",") + ") VALUES ("
                                      + marks.joinIntoString (",") + ")");
        EXPECT_NE (statement, nullptr);

        if (statement == nullptr)
            return -1;

        int index = 0;

        for (const auto& entry : values)
        {
            if (auto* bytes = entry.second.getBinaryData())
                statement->bind (++index, *bytes);
            else
                statement->bind (++index, entry.second);
        }

        if (! statement->run())
            return -1;

        return (int) db->getLastInsertRowId();
    }

    int addRecord (const Values& values)  { return insert ("Vorlanmetadata", values); }

    /** Records 1 to n with the file names file1 ... filen. */
    void addRecords (int n)
    {
        for (int i = 1; i <= n; ++i)
            addRecord ({ { "recid", i }, { "Filename", "file" + juce::String (i) } });
    }

    /** A facet value; returns its id in the facet table. */
    int addFacetValue (const juce::String& facet, const juce::String& value)
    {
        return insert ("Vorlanrdb_" + facet, { { facet, value } });
    }

    juce::String text (const juce::String& sql)
    {
        auto statement = db->prepare (sql);
        return statement != nullptr ? sqliteRowGetString (statement->executeAndFetchRow(), 0) : juce::String ("<no statement>");
    }

    int number (const juce::String& sql)  { return text (sql).getIntValue(); }

    std::vector<int> results()  { return controller->results; }

    boost::shared_ptr<QLSQLite> db;
    std::unique_ptr<QLSQLiteController> controller;
};

/** The bytes of a small picture in the given format. */
inline juce::MemoryBlock pictureBytes (juce::ImageFileFormat& format, int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    image.clear (image.getBounds(), colour);

    juce::MemoryOutputStream out;
    format.writeImageToStream (image, out);
    return out.getMemoryBlock();
}
}
