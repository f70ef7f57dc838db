/*
 * Common ground for the import and scan tests: a fixture with a library in a temporary support
 * folder, the matching set-up for a child process, makers of small sound and image files, and a
 * helper that closes the log viewer. The set-up runs in a fixed order: support folder,
 * application, metadata readers, Lua template and, in the fixture, the library built from that
 * template. Tests then run an import and look at the result through SQL rows, the log text or the
 * transaction counts.
 */
#pragma once

#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "scanning/dialogs/QLLogViewer.h"
#include "scripting/mainstate/QLLua.h"

#include <atomic>
#include <functional>

namespace qlscantest
{
/** The library template of the import tests: the descriptive fields the imports fill, and one
    short field for the length checks. */
inline const char* const scanningDatabaseOptions = R"LUA(
databaseOptions = { templates = { Music = {} } }
function databaseOptions:buildTable (name)
    createField ("Description")
    createField ("Category")
    createField ("Library")
    createField ("Source")
    createField ("Show")
    createField ("TrackTitle")
    createField ("Artist")
    createField ("CDTitle")
    createField ("Composer")
    createField ("BPM")
    createField ("TrackYear")
    createField ("Lyrics")
    createField ("ShortNote", 10)
end
function databaseOptions:getIndexes (name) return {} end
function databaseOptions:buildNormaledTables (name) end
function databaseOptions:buildIXMLFields ()
    createField ("ixmlTrackLayout", 64)
end
)LUA";

/** Counts the transaction statements the import runs issue. */
class CountingController : public QLSQLiteController
{
public:
    /* Counts the call first and then forwards it, so an attempt that fails is counted too. */
    int beginTransaction() override  { ++begins; return QLSQLiteController::beginTransaction(); }
    int endTransaction() override    { ++ends; return QLSQLiteController::endTransaction(); }

    /* Atomic, so a test may read them while an import on another thread is still counting. */
    std::atomic<int> begins { 0 }, ends { 0 };
};

inline juce::File writeWav (const juce::File& file, int frames, int channels = 1)
{
    file.getParentDirectory().createDirectory();
    /* At least one sample is allocated even for zero frames; in that case nothing is written below
       and the file holds a header without sound. */
    juce::AudioBuffer<float> buffer (channels, juce::jmax (1, frames));
    buffer.clear();
    /* Every channel gets the same quiet sine: 0.05 radians a sample at 48000 Hz is about 382 Hz,
       with a peak of 0.1. */
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, 0.1f * (float) std::sin (i * 0.05));
    juce::WavAudioFormat wav;
    /* juce::FileOutputStream appends to an existing file, so an old one has to go first. */
    file.deleteFile();
    /* The writer takes over the stream. Both are destroyed on return, so the file is complete when
       the caller gets it. */
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0,
                                                                          (unsigned) channels, 16, {}, 0));
    if (writer != nullptr && frames > 0)
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    return file;
}

/* PNG keeps the colour exactly, while JPEG is lossy, so a colour read back from it may be slightly
   off. */
inline juce::File writeImage (const juce::File& file, int width, int height, juce::Colour colour, bool png)
{
    file.getParentDirectory().createDirectory();
    juce::Image image (juce::Image::RGB, width, height, true);
    image.clear (image.getBounds(), colour);
    /* Removed for the same reason as in writeWav: the stream would append. */
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (png)
        juce::PNGImageFormat().writeImageToStream (image, out);
    else
        juce::JPEGImageFormat().writeImageToStream (image, out);
    return file;
}

/** A support folder of its own, the metadata readers installed, the recording alert presenter
    and a library made by the SQLite controller. */
struct ImportFixture : public ::testing::Test
{
    /* Members are destroyed in reverse order, so the folders outlast everything that has files in
       them. */
    qltest::TempFolder support;
    qltest::TempFolder files;
    QLApplication::Ptr app;
    QLRecordingAlertPresenter alerts;
    /* Refers to `alerts` and must stay declared after it. */
    QLScopedAlertPresenter scopedAlerts { alerts };
    std::unique_ptr<CountingController> controller;

    ImportFixture()
    {
        /* Comes before the first getInstance(), so the application starts with the temporary
           folder and not with the user's own. */
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
        app->setLanguage ("en");
        QLMetadataChunkReaders::install();
        /* The template has to be in Lua before createDatabase, which needs it to know the fields
           of the new library. */
        EXPECT_EQ (QLLua::getInstance()->runString (scanningDatabaseOptions), 0);
        controller = std::make_unique<CountingController>();
        EXPECT_TRUE (controller->createDatabase ("Imports", "", false).wasOk());
    }

    ~ImportFixture() override
    {
        /* Undone in the opposite order: the library goes first, then the application reference,
           and the folder override is lifted last. */
        controller.reset();
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    /* One string a row with the columns joined by "|". An empty column keeps its place, so the
       values 5, nothing and "a" give "5||a". */
    juce::StringArray rows (const juce::String& sql)
    {
        juce::StringArray result;
        /* A statement that cannot be prepared gives a visible marker, so a mistake in the SQL does
           not pass for an empty table. */
        auto statement = controller->getDatabase()->prepare (sql);
        if (statement == nullptr)
            return { "<no statement>" };
        statement->execute();
        /* fetchRow signals the end with an empty row. */
        for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
        {
            juce::StringArray columns;
            for (int i = 0; i < (int) row.size(); ++i)
                columns.add (row[(size_t) i].empty() ? juce::String() : sqliteRowGetString (row, i));
            result.add (columns.joinIntoString ("|"));
        }
        return result;
    }

    /* Sorted by record number, so that a test can compare the whole list. */
    juce::StringArray filenames()
    {
        return rows ("SELECT Filename FROM Vorlanmetadata ORDER BY RecID");
    }

    /* Read afresh at each call; with no log written yet the result is an empty string. */
    juce::String importLog() const
    {
        return support.child ("quillon import log.txt").loadFileAsString();
    }
};

/** What a scan run in a child process of the test executable needs: the parent's support folder,
    the metadata readers and the template, and the library file opened. */
struct ChildScanEnvironment
{
    /* Follows the order of ImportFixture but makes no library, since the child works with the one
       in the parent's folder. The override stays in place when the object goes, which is enough
       for a process that runs one scan. */
    explicit ChildScanEnvironment (const juce::File& supportFolder)
    {
        QLApplication::setSupportFolderOverride (supportFolder);
        app = QLApplication::getInstance();
        app->setLanguage ("en");
        QLMetadataChunkReaders::install();
        QLLua::getInstance()->runString (scanningDatabaseOptions);
    }

    /* Holds the application for as long as the environment lives. */
    QLApplication::Ptr app;
};

/** Closes the log viewer as soon as it shows and keeps the text it showed. */
class LogViewerCloser : private juce::Timer
{
public:
    /* Create it before the code that opens the viewer: that code waits in a modal loop, and only
       the timer, ticking every 20 ms within it, can end the wait. */
    LogViewerCloser()  { startTimer (20); }
    ~LogViewerCloser() override  { stopTimer(); }

    int timesShown = 0;
    juce::String shownText, title;
    juce::Rectangle<int> bounds;

private:
    void timerCallback() override
    {
        /* Runs backwards because closing a viewer may take it out of the window list. */
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* viewer = dynamic_cast<QLLogViewer*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (viewer->isCurrentlyModal())
                {
                    ++timesShown;
                    /* Text, title and bounds are copied before the close, after which the viewer
                       may no longer exist. If several are shown, the last one's values remain. */
                    shownText = viewer->getEditor().getText();
                    title = viewer->getName();
                    bounds = viewer->getBounds();
                    viewer->closeButtonPressed();
                }
    }
};
}
