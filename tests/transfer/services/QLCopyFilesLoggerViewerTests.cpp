/*
 * Logs two errors to a logger created for a file in a temporary folder and checks that the viewer
 * shows them as rows in logging order, with an empty text past the last row.
 */
#include "QLTestSupport.h"

#include "scripting/stores/QLLuaProcessLogger.h"
#include "transfer/services/QLCopyFilesLoggerViewer.h"

namespace
{
TEST (QLCopyFilesLoggerViewer, ListsEachLoggedErrorWithItsType)
{
    qltest::TempFolder folder;
    auto log = QLLuaProcessLogger::getOrCreate (folder.child ("mirror.sqlite"));
    log->logError (3, "Unable to convert boom.wav", "mirror");
    log->logError (7, "no file path", "mirror");

    QLCopyFilesLoggerViewer viewer (log);
    EXPECT_EQ (viewer.getNumRows(), 2);
    EXPECT_EQ (viewer.getRowText (0), "Unable to convert boom.wav (mirror)");
    EXPECT_EQ (viewer.getRowText (1), "no file path (mirror)");
    EXPECT_TRUE (viewer.getRowText (2).isEmpty());
}
}
