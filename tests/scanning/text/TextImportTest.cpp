/*
 * Tests importing text exports: rows become records once their sound files are found, and problems
 * go to alerts or to the import log. The fixture writes a text file, runs the import dialog on it
 * without user input, and compares the database, the log, the alerts and the number of times the
 * log viewer was shown. Rows that carry only a Filename go through a pre-scan, which indexes a
 * chosen folder when the dialog is made. The folder chooser and the switch for showing windows are
 * static, so tests that change them must put them back.
 */
#include "../ScanningTestSupport.h"

#include "foundation/compression/QLGZIPHelpers.h"
#include "foundation/crypto/JUCEBlowFish.h"
#include "foundation/formats/QLMdenText.h"
#include "scanning/text/QLImportTextDialog.h"
#include "scanning/text/QLPreScanner.h"

#include <boost/make_shared.hpp>

namespace
{
/** A library whose ShortNote field reports a length limit, as the MySQL controller's do. */
class LimitedController : public qlscantest::CountingController
{
public:
    juce::ValueTree getFieldDescriptions() override
    {
        auto tree = QLSQLiteController::getFieldDescriptions();
        // A ValueTree is a handle to shared data, so setting the property on this child also
        // changes the tree that is returned.
        auto field = tree.getChildWithName ("metadata").getChildWithProperty ("name", "ShortNote");
        field.setProperty ("maxlength", 10, nullptr);
        return tree;
    }
};

struct TextImportTest : public qlscantest::ImportFixture
{
    TextImportTest()
    {
        // Replaces the controller before any database is open in this fixture's tests, so each one
        // starts with an empty library whose fields include the limited ShortNote.
        controller = std::make_unique<LimitedController>();
        EXPECT_TRUE (controller->createDatabase ("Texts", "", false).wasOk());
    }

    // The chooser is static and the tests' lambdas capture the fixture, so it must not stay set
    // once the fixture is gone.
    ~TextImportTest() override  { QLImportTextDialog::setFolderChooser ({}); }

    juce::File writeText (const juce::String& name, const juce::String& text)
    {
        auto file = files.child (name);
        file.replaceWithText (text, false, false, "\n");
        return file;
    }

    bool import (const juce::File& textFile)
    {
        QLImportTextDialog dialog (controller.get(), textFile, false);
        // The result is true for refused texts as well, so tests read the alerts, the log and the
        // records to learn what happened.
        return dialog.runScan();
    }

    juce::StringArray alertTitles()
    {
        juce::StringArray titles;
        for (auto& a : alerts.alerts())
            titles.add (a.title);
        return titles;
    }

    qlscantest::LogViewerCloser closer;
};

TEST_F (TextImportTest, AHeaderLineAloneImportsAndLogsNothing)
{
    EXPECT_TRUE (import (writeText ("empty.csv", "FilePath,Description\n")));
    EXPECT_EQ (filenames().size(), 0);
    EXPECT_FALSE (importLog().contains ("Scan Failure"));
    EXPECT_EQ (closer.timesShown, 0);
    EXPECT_EQ (alerts.count(), 0);
}

TEST_F (TextImportTest, RowValuesOverrideTheFileWithQuotesAndDividersResolved)
{
    auto wav = qlscantest::writeWav (files.child ("Sounds/boom.wav"), 1000);
    // Doubled quotes inside a quoted value stand for one quote, and the bar in Lyrics becomes a
    // line break. Not every column is taken as given: RecID 77 and TotalFrames 5 give way to the
    // real 1 and 1000, and Source CD12/7 is split into Volume CD12 and Track 7, which replace VOL9
    // and 99.
    const auto text = "FilePath,Description,Lyrics,RecID,Volume,Track,Source,FileSize,TotalFrames\n\""
                      + wav.getFullPathName() + "\",\"Big \"\"boom\"\" here\",one|two,77,VOL9,99,CD12/7,5,5\n";
    EXPECT_TRUE (import (writeText ("values.csv", text)));

    const auto values = rows ("SELECT Description, Lyrics, RecID, Volume, Track, Source, TotalFrames FROM Vorlanmetadata");
    ASSERT_EQ (values.size(), 1);
    EXPECT_EQ (values[0], "Big \"boom\" here|one\ntwo|1|CD12|7|CD12/7|1000");
}

TEST_F (TextImportTest, Utf16WithAByteOrderMarkAndEncipheredExportsImport)
{
    auto wav = qlscantest::writeWav (files.child ("A/door.wav"), 1000);
    auto wind = qlscantest::writeWav (files.child ("A/wind.wav"), 1000);

    const auto utf16Text = "FilePath\tDescription\n" + wav.getFullPathName() + "\tDoor " + juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9") + "\n";
    juce::MemoryOutputStream utf16;
    // FF FE is the byte order mark of little-endian UTF-16, and writeShort also writes the low
    // byte first, so the accented e (U+00E9) becomes E9 00. One unit per character is enough here,
    // as the text needs no surrogate pairs.
    utf16.writeByte ((char) 0xff); utf16.writeByte ((char) 0xfe);
    for (auto p = utf16Text.getCharPointer(); ! p.isEmpty();)
        utf16.writeShort ((short) p.getAndAdvance());
    auto txt = files.child ("wide.txt");
    txt.replaceWithData (utf16.getData(), utf16.getDataSize());
    EXPECT_TRUE (import (txt));

    const juce::String exportText = "FilePath\tDescription\n" + wind.getFullPathName() + "\tWind gust\n";
    // An mden file is built in layers: the text is compressed, stored in a dictionary, written as
    // XML, and the XML is enciphered. Reading has to undo them in reverse order. text_size is the
    // length in bytes before compression, not the size of the stored data.
    auto compressed = zlibCompressBytes (exportText.toRawUTF8(), exportText.getNumBytesAsUTF8());
    QLCFDictionary record;
    record.setData (*compressed, "text");
    record.setInt ((int) exportText.getNumBytesAsUTF8(), "text_size");
    const auto xml = record.toXmlString ("mden", true);
    const auto mden = JUCEBlowFish::encryptBytes (xml.toRawUTF8(), xml.getNumBytesAsUTF8(), mdenKeySetting());
    // The capitals are deliberate: together with broken.mden below, this shows that the extension
    // is recognised in either case.
    auto mdenFile = files.child ("export.MDEN");
    mdenFile.replaceWithData (mden.getData(), mden.getSize());
    EXPECT_TRUE (import (mdenFile));

    auto descriptions = rows ("SELECT Description FROM Vorlanmetadata ORDER BY RecID");
    EXPECT_EQ (descriptions.joinIntoString ("|"), juce::String::fromUTF8 ("Door \xc3\xa9t\xc3\xa9|Wind gust"));

    auto broken = files.child ("broken.mden");
    broken.replaceWithText ("not enciphered");
    EXPECT_TRUE (import (broken));
    // A count of 1 also proves that the two imports before raised no alert.
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Decryption Error");
    EXPECT_EQ (alerts.alerts()[0].text, "Unable to decrypt the text file.");
}

TEST_F (TextImportTest, ExportsThatCannotBeImportedSayWhy)
{
    EXPECT_TRUE (import (writeText ("nothing.txt", "")));
    EXPECT_EQ (alertTitles().joinIntoString (","), "No Headers");
    EXPECT_EQ (alerts.alerts()[0].text, "The first line of your text export must contain the column headers.");

    alerts.clear();
    EXPECT_TRUE (import (writeText ("noname.txt", "Description\tLibrary\nLoud\tFX\n")));
    EXPECT_EQ (alertTitles().joinIntoString (","), "No Filename field");
    EXPECT_TRUE (importLog().contains ("Scan Failure(Unable to locate soundfile) Line:2"));
    EXPECT_EQ (closer.timesShown, 1);

    alerts.clear();
    auto wav = qlscantest::writeWav (files.child ("u/one.wav"), 1000);
    // Answer 1 to the question ends the import with nothing added; answer 0, set further down,
    // lets it go on without the unknown column.
    alerts.setAnswer (1);
    EXPECT_TRUE (import (writeText ("unmatched.txt", "FilePath\tColour\tdescription\n" + wav.getFullPathName() + "\tred\tx\n")));
    ASSERT_EQ (alertTitles().joinIntoString (","), "Unmatched Fields");
    // "description" is listed because field names must match in case as well; the database has
    // Description.
    EXPECT_EQ (alerts.alerts()[0].text,
               "Warning...The following field headers aren't in the database:\nColour,description\nIf you expected to use these fields, "
               "please make sure your column headings match the database field names(they are case sensitive).\n\nWould you like to continue?");
    EXPECT_EQ (filenames().size(), 0);

    alerts.setAnswer (0);
    EXPECT_TRUE (import (writeText ("unmatched.txt", "FilePath\tColour\n" + wav.getFullPathName() + "\tred\n")));
    EXPECT_EQ (filenames().joinIntoString (","), "one.wav");
}

TEST_F (TextImportTest, MissingFilesAndTooLongValuesGoToTheImportLog)
{
    auto wav = qlscantest::writeWav (files.child ("t/ok.wav"), 1000);
    auto other = qlscantest::writeWav (files.child ("t/ok2.wav"), 1000);
    const auto missing = files.child ("t/gone.wav").getFullPathName();
    QLImportTextDialog dialog (controller.get(),
                               writeText ("rows.txt", "FilePath\tShortNote\n" + wav.getFullPathName() + "\t123456789012345\n"
                                                      + missing + "\tshort\n" + other.getFullPathName() + "\t123456789012\n"),
                               false);
    EXPECT_TRUE (dialog.runScan());
    // Two values over the limit of 10 characters and one missing file make 3.
    EXPECT_EQ (dialog.getErrorCount(), 3);

    const auto log = importLog();
    EXPECT_TRUE (log.contains ("Error:Truncation Problem. The value in ShortNote is too long. Line:1 TextLength:15"));
    EXPECT_TRUE (log.contains ("Error:Truncation Problem. The value in ShortNote is too long. Line:3 TextLength:12"));
    EXPECT_TRUE (log.contains ("Scan Failure(Unable to locate soundfile)" + missing + " Line:3\n" + missing + "\n"
                               + juce::String::repeatedString ("-", 40)));
    // The suggested length is that of the longest value seen: 15 from the first row, not the 12
    // that came later.
    EXPECT_TRUE (log.contains ("Fields Truncated\nField:ShortNote New Max Length:15\n"));
    // The value is imported in full.
    EXPECT_EQ (rows ("SELECT ShortNote FROM Vorlanmetadata ORDER BY ShortNote").joinIntoString (","), "123456789012,123456789012345");
}

TEST_F (TextImportTest, FilenameOnlyRowsAreFoundThroughThePreScan)
{
    auto first = qlscantest::writeWav (files.child ("Relink/A/Boom.wav"), 1000);
    qlscantest::writeWav (files.child ("Relink/B/boom.WAV"), 1000);
    qlscantest::writeWav (files.child ("Relink/A/Crash.wav"), 1000);
    qlscantest::writeImage (files.child ("Relink/A/cover.JPG"), 40, 40, juce::Colours::red, false);
    qlscantest::writeImage (files.child ("Relink/A/back.PNG"), 40, 40, juce::Colours::blue, true);
    qlscantest::writeWav (files.child ("Relink/A/old.AAF"), 1000);

    // Must be set before the dialog is made, because the constructor already asks for the folder
    // and fills the index.
    QLImportTextDialog::setFolderChooser ([this] (const juce::String& title)
    {
        EXPECT_EQ (title, "Select the starting point to relink your files.");
        return files.child ("Relink");
    });
    QLImportTextDialog dialog (controller.get(), writeText ("names.txt", "Filename\tDescription\nboom.wav\tfirst\nCrash.wav\tsecond\n"), false);
    auto* prescan = dialog.getPreScanner();
    ASSERT_NE (prescan, nullptr);

    auto count = [prescan] (const juce::String& sql)
    {
        auto statement = prescan->getIndex()->prepare (sql);
        return sqliteRowGetInt (statement->executeAndFetchRow(), 0);
    };
    EXPECT_EQ (count ("SELECT count(*) FROM tracks"), 2);          // Boom.wav/boom.WAV share a row; .AAF is left out
    // cover.JPG and back.PNG both count, so image extensions are matched regardless of case.
    EXPECT_EQ (count ("SELECT count(*) FROM artwork"), 2);
    EXPECT_NE (prescan->artworkForFolder (files.child ("Relink/A").getFullPathName()), nullptr);
    EXPECT_EQ (prescan->artworkForFolder (files.child ("Relink/B").getFullPathName()), nullptr);
    const auto found = prescan->findFileByName ("BOOM.wav");
    // Either copy is a right answer, since the two names differ only in case and the test does not
    // fix which one the index keeps.
    EXPECT_TRUE (found == first.getFullPathName() || found == files.child ("Relink/B/boom.WAV").getFullPathName());

    // A name found through the index makes its folder the first place to look for the next row:
    // a file added there after the pre-scan is found without the index.
    auto filenameRow = [] (const char* name)
    {
        auto r = boost::make_shared<QLCFDictionary>();
        r->setString (name, "Filename");
        return r;
    };
    EXPECT_EQ (prescan->findFileForRecord (filenameRow ("Crash.wav")), files.child ("Relink/A/Crash.wav").getFullPathName());
    auto late = qlscantest::writeWav (files.child ("Relink/A/late.wav"), 1000);
    EXPECT_EQ (prescan->findFileForRecord (filenameRow ("late.wav")), late.getFullPathName());
    // findFileByName asks the index alone, and late.wav was written after the index was built.
    EXPECT_EQ (prescan->findFileByName ("late.wav"), "");

    EXPECT_TRUE (dialog.runScan());
    auto names = filenames();
    EXPECT_EQ (names.size(), 2);
    EXPECT_TRUE (names.contains ("Crash.wav"));
    // Only Crash.wav is checked for a picture: it exists only in folder A, which has artwork,
    // whereas boom.wav may have been found in B, which has none.
    EXPECT_EQ (rows ("SELECT count(*) FROM Vorlanmetadata WHERE Filename = 'Crash.wav' AND _PictureLink > 0")[0], "1");
}

// Without windows (tools, the fuzz targets) the same import: the pre-scan runs where the dialog
// is made, and a run with failures logs them without a progress window or a log viewer.
TEST_F (TextImportTest, AnImportWithoutWindowsPreScansAndLogsButShowsNoWindow)
{
    qlscantest::writeWav (files.child ("Quiet/A/Boom.wav"), 1000);
    QLImportTextDialog::setFolderChooser ([this] (const juce::String&) { return files.child ("Quiet"); });
    // The switch is static. Restoring it in a destructor also covers an early return from the
    // ASSERT below, which would otherwise leave windows off for later tests.
    struct Unattended
    {
        Unattended()   { QLScannerDialog::setShowsWindows (false); }
        ~Unattended()  { QLScannerDialog::setShowsWindows (true); }
    } unattended;
    int windowsSeen = 0;
    {
        QLImportTextDialog dialog (controller.get(), writeText ("quiet.txt", "Filename\tDescription\nboom.wav\tfound\ngone.wav\tlost\n"), false);
        EXPECT_EQ (dialog.getProgressWindow(), nullptr);
        ASSERT_NE (dialog.getPreScanner(), nullptr);
        EXPECT_NE (dialog.getPreScanner()->findFileByName ("boom.wav"), "");
        EXPECT_TRUE (dialog.runScan());
        // boom.wav is found by the pre-scan; gone.wav is the one failure.
        EXPECT_EQ (dialog.getErrorCount(), 1);
        // Counted while the dialog still exists, and only windows that are showing: one that was
        // made but stays hidden does not matter.
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (juce::TopLevelWindow::getTopLevelWindow (i)->isShowing())
                ++windowsSeen;
    }
    EXPECT_EQ (windowsSeen, 0);
    EXPECT_EQ (closer.timesShown, 0);
    EXPECT_EQ (rows ("SELECT Description FROM Vorlanmetadata").joinIntoString (","), "found");
    EXPECT_TRUE (importLog().contains ("Scan Failure(Unable to locate soundfile)"));
}

TEST (PreScannerPathsTest, RowsNamingFoldersAndFilesBecomeLocalPaths)
{
    qltest::TempFolder support;
    // There is no fixture here, so the test sets the support folder itself; the inner block
    // destroys its files and records before the override is cleared.
    QLApplication::setSupportFolderOverride (support.get());
    {
        auto record = [] (std::initializer_list<std::pair<const char*, const char*>> values)
        {
            auto r = boost::make_shared<QLCFDictionary>();
            // Pairs are given as key and value, but setString takes the value first.
            for (auto& [key, value] : values)
                r->setString (value, key);
            return r;
        };
        // Paths go through the file linker, which answers only files that exist.
        qltest::TempFolder files;
        const auto b = files.child ("a/b.wav"), c = files.child ("a/c.wav");
        b.create();
        c.create();
        const auto folder = b.getParentDirectory().getFullPathName();
        // Quotes around a path are taken off. The quoted string is a temporary that lives until
        // the end of the whole statement, so its raw pointer stays valid during the call.
        EXPECT_EQ (QLPreScanner::fileForRecord (record ({ { "FilePath", ("\"" + b.getFullPathName() + "\"").toRawUTF8() } })), b.getFullPathName());
        // Without a FilePath, Pathname is taken as the folder and joined with Filename.
        EXPECT_EQ (QLPreScanner::fileForRecord (record ({ { "Pathname", folder.toRawUTF8() }, { "Filename", "c.wav" } })), c.getFullPathName());
        EXPECT_EQ (QLPreScanner::fileForRecord (record ({ { "FilePath", "/no/such/folder/b.wav" } })), "");
        EXPECT_EQ (QLPreScanner::fileForRecord (record ({ { "Pathname", "C:\\SFX" }, { "Filename", "c.wav" } })), "");
        // A bare Filename gives nothing here: fileForRecord is static and has no index, unlike
        // findFileForRecord on a pre-scanner.
        EXPECT_EQ (QLPreScanner::fileForRecord (record ({ { "Filename", "c.wav" } })), "");
        EXPECT_EQ (QLPreScanner::localPathFor ("Local:Users:c.wav"), "");
    }
    QLApplication::setSupportFolderOverride ({});
}

TEST_F (TextImportTest, HeaderNamesNeverReachSqlUnlessTheLibrarySpellsThemSo)
{
    // With this preference on, the unknown header raises no Unmatched Fields question, as the
    // alert count of 0 shows.
    app->setBoolPreference ("addFieldsFromText", true);
    auto wav = qlscantest::writeWav (files.child ("q/one.wav"), 1000);
    // The second header starts with a real field name, followed by a backtick that would end a
    // quoted identifier. If it were pasted into a statement, the table would be changed or
    // dropped. The SELECT at the end needs the table to exist and must find "kept" from the
    // properly spelled column, not "x".
    EXPECT_TRUE (import (writeText ("evil.txt", "FilePath\tDescription`=1; DROP TABLE Vorlanmetadata; --\tDescription\n"
                                                + wav.getFullPathName() + "\tx\tkept\n")));
    app->setBoolPreference ("addFieldsFromText", false);
    EXPECT_EQ (alerts.count(), 0);
    EXPECT_EQ (rows ("SELECT Description FROM Vorlanmetadata").joinIntoString (","), "kept");
}
}
