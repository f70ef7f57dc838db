/*
 * Tests merging a tab-separated text back into records the library already holds. A test imports
 * real wav files, looks up the RecIDs they were given, writes a text that names those ids and runs
 * the remerge dialog on it. Results are read back from the database and from the disk, because a
 * changed Filename also renames the files.
 */
#include "../ScanningTestSupport.h"

#include "scanning/dialogs/QLFileScannerDialog.h"
#include "scanning/text/QLRemergeTextDialog.h"

namespace
{
struct RemergeTest : public qlscantest::ImportFixture
{
    int importFolder (const juce::File& folder)
    {
        QLFileScannerDialog dialog (controller.get(), { folder.getFullPathName() }, false);
        dialog.runScan();
        // This is the total of the library, so it equals the number just imported only when the
        // library was empty before.
        return controller->getTotalRecordCount();
    }

    int recIDOf (const juce::String& filename)
    {
        return rows ("SELECT RecID FROM Vorlanmetadata WHERE Filename = '" + filename + "'")[0].getIntValue();
    }

    bool remerge (const juce::String& text)
    {
        auto file = files.child ("remerge.txt");
        file.replaceWithText (text, false, false, "\n");
        QLRemergeTextDialog dialog (controller.get(), file, false);
        return dialog.runScan();
    }

    juce::String field (int recID, const juce::String& name)
    {
        return rows ("SELECT " + name + " FROM Vorlanmetadata WHERE RecID = " + juce::String (recID))[0];
    }

    qlscantest::LogViewerCloser closer;
};

TEST_F (RemergeTest, AnExportWithoutRecIDsIsRefused)
{
    // runScan returns true even for a refused text; only the alert tells the refusal.
    EXPECT_TRUE (remerge ("Filename\tDescription\nx.wav\tnew\n"));
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "No RecID Column");
    EXPECT_EQ (alerts.alerts()[0].text, "You must be using a text export that has a previously used text dump.");
}

TEST_F (RemergeTest, RowsUpdateTheirRecordsByRecIDAndSkipIdsThatAreNoPositiveNumber)
{
    auto folder = files.child ("Merge");
    for (auto* name : { "a.wav", "b.wav", "c.wav" })
        qlscantest::writeWav (folder.getChildFile (name), 1000);
    ASSERT_EQ (importFolder (folder), 3);
    const int a = recIDOf ("a.wav"), b = recIDOf ("b.wav"), c = recIDOf ("c.wav");

    // The quoted id is accepted, while 0, the negative id and the one with a leading x are
    // skipped. The good row for c comes last, so its text also shows that skipped rows do not stop
    // the run. The bar in Lyrics turns into a line break.
    const juce::String text = "RecID\tFilename\tDescription\tLyrics\n"
                              "\"" + juce::String (a) + "\"\ta.wav\tquoted id\tla|la\n"
                              "0\tb.wav\tzero\t\n"
                              "-" + juce::String (b) + "\tb.wav\tnegative\t\n"
                              "x" + juce::String (c) + "\tc.wav\tnot a number\t\n"
                              + juce::String (c) + "\tc.wav\tplain id\t\n";
    EXPECT_TRUE (remerge (text));

    EXPECT_EQ (field (a, "Description"), "quoted id");
    EXPECT_EQ (field (a, "Lyrics"), "la\nla");
    EXPECT_EQ (field (a, "Filename"), "a.wav");
    EXPECT_EQ (field (b, "Description"), "");
    EXPECT_EQ (field (c, "Description"), "plain id");
    EXPECT_TRUE (folder.getChildFile ("a.wav").existsAsFile());
}

TEST_F (RemergeTest, ANewFilenameRenamesTheWholeSplitSetAndRefusedNamesKeepTheOldOne)
{
    auto folder = files.child ("Split");
    qlscantest::writeWav (folder.getChildFile ("pad.L.wav"), 1000);
    qlscantest::writeWav (folder.getChildFile ("pad.R.wav"), 1000);
    qlscantest::writeWav (folder.getChildFile ("keep.wav"), 1000);
    // Three files but two records: pad.L.wav and pad.R.wav share one, filed under the left
    // channel's name.
    ASSERT_EQ (importFolder (folder), 2);
    const int pad = recIDOf ("pad.L.wav"), keep = recIDOf ("keep.wav");

    qltest::LogCapture log;
    // "drum" has neither channel nor extension, so each file of the set keeps its own ending:
    // pad.R.wav becomes drum.R.wav. The name ".." is refused, but that costs the row only its
    // renaming; its Description is still written.
    EXPECT_TRUE (remerge ("RecID\tFilename\tDescription\n" + juce::String (pad) + "\tdrum\trenamed\n"
                          + juce::String (keep) + "\t..\tstill written\n"));

    EXPECT_FALSE (folder.getChildFile ("pad.L.wav").exists());
    EXPECT_FALSE (folder.getChildFile ("pad.R.wav").exists());
    EXPECT_TRUE (folder.getChildFile ("drum.L.wav").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("drum.R.wav").existsAsFile());
    EXPECT_EQ (field (pad, "Filename"), "drum.L.wav");
    EXPECT_EQ (field (pad, "FilePath"), folder.getChildFile ("drum.L.wav").getFullPathName());
    EXPECT_EQ (field (pad, "Description"), "renamed");

    EXPECT_TRUE (folder.getChildFile ("keep.wav").existsAsFile());
    EXPECT_EQ (field (keep, "Filename"), "keep.wav");
    EXPECT_EQ (field (keep, "Description"), "still written");
    EXPECT_TRUE (log.contains ("Renaming error:"));
}

TEST (RemergeNamesTest, OnlyPlainFileNamesAreAcceptedForRenames)
{
    struct Case { const char* name; bool ok; };
    // Control characters are refused: line break (10), tab (9) and delete (127). A space, as in
    // "Gate 2.wav", is allowed.
    const Case cases[] = { { "drum", true }, { "Gate 2.wav", true }, { "", false }, { ".", false }, { "..", false },
                           { "bad\nname", false }, { "tab\there", false }, { "del\x7f", false } };
    for (auto& c : cases)
        EXPECT_EQ (QLRemergeTextDialog::isAcceptableNewName (c.name), c.ok) << c.name;
}
}
