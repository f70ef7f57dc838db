#pragma once

#include "../MySQLTestSupport.h"

#include "foundation/values/QLCFData.h"
#include "waveform/pathhash/QLPathHash.h"

namespace qltest
{
/** The "Records" library template: text fields of every kind and the facets Library,
    Category, Pathname, Volume and CDTitle. Added to the MySQL tests' templates. */
inline const char* const mysqlRecordOptions = R"LUA(
local baseTable = databaseOptions.buildTable
local baseFacets = databaseOptions.buildNormaledTables
local baseIndexes = databaseOptions.getIndexes

function databaseOptions:buildTable (name)
    if name ~= "Records" then return baseTable (self, name) end
    createField ("Description", 0)
    createField ("Category", 255)
    createField ("Library", 255)
    createField ("CDTitle", 255)
    createField ("Lyrics", 0)
    createField ("Mood", 255)
    createField ("CatID", 12)
    createField ("CategoryFull", 256)
    createDBField { name = "Notes", length = 0 }
    createDBField { name = "Code", length = 20, nullable = false }
end

function databaseOptions:getIndexes (name)
    if name ~= "Records" then return baseIndexes (self, name) end
    return { "Description", "Notes" }
end

function databaseOptions:buildNormaledTables (name)
    if name ~= "Records" then return baseFacets (self, name) end
    createNormaledField ("Library", 255)
    createNormaledField ("Category", 255)
    createNormaledField ("Pathname", 512)
    createNormaledField ("Volume", 100)
    createNormaledField ("CDTitle", 255)
end
)LUA";

/** A "Records" library, selected, with the build-waveform switch off. */
struct MySQLRecordsFixture : public MySQLControllerFixture
{
    juce::String database, q;

    MySQLRecordsFixture()
    {
        if (problem.isNotEmpty())
            return;
        EXPECT_EQ (QLLua::getInstance()->runString (mysqlRecordOptions), 0);
        database = library ("records", "Records");
        q = "`" + database + "`.";
        controller->setUploadWaveforms (false);
        sent.clear();
    }

    /** A new record of the given text fields. */
    static QLDatabaseController::Record record (std::initializer_list<std::pair<const char*, const char*>> fields)
    {
        auto made = boost::make_shared<QLCFDictionary>();
        for (const auto& field : fields)
            made->setString (field.second, field.first);
        return made;
    }

    /** A record for the file at path (FilePath, Pathname, Filename and the path hash, which
        the library keeps unique) with further text fields. */
    static QLDatabaseController::Record fileRecord (const juce::String& path,
                                                    std::initializer_list<std::pair<const char*, const char*>> fields = {})
    {
        auto made = record (fields);
        made->setString (path, "FilePath");
        made->setString (path.upToLastOccurrenceOf ("/", false, false), "Pathname");
        made->setString (path.fromLastOccurrenceOf ("/", false, false), "Filename");
        made->setString (sha1OfString (path), "_FilePathHash");
        return made;
    }

    /** Adds a new record for the file (mode 3), with the picture when one is given; its id. */
    int addFileRecord (const juce::String& path, std::initializer_list<std::pair<const char*, const char*>> fields = {},
                       const juce::MemoryBlock* picture = nullptr)
    {
        auto made = fileRecord (path, fields);
        if (picture != nullptr)
            made->setData (*picture, "Picture");
        const int id = controller->addRecord (made, false, 3, false);
        EXPECT_GT (id, 0) << path;
        return id;
    }

    /** One column of one record as the server reads it ("NULL" for NULL). */
    juce::String column (int recID, const juce::String& name)
    {
        const auto found = rows ("select cast(`" + name + "` as char) from " + q + "metadata where RecID=" + juce::String (recID));
        return found.isEmpty() ? juce::String ("no row") : found[0];
    }

    int count (const juce::String& table, const juce::String& where = {})
    {
        const auto found = rows ("select count(*) from " + q + "`" + table + "`" + (where.isEmpty() ? juce::String() : " where " + where));
        return found.isEmpty() ? -1 : found[0].getIntValue();
    }

    /** PNG bytes of a small picture of one colour. */
    static juce::MemoryBlock pngPicture (juce::Colour colour)
    {
        juce::Image image (juce::Image::RGB, 4, 4, true);
        image.clear (image.getBounds(), colour);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    }
};
}
