/*
 * Checks that a results list over a library of 10,000 records reads only what it shows.
 * CountingLibrary counts record and artwork reads on their way to the real SQLite controller,
 * while the test paints artwork cells through QLListboxModel and waits for the artwork thread to
 * deliver the thumbnails. The counts are compared with the number of painted rows and of distinct
 * pictures.
 */
#include "ResultsTestSupport.h"

#include "app/results/ArtworkThread.h"
#include "app/results/QLResultsColumns.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "scripting/mainstate/QLLua.h"

namespace
{
// Has to be run before createDatabase, which is called with the template name "Results" defined
// here.
const char* const resultsLibraryTemplate = R"LUA(
databaseOptions = { templates = { Results = {} } }
function databaseOptions:buildTable (name)
    createField ("Description") createField ("Library") createField ("Category")
end
function databaseOptions:getIndexes (name) return {} end
function databaseOptions:buildNormaledTables (name)
    createNormaledField ("Library", 64) createNormaledField ("Category", 64)
    createNormaledField ("Volume", 64) createNormaledField ("Pathname", 255)
end
)LUA";

/** The library, counting the list's row and artwork reads. */
struct CountingLibrary : public QLSQLiteController
{
    // Atomic because artwork may be read on the artwork thread while the test looks at the
    // counters.
    std::atomic<int> rowReads { 0 }, artworkReads { 0 };

    // Counts calls, not distinct records, so reading one record twice would show in the total.
    Record getRecordFields (int recID, const juce::StringArray& fields) override
    {
        ++rowReads;
        return QLSQLiteController::getRecordFields (recID, fields);
    }

    SharedBlock getArtworkForHash (const juce::String& hash) override
    {
        ++artworkReads;
        return QLSQLiteController::getArtworkForHash (hash);
    }
};

// Encodes a picture of a single colour. Equal colours give equal bytes, so the twenty rows of the
// test end up with two distinct pictures.
juce::MemoryBlock resultsPng (juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 80, 80, true);
    image.clear (image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

TEST (ResultsOverALibrary, TenThousandRecordsAreReadRowByRowAndArtworkThumbnailsComeFromTheLibraryOnce)
{
    TestApplication env;
    auto& app = env.start();
    ASSERT_EQ (QLLua::getInstance()->runString (resultsLibraryTemplate), 0);

    CountingLibrary library;
    ASSERT_TRUE (library.createDatabase ("Results", "Results", false).wasOk());
    // One transaction around the inserts lets SQLite commit once instead of 10,000 times, which
    // would make the test very slow.
    library.getDatabase()->beginTransaction();
    for (int i = 0; i < 10000; ++i)
    {
        auto record = boost::make_shared<QLCFDictionary>();
        record->setString ("/Sounds/Lib/sound" + juce::String (i) + ".wav", "FilePath");
        record->setString ("sound" + juce::String (i) + ".wav", "Filename");
        record->setString ("/Sounds/Lib", "Pathname");
        record->setString ("Door " + juce::String (i), "Description");
        record->setString ("2.500", "Duration");
        record->setString ("Lib", "Library");
        ASSERT_GT (library.addRecord (record, false, 0, false), 0) << i;
    }
    library.getDatabase()->endTransaction();

    // Rows 0 to 19 show one of two pictures.
    library.selectAllRecIDs();
    // The list of ids is not relied on until its count is complete, since the rows are addressed
    // by index below.
    ASSERT_TRUE (qltest::waitUntil ([&] { return library.recordCount() == 10000; }));
    // Even rows get red and odd rows blue. The picture is added again for each row, so sharing
    // depends on the library recognising equal content.
    for (int row = 0; row < 20; ++row)
    {
        auto picture = boost::make_shared<QLCFDictionary>();
        picture->setData (resultsPng (row % 2 == 0 ? juce::Colours::red : juce::Colours::blue), "Picture");
        library.setArtworkLink (library.addArtwork (picture), library.recIDAtIndex (row));
    }
    const auto hash = library.hashForRecID (library.recIDAtIndex (0));
    ASSERT_TRUE (hash.isNotEmpty());

    QLDatabaseOptions::getInstance()->createTables ("Results");
    {
        // The inner scope destroys the columns, the model and the table, in that order, before the
        // shared database options are deleted below.
        juce::TableListBox table ("mainListbox", nullptr);
        table.setBounds (0, 0, 800, 600);
        table.setRowHeight (50);
        QLListboxModel model (&table, nullptr);
        model.setDataProvider (&library);
        QLResultsColumns columns (table, &model);
        columns.buildColumns (*library.getColumnNames(), {}, {});
        // The header announces its new columns asynchronously and the model drops its caches
        // then, as it does on screen: count from there. The table's own field cells and the
        // painting share the reads.
        library.rowReads = 0;
        // Must come before the painting: if the caches were dropped later, rows would be read a
        // second time and the count would exceed 30.
        ASSERT_TRUE (qltest::deliverPostedMessages());
        EXPECT_EQ (model.getNumRows(), 10000);

        for (int row = 0; row < 30; ++row)
        {
            juce::Image cell (juce::Image::ARGB, 56, 50, true);
            juce::Graphics g (cell);
            model.paintCell (g, row, QLListboxModel::artworkColumn, 56, 50, false);
        }
        // One read for each painted row. The table is 600 high with rows of 50, so the rows it
        // shows itself are among these 30 and add nothing.
        EXPECT_EQ (library.rowReads.load(), 30);
        // Row 7 was painted above, so its tooltip comes from the cached record and the read count
        // stays at 30.
        EXPECT_EQ (model.getCellTooltip (7, table.getHeader().getColumnIdOfIndex (1, true)), "sound7.wav");
        EXPECT_EQ (library.rowReads.load(), 30);

        // The thread may not exist yet, hence the null check. An empty queue alone would not do,
        // because the finished images must also have reached the cache.
        ASSERT_TRUE (qltest::waitUntil ([&] { auto* t = model.getArtworkThread(); return t != nullptr && t->getNumRequests() == 0 && t->getNumCachedImages() == 2; }));
        // Twenty rows ask for artwork but share two hashes, so the library is read once per hash.
        // Rows 20 to 29 have no artwork linked.
        EXPECT_EQ (library.artworkReads.load(), 2);
        const auto thumbs = env.support.getChildFile ("LaunchPad").getChildFile ("Thumbs");
        EXPECT_EQ (thumbs.getNumberOfChildFiles (juce::File::findFiles), 2);
        // The file name starts with the hash, not with a record id, which is why rows with the
        // same picture share one thumbnail.
        EXPECT_TRUE (thumbs.getChildFile (hash + "4040.png").existsAsFile());
    }
    QLDatabaseOptions::deleteInstance();
}
}
