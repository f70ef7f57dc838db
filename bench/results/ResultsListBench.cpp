// Scrolls the results table over a 100,000-row SQLite result, painting it as the screen does,
// and prints the time per scroll step and the record queries per screenful, forwards and back
// again within the row cache; then reads the same rows with plain getRecordFields calls; then
// fills 30 artwork cells cold (no thumbnails anywhere) and warm (thumbnails on disk, and in
// memory). Run under Xvfb:
//
//   xvfb-run -a bench_results_list [rows] [png]     (default 100000; png: a picture of the table)

#include "app/results/QLListboxModel.h"
#include "BenchSupport.h"
#include "app/results/ArtworkThread.h"
#include "app/results/QLResultsColumns.h"
#include "app/preferences/QLApplication.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "database/stores/QLDatabaseOptions.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/text/QLUTF8Text.h"
#include "scripting/mainstate/QLLua.h"

#include <boost/make_shared.hpp>

#include <atomic>
#include <cstdio>

namespace
{
// Run by main before createDatabase; the Results key under templates is the template name that
// call passes.
const char* const resultsBenchTemplate = R"LUA(
databaseOptions = { templates = { Results = {} } }
function databaseOptions:buildTable (name)
    createField ("Description") createField ("Library") createField ("Category")
end
function databaseOptions:getIndexes (name) return { "Description" } end
function databaseOptions:buildNormaledTables (name)
    createNormaledField ("Library", 64) createNormaledField ("Category", 64)
    createNormaledField ("Volume", 64) createNormaledField ("Pathname", 255)
end
)LUA";

/** The library, counting the row reads of the list; artwork (60 pictures, one per 60 rows'
    hash) is served from memory, since the bench measures the thumbnail path, not the store. */
struct CountingLibrary : public QLSQLiteController
{
    // The figures are differences between two loads of a counter, so the counters run on from one
    // measurement to the next and are not reset. Being atomic, they stay exact whichever thread
    // calls the overrides.
    std::atomic<int> rowReads { 0 }, batchReads { 0 }, artworkReads { 0 };
    // JPEG data indexed by the number in the hash. There is no lock, so main fills all 60 entries
    // before the first paint and leaves them alone afterwards.
    std::vector<juce::MemoryBlock> pictures;

    // Counts only calls that arrive through virtual dispatch. The plain reads in main name
    // QLSQLiteController explicitly and so pass this counter by.
    Record getRecordFields (int recID, const juce::StringArray& fields) override
    {
        ++rowReads;
        return QLSQLiteController::getRecordFields (recID, fields);
    }

    // Record 125 gives 125 % 60 = 5, hence "art5". Records 60 apart share a picture, while 30
    // consecutive IDs have 30 different hashes, which the wait in fillArtwork relies on.
    juce::String hashForRecID (int recID) override  { return "art" + juce::String (recID % 60); }

    boost::shared_ptr<juce::MemoryBlock> getArtworkForHash (const juce::String& hash) override
    {
        ++artworkReads;
        // Drops the three letters of "art", so "art37" gives 37. Only hashes made by hashForRecID
        // fit, since their number is a valid index into pictures.
        const auto index = hash.substring (3).getIntValue();
        // Hands out a fresh copy, so a caller can keep or change the block without touching
        // pictures.
        return boost::make_shared<juce::MemoryBlock> (pictures[(size_t) index]);
    }
};

// Takes a start in high-resolution ticks, not in milliseconds.
double msSince (juce::int64 start)
{
    return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1000.0;
}

// Paints synchronously into a new image, so the whole cost falls inside the caller's timing,
// including allocating and clearing the image.
void paintTable (juce::TableListBox& table)
{
    juce::Image image (juce::Image::ARGB, table.getWidth(), table.getHeight(), true);
    juce::Graphics g (image);
    table.paintEntireComponent (g, true);
}

// Tests done before each 2 ms slice of the message loop, so a condition that already holds costs
// no wait. A timeout is not reported; callers print the state they reached. A condition that is
// never true makes this a fixed pause.
void runMessagesUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
}

/** Scrolls `screens` screenfuls from the first row (forwards, or back from the last) and
    prints the figures. */
void scroll (const char* label, juce::TableListBox& table, CountingLibrary& library, int firstRow, int screens, int direction)
{
    const int perScreen = table.getNumRowsOnScreen();
    const int readsBefore = library.rowReads.load();
    const auto start = juce::Time::getHighResolutionTicks();

    for (int s = 0; s < screens; ++s)
    {
        // With 30 rows a screen, step 2 forwards from row 0 shows row 60 first; step 2 back from
        // row 4470 starts at 4410.
        const int row = firstRow + direction * s * perScreen;
        table.getVerticalScrollBar().setCurrentRangeStart (row);
        // The viewport counts in pixels: row 60 at a row height of 20 lies at 1200.
        table.getViewport()->setViewPosition (0, row * table.getRowHeight());
        paintTable (table);
    }

    const double ms = msSince (start);
    std::printf ("%-34s %7.3f ms per step, %6.2f queries per screenful (%d rows a screen)\n", label, ms / screens,
                 (double) (library.rowReads.load() - readsBefore) / screens, perScreen);
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // Text that is no number reads as 0 and is raised to 1000 like any smaller count.
    const int rows = argc > 1 ? juce::jmax (1000, QLUTF8Text::toString (argv[1]).getIntValue()) : 100000;
    const juce::String pngPath = argc > 2 ? QLUTF8Text::toString (argv[2]) : juce::String();

    const auto support = qlbench::runFolder ("qlresultsbench");
    support.createDirectory();
    // Set before the first getInstance, so that the application starts out with the bench's own
    // folder.
    QLApplication::setSupportFolderOverride (support);
    auto app = QLApplication::getInstance();
    if (QLLua::getInstance()->runString (resultsBenchTemplate) != 0)
        return 1;

    int outcome = 0;
    {
        // The inner scope destroys the table, the columns and the library before main releases app
        // and deletes the support folder.
        CountingLibrary library;
        if (library.createDatabase ("Results", "Results", false).failed())
            return 1;

        auto start = juce::Time::getHighResolutionTicks();
        // One transaction for all rows; otherwise SQLite would commit each insert by itself and
        // the filling would take far longer.
        library.getDatabase()->beginTransaction();
        for (int i = 0; i < rows; ++i)
        {
            auto record = boost::make_shared<QLCFDictionary>();
            // Row 1234 lands in /Sounds/Lib4/Folder234. As 10 divides 500, each folder number
            // belongs to one Lib, which makes 500 different folders.
            const auto folder = "/Sounds/Lib" + juce::String (i % 10) + "/Folder" + juce::String (i % 500);
            record->setString (folder + "/sound" + juce::String (i) + ".wav", "FilePath");
            record->setString ("sound" + juce::String (i) + ".wav", "Filename");
            record->setString (folder, "Pathname");
            record->setString ("Door slam " + juce::String (i) + ", heavy wooden door in a stone corridor", "Description");
            // Row 1234 gives 1.0 + 34 * 0.137 = "5.658"; the values repeat every 300 rows.
            record->setString (juce::String (1.0 + (i % 300) * 0.137, 3), "Duration");
            record->setString ("Library " + juce::String (i % 10), "Library");
            record->setString ("DOORS", "Category");
            if (library.addRecord (record, false, 0, false) < 1)
            {
                std::printf ("write %d failed\n", i);
                return 1;
            }
        }
        library.getDatabase()->endTransaction();
        // Printed after endTransaction, so the time includes the commit.
        std::printf ("library of %d records written in %.1f s\n", rows, msSince (start) / 1000.0);

        for (int p = 0; p < 60; ++p)
        {
            // Far larger than the thumbnails of 40, so that making one from the original is real
            // work.
            juce::Image picture (juce::Image::RGB, 600, 600, true);
            juce::Graphics g (picture);
            g.fillAll (juce::Colour::fromHSV ((float) p / 60.0f, 0.6f, 0.8f, 1.0f));
            juce::MemoryOutputStream out;
            juce::JPEGImageFormat().writeImageToStream (picture, out);
            library.pictures.push_back (out.getMemoryBlock());
        }

        library.selectAllRecIDs();
        // The message loop has to run while the result list fills. If 10 s are not enough, the
        // count printed next is lower than rows.
        runMessagesUntil ([&] { return library.recordCount() == rows; }, 10000);
        std::printf ("result list: %d rows\n", library.recordCount());

        QLDatabaseOptions::getInstance()->createTables ("Results");
        app->displayPrefs.getOrCreateChildWithName ("databasePrefs", nullptr)
            .getOrCreateChildWithName (juce::Identifier (library.getDatabaseUUID()), nullptr);

        // Painted into images as the screen would paint it (no window: a bare X server has no
        // window manager for one).
        juce::TableListBox table ("mainListbox", nullptr);
        table.setRowHeight (20);
        table.setMultipleSelectionEnabled (true);
        table.setBounds (0, 0, 1000, 640);

        // Held by pointer so that main can destroy it ahead of the table and the library, both of
        // which it refers to.
        auto model = std::make_unique<QLListboxModel> (&table, nullptr);
        model->setDataProvider (&library);
        const auto fields = *library.getColumnNames();
        QLResultsColumns columns (table, model.get());
        columns.buildColumns (fields, { "Mark", "Filename", "Description", "Duration", "Library" }, {});
        table.updateContent();
        // An untimed first paint keeps one-off costs such as font loading out of the scroll
        // figures.
        paintTable (table);

        const int perScreen = table.getNumRowsOnScreen();
        scroll ("scroll forwards (uncached):", table, library, 0, 150, 1);
        // The first row of the last screenful: at 30 rows a screen, 149 * 30 = 4470. The way back
        // then covers the same 4500 rows, fewer than the 5000 in its label.
        const int last = (150 - 1) * perScreen;
        scroll ("scroll back (within 5000 rows):", table, library, last, 150, -1);

        // The same rows read directly, as many reads as rows shown.
        const auto displayFields = app->getDisplayFields();
        start = juce::Time::getHighResolutionTicks();
        // With 100000 rows, 200000 % rows is 0, so this starts at the first row as the scroll did.
        // Dividing by 150 afterwards gives a time per screenful, comparable with the time per
        // scroll step.
        for (int s = 0; s < 150; ++s)
            for (int r = 0; r < perScreen; ++r)
                library.QLSQLiteController::getRecordFields (library.recIDAtIndex (200000 % rows + s * perScreen + r), displayFields);
        std::printf ("%-34s %7.3f ms per screenful of plain getRecordFields\n", "plain reads:", msSince (start) / 150);

        // Artwork: 30 rows of the artwork column at a row height of 50 (thumbnails of 40).
        table.setRowHeight (50);
        // Paints the cells once, then runs the message loop until the model's artwork thread holds
        // 30 images or 20 s have passed. The time therefore covers the arrival of the pictures,
        // not just the painting.
        auto fillArtwork = [&] (const char* label)
        {
            const int readsBefore = library.artworkReads.load();
            const auto begin = juce::Time::getHighResolutionTicks();
            for (int r = 0; r < 30; ++r)
            {
                juce::Image cell (juce::Image::ARGB, 56, 50, true);
                juce::Graphics g (cell);
                model->paintCell (g, r, QLListboxModel::artworkColumn, 56, 50, false);
            }
            runMessagesUntil ([&] { auto* t = model->getArtworkThread(); return t != nullptr && t->getNumCachedImages() >= 30; }, 20000);
            std::printf ("%-34s %7.1f ms for 30 cells (%d artwork reads)\n", label, msSince (begin), library.artworkReads.load() - readsBefore);
        };

        auto thumbs = support.getChildFile ("LaunchPad").getChildFile ("Thumbs");
        // Without this, thumbnails already on disk would turn the cold run into a warm one.
        thumbs.deleteRecursively();
        fillArtwork ("artwork cold:");
        model->setDataProvider (&library);           // drops the thread and its memory cache
        fillArtwork ("artwork warm (thumbnails on disk):");
        // The data provider is not set again here, so the thread still holds its 30 images and the
        // wait ends at its first test.
        fillArtwork ("artwork warm (in memory):");

        if (pngPath.isNotEmpty())
        {
            QLDatabaseOptions::getInstance()->mark (library.recIDAtIndex (4));
            columns.buildColumns (fields, { "Mark", "Artwork", "Filename", "Description", "Duration", "Library" }, {});
            table.getViewport()->setViewPosition (0, 0);
            table.selectRow (2);
            // The last argument keeps row 2 selected, so the picture shows two selected rows.
            table.selectRow (4, false, false);
            table.updateContent();
            paintTable (table);
            // Never true, so this is a fixed 300 ms in which notices and artwork can arrive.
            runMessagesUntil ([] { return false; }, 300);
            paintTable (table);     // the header's change notice came after the first paint and emptied the caches
            runMessagesUntil ([] { return false; }, 300);
            if (auto* t = model->getArtworkThread())
                std::printf ("artwork before the picture: %d cached, %d waiting\n", t->getNumCachedImages(), t->getNumRequests());
            const auto snapshot = table.createComponentSnapshot (table.getLocalBounds());
            juce::FileOutputStream out { juce::File (pngPath) };
            // A FileOutputStream opens an existing file at its end. Going back to 0 and truncating
            // replaces an older picture instead of appending to it.
            out.setPosition (0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream (snapshot, out);
        }

        // The model goes first, while the library it reads from still has the database it was
        // filled from.
        model.reset();
        QLDatabaseOptions::deleteInstance();
        library.createDatabase ("RAM", "min", true);
    }

    app = nullptr;
    support.deleteRecursively();
    return outcome;
}
