#include "../TransferTestSupport.h"

#include "database/sqlite/QLSQLite.h"

namespace qltest
{
namespace
{
using BatchTransfer = TransferFixture;

juce::StringArray alertTitles (const QLRecordingAlertPresenter& alerts)
{
    juce::StringArray titles;
    for (auto& alert : alerts.alerts())
        titles.add (alert.title);
    return titles;
}

TEST_F (BatchTransfer, AnAAFBatchStopsAtAThousandRowsWhileCapitalAAFTransfersAll)
{
    auto& c = startWithLibrary (1500);
    selectRows (0, 1500);

    struct Case { const char* fileType; int transferred; bool restricted; };
    for (auto& k : { Case { "aaf", 1000, true }, Case { "AAF", 1500, false } })
    {
        xfers = {};
        prefs().setProperty ("fileType", k.fileType, nullptr);
        LogCapture log;
        c.runBatchTransfer (true);

        EXPECT_EQ (xfers.sources.size(), k.transferred) << k.fileType;
        int restrictions = 0;
        for (auto& line : log.lines())
            restrictions += line.contains ("Restricting AAF count") ? 1 : 0;
        EXPECT_EQ (restrictions, k.restricted ? 1 : 0) << k.fileType;
    }
    EXPECT_TRUE (alerts.alerts().empty());
}

TEST_F (BatchTransfer, AMissingDestinationIsToldBeforeReferenceOriginalAndBatchTransferAsksFirst)
{
    auto& c = startWithLibrary (2);
    selectRows (0, 2);
    prefs().setProperty ("xferPath", support.child ("nowhere").getFullPathName(), nullptr);
    prefs().setProperty ("referenceOriginal", true, nullptr);

    c.runBatchTransfer (true);
    EXPECT_EQ (alertTitles (alerts).joinIntoString ("|"), "Invalid Destination FilePath");
    // The path refused is named.
    EXPECT_EQ (alerts.alerts()[0].text, "You have chosen an invalid transfer path:\n" + support.child ("nowhere").getFullPathName());

    alerts.clear();
    c.runBatchTransfer (false);
    EXPECT_EQ (alertTitles (alerts).joinIntoString ("|"), "Batch Transfer|Invalid Destination FilePath");

    // Cancelling the first question ends the command there.
    alerts.clear();
    alerts.setAnswer (1);
    c.runBatchTransfer (false);
    EXPECT_EQ (alertTitles (alerts).joinIntoString ("|"), "Batch Transfer");
    EXPECT_TRUE (xfers.sources.isEmpty());
}

TEST_F (BatchTransfer, ReferenceOriginalAnsweredOKTransfersWithItOffAndKeepsThePreference)
{
    auto& c = startWithLibrary (2);
    selectRows (0, 2);
    prefs().setProperty ("referenceOriginal", true, nullptr);

    c.runBatchTransfer (true);

    EXPECT_EQ (alertTitles (alerts).joinIntoString ("|"), "Program Error");
    ASSERT_EQ (xfers.options.size(), 2);
    EXPECT_FALSE ((bool) xfers.options[0].getProperty ("referenceOriginal"));
    EXPECT_TRUE ((bool) prefs().getProperty ("referenceOriginal"));
}

TEST_F (BatchTransfer, ACancelledConversionStopsTheBatchAndFailuresAreOffered)
{
    auto& c = startWithLibrary (4, 3);
    selectRows (0, 4);

    // The second record writes nothing, the fourth has no file: both are offered as failed.
    xfers.resultOfCall[1] = 0;
    LogCapture log;
    c.runBatchTransfer (true);
    EXPECT_EQ (xfers.sources.size(), 3);
    EXPECT_EQ (alertTitles (alerts).joinIntoString ("|"), "Batch Transfer Error");
    EXPECT_EQ (alerts.alerts()[0].text, "Some files failed to be transferred.  Would you like to see a list of these files now?");

    // -1 ends the walk at once.
    xfers = {};
    alerts.clear();
    xfers.resultOfCall[0] = -1;
    c.runBatchTransfer (true);
    EXPECT_TRUE (log.contains ("Framecount==-1"));
    EXPECT_EQ (xfers.sources.size(), 1);
    EXPECT_TRUE (alerts.alerts().empty());
}

struct Relink : public TransferFixture
{
    juce::File tree;

    /** Records whose stored files are gone; their files now lie where the test puts them. */
    QLAppController& moved (std::initializer_list<const char*> names)
    {
        auto& c = start();
        tree = support.child ("tree");
        library = boost::make_shared<QLSQLiteController>();
        EXPECT_TRUE (library->createDatabase ("Effects", "Music and FX", false).wasOk());
        ids.clear();
        for (auto* name : names)
        {
            auto record = boost::make_shared<QLCFDictionary>();
            record->setString (support.child ("old").getChildFile (name).getFullPathName(), "FilePath");
            record->setString (name, "Filename");
            ids.push_back (library->addRecord (record, true, 0, false));
        }
        EXPECT_TRUE (listWhole (library, &c));
        transferContent.table.updateContent();
        selectRows (0, (int) names.size());
        alerts.setFieldAnswer ("folder", tree.getFullPathName());
        return c;
    }

    juce::File put (const juce::String& relativePath)
    {
        auto file = tree.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("x");
        return file;
    }

    /** Where the record now points below the tree (the library stores the portable form of
        the path, whose volume part depends on the machine). */
    juce::String pathOf (int index)
    {
        return library->filePathForRecID (ids[(size_t) index]).fromFirstOccurrenceOf ("/tree/", false, false);
    }
};

TEST_F (Relink, FilesMovedIntoOneFolderCostOneSearchAndTheLaterRememberedFolderWins)
{
    auto& c = moved ({ "a.wav", "b.wav", "c.wav", "d.wav" });
    put ("one/deep/a.wav");
    put ("two/b.wav");
    put ("one/deep/c.wav");
    put ("two/c.wav");
    put ("two/d.wav");

    c.relinkSelectedFiles();

    // a and b are searched for; c and d are found in the remembered folders, c in the later one.
    EXPECT_EQ (c.getRelinkFolderSearchCount(), 2);
    EXPECT_EQ (pathOf (0), juce::String ("one/deep/a.wav"));
    EXPECT_EQ (pathOf (1), juce::String ("two/b.wav"));
    EXPECT_EQ (pathOf (2), juce::String ("two/c.wav"));
    EXPECT_EQ (pathOf (3), juce::String ("two/d.wav"));
    EXPECT_TRUE ((bool) prefs().getProperty ("relinkOnlyOrphans"));
    EXPECT_EQ (alertTitles (alerts).joinIntoString ("|"), "Relink Media");
}

TEST_F (Relink, FilesSpreadOverManyFoldersCostOneSearchAndOneListingAndHiddenFoldersAreLeftOut)
{
    auto& c = moved ({ "a.wav", "b.wav", "c.wav", "d.wav", "e.wav" });
    put ("one/a.wav");
    put ("two/deep/b.wav");
    put ("three/c.wav");
    put ("four/d/d.wav");
    put (".hidden/e.wav");

    c.relinkSelectedFiles();

    // a is searched for; the tree is then listed once for b, c and d; e lies only in a hidden
    // folder, which neither the search nor the listing looks into.
    EXPECT_EQ (c.getRelinkFolderSearchCount(), 2);
    EXPECT_EQ (pathOf (0), juce::String ("one/a.wav"));
    EXPECT_EQ (pathOf (1), juce::String ("two/deep/b.wav"));
    EXPECT_EQ (pathOf (2), juce::String ("three/c.wav"));
    EXPECT_EQ (pathOf (3), juce::String ("four/d/d.wav"));
    EXPECT_FALSE (pathOf (4).contains (".hidden"));
    EXPECT_EQ (alertTitles (alerts).joinIntoString ("|"), "Relink Media|Relink Error");
    // The new paths are written in groups: none is left open for other connections to wait on.
    EXPECT_FALSE (library->getDatabase()->isInTransaction());
}

TEST_F (Relink, TheListingFollowsALinkedFolderOnceAndNotALinkBackIntoTheTree)
{
    auto& c = moved ({ "a.wav", "b.wav", "c.wav" });
    put ("one/a.wav");
    put ("two/c.wav");
    const auto outside = support.child ("outside");
    outside.createDirectory();
    outside.getChildFile ("b.wav").replaceWithText ("x");
    ASSERT_TRUE (outside.createSymbolicLink (tree.getChildFile ("linked"), false));
    // A loop: the listing must end, and the files below the loop keep their own paths.
    ASSERT_TRUE (tree.createSymbolicLink (tree.getChildFile ("two/back"), false));

    c.relinkSelectedFiles();

    EXPECT_EQ (c.getRelinkFolderSearchCount(), 2);
    EXPECT_EQ (pathOf (0), juce::String ("one/a.wav"));
    EXPECT_EQ (pathOf (1), juce::String ("linked/b.wav"));
    EXPECT_EQ (pathOf (2), juce::String ("two/c.wav"));
    EXPECT_EQ (alertTitles (alerts).joinIntoString ("|"), "Relink Media");
}

TEST_F (Relink, OnlyOrphansWithEveryFilePresentSearchesNothingAndMissingFilesAreOffered)
{
    auto& c = moved ({ "a.wav", "b.wav" });
    support.child ("old").createDirectory();
    support.child ("old/a.wav").replaceWithText ("x");
    support.child ("old/b.wav").replaceWithText ("x");
    tree.createDirectory();

    c.relinkSelectedFiles();
    EXPECT_EQ (c.getRelinkFolderSearchCount(), 0);
    EXPECT_EQ (alertTitles (alerts).joinIntoString ("|"), "Relink Media");

    // With every record relinked, the missing one is searched for and offered as failed.
    alerts.clear();
    alerts.setFieldAnswer ("orphans", false);
    support.child ("old/b.wav").deleteFile();
    put ("x/a.wav");
    c.relinkSelectedFiles();
    EXPECT_EQ (c.getRelinkFolderSearchCount(), 2);
    EXPECT_EQ (pathOf (0), juce::String ("x/a.wav"));
    EXPECT_EQ (alertTitles (alerts).joinIntoString ("|"), "Relink Media|Relink Error");
    EXPECT_FALSE ((bool) prefs().getProperty ("relinkOnlyOrphans"));

    // A cancelled dialog or a missing folder stores nothing.
    alerts.clear();
    alerts.setAnswer (1);
    alerts.setFieldAnswer ("orphans", true);
    c.relinkSelectedFiles();
    EXPECT_FALSE ((bool) prefs().getProperty ("relinkOnlyOrphans"));
}
}
}
