/*
 * Checks the script types that touch the disk or the desktop: files, directory walks, readers,
 * writers, logs and choosers. The fixture gives a test its own folder, known to scripts as the
 * global root, and C++ checks on disk what the scripts did there. Write failures are injected for
 * the length of a block, and recording objects take the place of the launcher and the chooser
 * dialog.
 */
#include "StdlibTestState.h"
#include "QLFaultInjection.h"

#include "platform/choosers/QLChooserPresenter.h"
#include "platform/launcher/QLLauncher.h"

#include <cerrno>

namespace
{
struct FileTypesFixture : public ::testing::Test
{
    // Members are destroyed in reverse order, so the Lua state and the file objects in it go
    // before the folder does.
    qltest::TempFolder temp;
    StdlibTestState lua;

    FileTypesFixture()
    {
        lua.run (("root = [[" + temp.get().getFullPathName().toStdString() + "]]").c_str());
    }

    juce::File at (const char* relative) const  { return temp.get().getChildFile (relative); }

    // Creates missing parent folders and writes the UTF-8 bytes unchanged, so a test's line
    // endings reach the disk as given.
    static void make (const juce::File& f, const juce::String& text = "x")
    {
        f.getParentDirectory().createDirectory();
        f.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
};

TEST_F (FileTypesFixture, FilePathsAreCheckedAndFailuresAreFalseOrNil)
{
    make (at ("DOOR.WAV"));
    make (at ("sub/.hidden"));
    make (at ("sub/deep/b.txt"), "line one\r\nline two\n");
    // The rows run in order on one folder and some rely on earlier ones: the copy into sub comes
    // before the check for it, and root is counted as 2 directories (sub and sub/deep) before
    // made/here is created. createLink replaces an existing link but refuses to replace a real
    // file. The exists() row for door.wav expects a file system that respects case.
    const std::pair<const char*, const char*> cases[] = {
        { "qlfile(12):getFileName()",                                "12" },
        { "qlfile({})",                                              "raised: pass a string to the filepath" },
        { "qlfile()",                                                "raised: pass a string to the filepath" },
        { "qlfile(root .. '/door.wav'):existsCI()",                  "true" },
        { "qlfile(root .. '/door.wav'):exists()",                    "false" },
        { "qlfile(root .. '/sub'):existsCI()",                       "false" },
        { "qlfile(root .. '/x.wav'):withFileExtension('aif'):sub(-5)", "x.aif" },
        { "select('#', qlfile(root .. '/sub/deep'):getDirectories())", "0" },
        { "#qlfile(root):getDirectories()",                          "2" },
        { "qlfile(root .. '/missing'):loadFileAsData()",             "raised: failed to read data" },
        { "qlfile(root .. '/sub/deep/b.txt'):loadFile()",            "line one\r\nline two\n" },
        { "qlfile(root .. '/missing'):deleteFile()",                 "false" },
        { "qlfile(root .. '/DOOR.WAV'):copyFileTo()",                "raised: invalid parameters" },
        { "qlfile(root .. '/DOOR.WAV'):copyFileTo(root .. '/sub')",  "true" },
        { "qlfile(root .. '/sub/DOOR.WAV'):existsAsFile()",          "true" },
        { "qlfile(root .. '/missing'):audioCRC()",                   "nil" },
        { "qlfile(root):createDirectory('made/here')",               "true" },
        { "qlfile(root .. '/DOOR.WAV'):createLink(root .. '/sub/deep/b.txt')", "false" },
        { "qlfile(root .. '/DOOR.WAV'):createLink(root .. '/link.wav')", "true" },
        { "qlfile(root .. '/sub'):createLink(root .. '/link.wav')",  "true" },
        { "qlfile(root .. '/link.wav'):isDirectory()",               "true" },
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ (lua.value (expression), expected) << expression;
}

TEST_F (FileTypesFixture, RevealGoesThroughTheLauncherAndSkipsMissingPaths)
{
    make (at ("a.wav"));
    QLRecordingLauncher launcher;
    // Declared after the launcher, so the replacement ends before the launcher it refers to is
    // destroyed.
    QLScopedLauncher scoped (launcher);
    lua.run ("qlfile(root .. '/missing.wav'):reveal() qlfile(root .. '/a.wav'):reveal()");
    ASSERT_EQ (launcher.revealedFiles().size(), 1);
    EXPECT_EQ (launcher.revealedFiles()[0], at ("a.wav"));
}

TEST_F (FileTypesFixture, DirectoryWalkYieldsVisibleFilesOnly)
{
    make (at ("a.wav"));
    make (at (".hidden.wav"));
    make (at ("sub/b.wav"));
    // Cuts the root and the separator off a path: with a root of n characters the relative part
    // starts at n + 2. The names are sorted because a directory walk has no fixed order.
    lua.run ("function walk(it) local r = {} for p in function() return it:getNextFile() end do r[#r + 1] = p:sub(#root + 2) end table.sort(r) return table.concat(r, ',') end");
    EXPECT_EQ (lua.value ("walk(qldiriterator(root))"), "a.wav");
    EXPECT_EQ (lua.value ("walk(qldiriterator(root, { recursive = true }))"), "a.wav,sub/b.wav");
    // Starting from a file is accepted and yields nothing, while a path that does not exist
    // raises.
    EXPECT_EQ (lua.value ("walk(qldiriterator(root .. '/a.wav'))"), "");
    EXPECT_EQ (lua.value ("qldiriterator(root, 1)"), "raised: invalid parameters, pass a table into the constructor");
    EXPECT_EQ (lua.value ("qldiriterator({})"), "raised: pass a string to the directory");
    EXPECT_EQ (lua.value ("qldiriterator(root .. '/none')"), "raised: Starting Directory does not exist");
    EXPECT_EQ (lua.value ("qldiriterator(root .. '/sub/'):getStartingFolderPath():sub(-4)"), "sub/");
}

TEST_F (FileTypesFixture, ReadersAndWritersKeepBytesAndRefuseWithoutAStream)
{
    // The mixed line endings show that readline drops both kinds, and that readAll returns just
    // what is left after the lines already read.
    make (at ("in.txt"), "one\r\ntwo\nlast");
    lua.run ("r = qlfilereader(root .. '/in.txt')");
    EXPECT_EQ (lua.value ("r:readline() .. '|' .. r:readline()"), "one|two");
    EXPECT_EQ (lua.value ("r:readAll()"), "last");
    EXPECT_EQ (lua.value ("r:readline()"), "nil");
    // Opening a missing file does not raise; the first read does.
    EXPECT_EQ (lua.value ("qlfilereader(root .. '/missing'):readline()"), "raised: invalid inputstream");

    make (at ("out.bin"), "old contents");
    lua.run ("w = qlfilewriter(root .. '/out.bin') w:writeBOM() w:writeText('h\\195\\169', true) w:writeText('') w:write('\\0!') w:close()");
    juce::MemoryBlock written;
    at ("out.bin").loadFileAsData (written);
    // The old contents are gone. The bytes are fffe for the mark, 6800 and e900 for the two UTF-16
    // characters, nothing for the empty text, then 00 and 21 as written raw.
    EXPECT_EQ (juce::String::toHexString (written.getData(), (int) written.getSize(), 0), "fffe6800e9000021");
    EXPECT_EQ (lua.value ("w:write('x')"), "raised: stream not open");
    EXPECT_EQ (lua.value ("w:flush()"), "raised: stream not open");
    EXPECT_EQ (lua.value ("qlfilewriter()"), "raised: invalid parameters");
}

// A full disk: the writer's last buffered write, made at close, used to fail unseen and the
// script took the cut-off file for a whole one; close and flush now tell it as Lua's files do.
// Copies and moves that fail leave both files be.
TEST_F (FileTypesFixture, WritesCopiesAndMovesThatMeetAFullDiskFailInTheScript)
{
    make (at ("take.wav"), "the take");
    make (at ("out/take.wav"), "the old take");
    qltest::LogCapture log;
    {
        // Writes below the test folder fail with ENOSPC until this block ends.
        const qlfault::Armed full ({ qlfault::Call::write, ENOSPC, temp.get().getFullPathName().toStdString(), 0, -1 });
        // The short text fits in the writer's buffer, so the failure cannot show before close.
        lua.run ("w = qlfilewriter(root .. '/list.txt') w:writeText('one line')");
        const auto told = "nil: writing " + at ("list.txt").getFullPathName().toStdString() + " failed: No space left on device";
        lua.run ("function outcome (ok, why) return tostring (ok) .. (why and ': ' .. why or '') end");
        EXPECT_EQ (lua.value ("outcome (w:close())"), told);
        // Closing again repeats the stored failure rather than reporting success.
        EXPECT_EQ (lua.value ("outcome (w:close())"), told);
        EXPECT_EQ (lua.value ("w:write('more')"), "raised: stream not open");
        // 100000 bytes are more than the buffer holds, so the disk is reached during write; the
        // next write then returns false and flush gives the reason.
        lua.run ("w = qlfilewriter(root .. '/list.txt') w:write(string.rep('x', 100000))");
        EXPECT_EQ (lua.value ("w:write('more')"), "false");
        EXPECT_EQ (lua.value ("outcome (w:flush())"), told);
        // A writer dropped without close has no caller left to tell, so collecting it puts the
        // failure in the log.
        lua.run ("w = qlfilewriter(root .. '/other.txt') w:write('x') w = nil collectgarbage()");
        EXPECT_TRUE (log.contains ("A script's file was left unfinished: writing " + at ("other.txt").getFullPathName()));

        EXPECT_EQ (lua.value ("qlfile(root .. '/take.wav'):copyFileTo(root .. '/out')"), "false");
        EXPECT_EQ (lua.value ("qlfile(root .. '/take.wav'):copyFileTo(root .. '/new.wav')"), "false");
    }
    // The failed copy left the earlier file whole, and the one to a new name left no partial file
    // behind.
    EXPECT_EQ (at ("out/take.wav").loadFileAsString(), "the old take");
    EXPECT_FALSE (at ("new.wav").exists());
    EXPECT_TRUE (log.contains ("Unable to copy " + at ("take.wav").getFullPathName() + " to " + at ("new.wav").getFullPathName()));

    // With room again the same calls succeed and say so.
    EXPECT_EQ (lua.value ("qlfile(root .. '/take.wav'):copyFileTo(root .. '/out')"), "true");
    EXPECT_EQ (at ("out/take.wav").loadFileAsString(), "the take");
    // Opening the same path again replaces what the failed writes left there.
    lua.run ("w = qlfilewriter(root .. '/list.txt') w:writeText('one line')");
    EXPECT_EQ (lua.value ("outcome (w:flush())"), "true");
    EXPECT_EQ (lua.value ("outcome (w:close())"), "true");
    EXPECT_EQ (at ("list.txt").loadFileAsString(), "one line");
    EXPECT_EQ (lua.value ("qlfile(root .. '/take.wav'):moveFileTo(root .. '/moved.wav')"), "true");
    EXPECT_EQ (at ("moved.wav").loadFileAsString(), "the take");
    EXPECT_FALSE (at ("take.wav").exists());
}

TEST_F (FileTypesFixture, LoggerWritesStringsAndNumbersAndCutsALongLog)
{
    make (at ("long.log"), juce::String::repeatedString ("0123456789abcde\n", 10000));
    // The table argument is skipped. Dropping and collecting the logger closes its file before the
    // test reads it.
    lua.run ("log = qllogger(root .. '/long.log') log:print('a', 1, {}, 'b') log = nil collectgarbage()");
    const auto text = at ("long.log").loadFileAsString();
    // The log started at 16 characters times 10000, or 160000, so a shorter text proves it was cut
    // even with the new lines added.
    EXPECT_LT (text.length(), 160000);
    // Skips the old entries: what follows the separator belongs to this logger.
    const auto after = text.fromFirstOccurrenceOf ("=================", false, false);
    juce::StringArray lines;
    lines.addLines (after);
    lines.removeEmptyStrings();
    lines.remove (0);   // the logger's own start line
    EXPECT_EQ (lines.joinIntoString ("|"), "a|1|b");
    EXPECT_EQ (lua.value ("qllogger(1, 2)"), "raised: pass a string to where to save the log");

    // A log that cannot be cut on a full disk stays whole (the framework's cut wrote the shorter
    // log unchecked and put it over the old one).
    const auto longLog = juce::String::repeatedString ("0123456789abcde\n", 10000);
    make (at ("full.log"), longLog);
    {
        const qlfault::Armed full ({ qlfault::Call::write, ENOSPC, temp.get().getFullPathName().toStdString(), 0, -1 });
        lua.run ("log = qllogger(root .. '/full.log') log = nil collectgarbage()");
    }
    // Comparing the start alone leaves room for lines that the logger may add after the old log.
    EXPECT_TRUE (at ("full.log").loadFileAsString().startsWith (longLog));
}

TEST_F (FileTypesFixture, ChooserAsksThePresenterAndKeepsItsResults)
{
    QLRecordingChooserPresenter presenter;
    QLScopedChooserPresenter scoped (presenter);
    // The answer stays set, so the three calls below all receive it.
    presenter.setAnswer ({ at ("one.wav"), at ("two.wav") });

    lua.run ("c = qlfilechooser('Pick', root, '*.wav;*.aif')");
    EXPECT_EQ (lua.value ("c:openMultiple()"), "true");
    EXPECT_EQ (lua.value ("#c:getResults()"), "2");
    EXPECT_EQ (lua.value ("c:getResult():sub(-7)"), "one.wav");
    // The argument true asks for folders, as the second recorded request shows.
    EXPECT_EQ (lua.value ("c:open(true)"), "true");
    EXPECT_EQ (lua.value ("c:save()"), "true");

    const auto requests = presenter.requests();
    ASSERT_EQ (requests.size(), 3u);
    EXPECT_EQ (requests[0].title, "Pick");
    EXPECT_EQ (requests[0].patterns, "*.wav;*.aif");
    EXPECT_TRUE (requests[0].multiple);
    EXPECT_EQ (requests[1].mode, QLChooserRequest::Mode::openFolders);
    EXPECT_EQ (requests[2].mode, QLChooserRequest::Mode::save);

    // An empty answer acts like a cancelled dialog: open returns false and the earlier results are
    // cleared, so getResult gives empty text.
    presenter.setAnswer ({});
    EXPECT_EQ (lua.value ("c:open()"), "false");
    EXPECT_EQ (lua.value ("c:getResult()"), "");
    EXPECT_EQ (lua.value ("qlfilechooser():open()"), "raised: invalid filechooser");
}
}
