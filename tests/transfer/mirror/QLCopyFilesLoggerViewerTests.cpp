/*
 * Checks the log viewer's rows, text export and row cache against a log database in a temporary
 * folder. The fixture answers the chooser through a recording presenter and runs the progress job
 * on the calling thread, so exportText() has finished writing when it returns. A test fills the
 * log, builds a viewer over it and compares row texts or written bytes with values built by hand.
 * The progress runner is static, so the fixture puts the former one back at its end.
 */
#include "QLTestSupport.h"

#include "foundation/threads/QLFlexiProgressThread.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "scripting/stores/QLLuaProcessLogger.h"
#include "transfer/mirror/QLCopyFilesLoggerViewer.h"

namespace
{
/** A process log with `rows` errors, a viewer over it, a chooser that answers with a file, and
    the export's progress thread run in place. */
struct LogViewerFixture : public ::testing::Test
{
    qltest::TempFolder folder;
    QLLuaProcessLogger::Ptr log;
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter scopedChooser { chooser };
    // Copied while the members are built, before the constructor body replaces the runner; taken
    // any later, the destructor would restore the replacement.
    std::function<void (QLFlexiProgressThread&)> previousRunner = QLCopyFilesLoggerViewer::progressRunner();

    LogViewerFixture()
    {
        qltest::prepareXServer();
        log = QLLuaProcessLogger::getOrCreate (folder.child ("mirror.sqlite"));
        QLCopyFilesLoggerViewer::progressRunner() = [] (QLFlexiProgressThread& job) { job.body (&job); };
    }

    ~LogViewerFixture() override
    {
        QLCopyFilesLoggerViewer::progressRunner() = previousRunner;
    }

    // Even numbers are typed "mirror" and odd ones "convert", so addErrors (3) gives mirror,
    // convert, mirror. One transaction round the loop spares a commit per row, which tells with
    // 2500 rows.
    void addErrors (int count)
    {
        log->getDatabase()->beginTransaction();
        for (int i = 0; i < count; ++i)
            log->logError (i, "Unable to convert s" + juce::String (i) + ".wav", i % 2 == 0 ? "mirror" : "convert");
        log->getDatabase()->endTransaction();
    }

    // The answer must be set before exportText() asks for it. The file read back is the chosen one
    // with its extension changed to txt; if no such file exists, the block comes back empty.
    juce::MemoryBlock exportTo (QLCopyFilesLoggerViewer& viewer, const juce::File& chosen, juce::File& written)
    {
        chooser.setAnswer ({ chosen });
        viewer.exportText();
        written = chosen.withFileExtension ("txt");
        juce::MemoryBlock bytes;
        written.loadFileAsData (bytes);
        return bytes;
    }

    // Little-endian UTF-16, as juce's writeShort puts the low byte first: "e" becomes 0x65 0x00.
    // Each character is cut to one 16-bit unit, so the text must stay below U+10000.
    static juce::MemoryBlock utf16 (const juce::String& text, bool bom)
    {
        juce::MemoryOutputStream out;
        if (bom)
            out.writeByte ((char) 0xff), out.writeByte ((char) 0xfe);
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            out.writeShort ((short) p.getAndAdvance());
        return out.getMemoryBlock();
    }
};

TEST_F (LogViewerFixture, ListsEachLoggedErrorWithItsType)
{
    log->logError (3, "Unable to convert boom.wav", "mirror");
    log->logError (7, "no file path", "mirror");

    QLCopyFilesLoggerViewer viewer (log);
    EXPECT_EQ (viewer.getNumRows(), 2);
    EXPECT_EQ (viewer.getRowText (0), "Unable to convert boom.wav (mirror)");
    EXPECT_EQ (viewer.getRowText (1), "no file path (mirror)");
    EXPECT_TRUE (viewer.getRowText (2).isEmpty());

    auto& header = viewer.getTable().getHeader();
    ASSERT_EQ (header.getNumColumns (true), 2);
    EXPECT_EQ (header.getColumnName (1), "error");
    EXPECT_EQ (header.getColumnWidth (1), 200);
    EXPECT_EQ (header.getColumnName (2), "type");
    EXPECT_EQ (header.getColumnWidth (2), 600);
    EXPECT_EQ (viewer.getExportButton().getTooltip(), "Exports the selected items as a report");
}

TEST_F (LogViewerFixture, ReportIsUtf16WithOneMarkAndBareLineFeeds)
{
    addErrors (3);
    QLCopyFilesLoggerViewer viewer (log);
    viewer.setSize (600, 600);

    // Nothing selected: every row, and a chosen ".csv" becomes ".txt".
    juce::File written;
    auto bytes = exportTo (viewer, folder.child ("x.csv"), written);
    EXPECT_EQ (written.getFileName(), "x.txt");
    EXPECT_FALSE (folder.child ("x.csv").exists());
    // The expected rows carry no mark, so a second mark in front of them in the report would break
    // the comparison.
    juce::MemoryBlock all = utf16 ("error\ttype\n", true);
    const auto rows = utf16 ("Unable to convert s0.wav\tmirror\nUnable to convert s1.wav\tconvert\nUnable to convert s2.wav\tmirror\n", false);
    all.append (rows.getData(), rows.getSize());
    EXPECT_EQ (bytes, all);
    ASSERT_GE (bytes.getSize(), 2u);
    EXPECT_EQ ((juce::uint8) bytes[0], 0xff);
    EXPECT_EQ ((juce::uint8) bytes[1], 0xfe);
    EXPECT_FALSE (bytes.toString().containsChar ('\r'));

    // One row selected: the header and that row; the earlier report is replaced.
    viewer.getTable().selectRow (1);
    // The expected report is 90 bytes: 2 for the mark, 22 for the header line's 11 characters and
    // 66 for the row's 33. Anything left over from the longer first report would show as extra
    // bytes.
    bytes = exportTo (viewer, folder.child ("x.txt"), written);
    juce::MemoryBlock one = utf16 ("error\ttype\n", true);
    const auto row = utf16 ("Unable to convert s1.wav\tconvert\n", false);
    one.append (row.getData(), row.getSize());
    EXPECT_EQ (bytes, one);
}

TEST_F (LogViewerFixture, NothingIsWrittenWithoutRowsOrAWritableFile)
{
    QLCopyFilesLoggerViewer empty (log);
    // An answer is ready, so the count of 0 below shows that the export stopped before the
    // chooser.
    chooser.setAnswer ({ folder.child ("empty.txt") });
    empty.exportText();
    EXPECT_EQ (chooser.count(), 0);   // not even asked
    EXPECT_FALSE (folder.child ("empty.txt").exists());

    addErrors (2);
    QLCopyFilesLoggerViewer viewer (log);
    // A plain file stands where the report's parent folder would be, so the report cannot be
    // created there.
    const auto blocked = folder.child ("file");
    ASSERT_TRUE (blocked.replaceWithText ("in the way"));
    chooser.setAnswer ({ blocked.getChildFile ("report.txt") });
    viewer.exportText();
    EXPECT_EQ (chooser.count(), 1);
    EXPECT_EQ (blocked.loadFileAsString(), "in the way");

    chooser.setAnswer ({});   // cancelled
    viewer.exportText();
    // Covers the empty, blocked and cancelled exports together; "file" has no extension and does
    // not match.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles, "*.txt"), 0);
}

TEST_F (LogViewerFixture, ALargeLogScrollsWithABoundedCache)
{
    addErrors (2500);
    QLCopyFilesLoggerViewer viewer (log);
    viewer.setSize (600, 600);
    auto& model = viewer.getModel();
    EXPECT_EQ (model.getNumRows(), 2500);

    int fetched = 0;
    // The wrapper must call this copy, since model.rowFunction is the wrapper itself from the next
    // line on.
    auto fetch = model.rowFunction;
    model.rowFunction = [&fetched, fetch] (int row) { ++fetched; return fetch (row); };

    for (int row = 0; row < 2500; row += 25)
    {
        viewer.getTable().scrollToEnsureRowIsOnscreen (row);
        ASSERT_EQ (viewer.getRowText (row), "Unable to convert s" + juce::String (row) + ".wav ("
                                                + (row % 2 == 0 ? "mirror" : "convert") + ")") << row;
    }
    for (int row = 0; row < 2500; ++row)
        model.getRow (row);
    EXPECT_EQ (model.getNumCachedRows(), QLCopyFilesLoggerModel::maximumCachedRows);
    EXPECT_EQ (model.getRow (2499)->getString ("error"), "Unable to convert s2499.wav");

    // A cached row is not fetched again; one dropped from the cache is.
    const int before = fetched;
    model.getRow (2400);
    EXPECT_EQ (fetched, before);
    model.getRow (0);
    EXPECT_EQ (fetched, before + 1);
}
}
