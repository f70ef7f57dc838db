/*
 * Checks the export and import formats of spotting lists at two levels. The plain tests call the
 * format functions on small trees built by hand and compare exact text, number forms and encrypted
 * blocks. The fixture tests go through a QLTreeView over a live manager: a recording chooser
 * supplies the file, a recording alert presenter catches messages, and the result is read back
 * from disk or from the database. What is exported depends on the selected row, and rows added
 * after the view was built need a refresh before they can be selected or exported.
 */
#include "ExternalTool.h"
#include "SpotListTestSupport.h"

#include "foundation/crypto/JUCEBlowFish.h"
#include "foundation/formats/QLXMLElement.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "spotting/views/QLDBTreeItem.h"
#include "spotting/spotlists/QLSpotListFormats.h"
#include "spotting/views/QLTreeView.h"

namespace
{
using spottest::SpotListFixture;
namespace fmt = QLSpotListFormats;

juce::ValueTree folderTree (const juce::String& title)
{
    juce::ValueTree folder ("f");
    folder.setProperty ("title", title, nullptr);
    return folder;
}

juce::ValueTree itemTree (const juce::String& title, const juce::String& source)
{
    juce::ValueTree item ("i");
    item.setProperty ("title", title, nullptr);
    item.setProperty ("sourcefile", source, nullptr);
    return item;
}

// Decodes into raw bytes. Bad input marks the test as failed but doesn't stop it, so the caller
// then works on whatever was decoded.
juce::MemoryBlock base64Bytes (const juce::String& text)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (juce::Base64::convertFromBase64 (out, text));
    return out.getMemoryBlock();
}

TEST (SpotListFormats, TheHtmlPageIsWrittenExactlyWithEscapedTitles)
{
    auto root = folderTree ("Spotting Root");
    auto reel = folderTree ("Reel");
    root.appendChild (reel, nullptr);
    reel.appendChild (itemTree ("Tom & Jerry's cut", "/sfx/<t>.wav"), nullptr);

    const auto page = fmt::htmlPage (*spotFolderFromTree (root));
    // The whole page is compared as one string, so a changed blank or line feed fails too. The
    // root's own title doesn't appear in it; the listing starts with the root's children.
    const juce::String expected =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n"
        "<html><head><title>Quillon Spotting List</title><style TYPE=\"text/css\">\n\n"
        ".folder { color: #fdec9e; }\n.sourcefile { visibility: hidden }\na.asset { color: #e7fccb; }\n"
        "h1 { color: #e7f962; text-align: center; }\n"
        "hr { margin:30px auto; display: block; height:1px; width:90%; border:0; background-color: rgba(128, 128, 128, 0.75); }\n"
        "body { background-color: #000000; color: #aaaaaa; }\n\n</style></head><body><h1>Spotting List</h1><hr>\n<dl>"
        "<dl><dd><div><h3><a class=\"folder\">Reel</a></h3>\n<dl>\n"
        "<dl><dt><a class=\"asset\">Tom &amp; Jerry&#39;s cut</a> <a class=\"sourcefile\">/sfx/&lt;t&gt;.wav</a></dt>\n"
        "</dl></dl>\n</div></dd></dl></dl>\n</body></html>";
    EXPECT_EQ (page, expected);
    // The ampersand must not be escaped after the others, or the one that begins each finished
    // entity would be escaped a second time.
    EXPECT_EQ (fmt::escapeHtml ("a&\"<>'"), "a&amp;&quot;&lt;&gt;&#39;");

    // Titles and paths outside ASCII come through the page as they are.
    const auto accented = juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x98\x83"));
    reel.appendChild (itemTree (accented, "/sfx/" + accented + ".wav"), nullptr);
    EXPECT_TRUE (fmt::htmlPage (*spotFolderFromTree (root)).contains ("<a class=\"asset\">" + accented + "</a> <a class=\"sourcefile\">/sfx/" + accented + ".wav</a>"));
}

TEST (SpotListFormats, TheElementFormNamesFoldersAndItemsWithTheirAttributes)
{
    auto root = folderTree ("Reel 1");
    root.setProperty ("xferpath", "/Transfers/R1", nullptr);
    auto scene = folderTree ("Scene");
    root.appendChild (scene, nullptr);
    auto item = itemTree ("Door", "/sfx/door.wav");
    item.setProperty ("mduuid", "0123456789abcdef0123456789abcdef", nullptr);
    scene.appendChild (item, nullptr);

    const auto element = spotFolderFromTree (root)->toXmlNode();
    ASSERT_NE (element, nullptr);
    const auto text = element->toString();
    EXPECT_TRUE (text.contains ("<SpotFolder Title=\"Reel 1\" XFERPath=\"/Transfers/R1\">")) << text;
    EXPECT_TRUE (text.contains ("<SpotFolder Title=\"Scene\">")) << text;   // no empty XFERPath
    EXPECT_TRUE (text.contains ("<SpotItem Title=\"Door\" SourceFile=\"/sfx/door.wav\" "
                                "MDUUID=\"0123456789abcdef0123456789abcdef\"/>")) << text;
    // The folder's opening tag comes before the item, as the item is nested inside it.
    EXPECT_LT (text.indexOf ("Scene"), text.indexOf ("Door"));
}

TEST (SpotListFormats, NumbersHaveAtMostSixSignificantDigits)
{
    struct Case { double value; const char* text; };
    // The results match printf's %g: rounding to six digits gives 0.123457, trailing zeros go, and
    // very small or large values change to an exponent, as 123456789 becomes 1.23457e+08.
    for (const auto& c : { Case { 1.0, "1" }, Case { 0.25, "0.25" }, Case { 0.123456789, "0.123457" },
                           Case { 0.0, "0" }, Case { 1.0e-7, "1e-07" }, Case { 123456789.0, "1.23457e+08" } })
        EXPECT_EQ (fmt::formatNumber (c.value), c.text) << c.value;
}

TEST (SpotListFormats, AnSxmlFileIsTheBase64OfTheLengthPrefixedCipherBlock)
{
    const juce::String plain ("<Folder title=\"F\"/>");
    const auto file = fmt::encodeSxml (plain, "4m$q7z&p");
    EXPECT_FALSE (file.containsAnyOf ("\r\n"));

    const auto block = base64Bytes (file);
    // The first four bytes hold the length of the plain text in UTF-8 bytes, most significant byte
    // first. The cipher works in blocks of 8, so the true length is needed to cut off the padding.
    const auto length = (int) juce::ByteOrder::bigEndianInt (block.getData());
    EXPECT_EQ (length, plain.getNumBytesAsUTF8());
    // The plain text here has 19 bytes. (19 + 7) / 8 is 3 in whole numbers, so 3 cipher blocks of
    // 8 follow the prefix and the block is 4 + 24 = 28 bytes long.
    EXPECT_EQ ((int) block.getSize(), 4 + 8 * ((length + 7) / 8));
    EXPECT_EQ (JUCEBlowFish::decryptToString (block, JUCEBlowFish::Key ("4m$q7z&p")), plain);
    EXPECT_EQ (fmt::decodeSxml (file, "4m$q7z&p"), plain);
    // Blanks and line breaks in the file are skipped.
    EXPECT_EQ (fmt::decodeSxml (file.substring (0, 8) + "\r\n \t" + file.substring (8), "4m$q7z&p"), plain);

    // Length fields of 0 or not below the decoded size, other characters, another key: nothing.
    auto withLength = [&block] (juce::uint32 n)
    {
        juce::MemoryBlock changed (block);
        auto* bytes = static_cast<juce::uint8*> (changed.getData());
        for (int i = 0; i < 4; ++i)
            bytes[i] = (juce::uint8) (n >> (24 - 8 * i));
        juce::MemoryOutputStream out;
        juce::Base64::convertToBase64 (out, changed.getData(), changed.getSize());
        return out.toString();
    };
    EXPECT_TRUE (fmt::decodeSxml (withLength (0), "4m$q7z&p").isEmpty());
    // A length of 28 equals the decoded size, prefix included, and is the smallest one refused for
    // being too large.
    EXPECT_TRUE (fmt::decodeSxml (withLength ((juce::uint32) block.getSize()), "4m$q7z&p").isEmpty());
    EXPECT_TRUE (fmt::decodeSxml (withLength (0x7fffffff), "4m$q7z&p").isEmpty());
    EXPECT_TRUE (fmt::decodeSxml ("@" + file, "4m$q7z&p").isEmpty());
    // Only a difference from the plain text is asked for here, not an empty result.
    EXPECT_NE (fmt::decodeSxml (file, "another"), plain);
    EXPECT_EQ (fmt::sxmlKeySetting(), "4m$q7z&p");
}

TEST (SpotListFormats, OnlyWellFormedXmlWithoutADocumentTypeIsParsed)
{
    EXPECT_NE (fmt::parseLegacyXml ("<Folder><Spots/></Folder>"), nullptr);
    // In turn: empty, unclosed, wrongly nested, with a document type and an entity, with a
    // processing instruction, and no markup at all. The processing instruction is refused although
    // that text is well formed and has no document type.
    for (const auto* text : { "", "<Folder>", "<a><b></a>", "<!DOCTYPE a [<!ENTITY x \"y\">]><a>&x;</a>", "<a><?pi x?></a>", "not xml" })
        EXPECT_EQ (fmt::parseLegacyXml (text), nullptr) << text;
}

// Gives each test a folder "Reel" with two items on the same sound file and a view over the
// manager's tree. The items differ on purpose: only the second is marked as transferred and has a
// Mood, while the first has an in point and a pitch of its own.
struct SpotFileFixture : public SpotListFixture
{
    SpotFileFixture()
    {
        qltest::prepareXServer();
        reel = addFolder (root(), "Reel");
        auto metadata = boost::make_shared<QLCFDictionary>();
        metadata->setString ("a.wav", "Filename");
        metadata->setString ("/sfx/a.wav", "FilePath");
        metadata->setString ("Rain", "Description");
        // Fields marked "kept out" are ones the text export must drop, so a leak shows up by name
        // in its header.
        metadata->setString ("kept out", "_Hidden");
        metadata->setString ("kept out", "comp");
        metadata->setString ("kept out", "Lyrics");
        metadata->setInt (7, "RecID");
        first = addItem (reel, "a", false, metadata);
        first.setProperty ("inpoint", 0.25, nullptr);
        // More digits than the export keeps: it has to come out as 0.123457 in the encrypted list.
        first.setProperty ("pitch", 0.123456789, nullptr);

        // A copy, because adding Mood to the shared record would give it to the first item too.
        auto more = boost::make_shared<QLCFDictionary> (*metadata);
        more->setString ("Night", "Mood");
        second = addItem (reel, "b", true, more);
        view = std::make_unique<QLTreeView> (manager->getRoot(), juce::ValueTree());
    }

    // The view goes first, while the manager whose root it shows and the presenters are still
    // there.
    ~SpotFileFixture() override { view = nullptr; }

    // Searches only the rows directly under the root, which must all be QLDBTreeItem rows. The
    // tests use the result without a check, so the title has to exist and the view has to be
    // refreshed after a folder is added.
    QLDBTreeItem* topRow (const juce::String& title)
    {
        for (int i = 0; i < view->getRootRow()->getNumSubItems(); ++i)
            if (auto* row = dynamic_cast<QLDBTreeItem*> (view->getRootRow()->getSubItem (i)); row->getTree()["title"] == title)
                return row;
        return nullptr;
    }

    // Each recorder is declared before the scoped object that refers to it, so it is built earlier
    // and destroyed later.
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scopedAlerts { alerts };
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter scopedChooser { chooser };
    qltest::TempFolder out;
    juce::ValueTree reel, first, second;
    std::unique_ptr<QLTreeView> view;
};

// The text export as a tab-separated reader reads it: one header naming every field the items
// hold (none of the excluded ones, whatever their case), and on every line one value per header
// field, each under its own name and empty where the item has none; lines end in a carriage
// return alone.
TEST_F (SpotFileFixture, TheTextExportPutsEveryValueUnderItsOwnHeader)
{
    auto night = addFolder (reel, "Night");
    auto third = boost::make_shared<QLCFDictionary>();
    third->setString ("c.wav", "Filename");
    third->setString ("Dusk", "Mood");
    // The same excluded fields as in the fixture but in another case, recid for RecID and LYRICS
    // for Lyrics, to show that the exclusion ignores case.
    third->setInt (12, "recid");
    third->setString ("kept out", "LYRICS");
    addItem (night, "c", false, third);
    // The view was built in the fixture's constructor, before Night and its item existed.
    view->refresh();

    // The chosen name has no extension, and the export adds .txt. Nothing is selected, so the
    // items of Reel and of the folder nested in it are all written.
    chooser.setAnswer ({ out.child ("list") });
    view->exportText();
    const auto written = out.child ("list.txt");
    ASSERT_TRUE (written.existsAsFile());
    juce::MemoryBlock bytes;
    ASSERT_TRUE (written.loadFileAsData (bytes));
    EXPECT_FALSE (bytes.toString().containsChar ('\n'));

    juce::String read;
    // Python's csv module acts as the independent reader. The empty newline argument hands it the
    // carriage returns untouched, and the JSON output lets the rows be compared here cell by cell.
    ASSERT_TRUE (qltest::runToolOrFail ({ "python3", "-c",
        "import csv, json, sys\n"
        "with open (sys.argv[1], newline = '', encoding = 'utf-8') as f:\n"
        "    print (json.dumps (list (csv.reader (f, delimiter = '\\t'))))",
        written.getFullPathName() }, &read));
    const auto rows = juce::JSON::parse (read);
    ASSERT_TRUE (rows.isArray()) << read;
    // One header line and three items.
    ASSERT_EQ (rows.size(), 4) << read;

    juce::StringArray header;
    for (const auto& name : *rows[0].getArray())
        header.add (name.toString());
    for (const auto* excluded : { "FilePath", "_Hidden", "comp", "Lyrics", "LYRICS", "RecID", "recid", "_spotmanger_id" })
        EXPECT_FALSE (header.contains (excluded)) << excluded << ": " << header.joinIntoString (",");
    EXPECT_EQ (header.indexOf ("Filename"), 0) << header.joinIntoString (",");

    // Looks a cell up by its header name, so the checks don't depend on the order of the columns,
    // of which only Filename has a fixed place.
    auto value = [&] (int row, const char* name)
    {
        return rows[row][header.indexOf (name)].toString();
    };
    // A row with missing fields still has a cell for each column; with fewer cells, later values
    // would slide under the wrong header.
    for (int row = 1; row < 4; ++row)
        EXPECT_EQ (rows[row].size(), header.size()) << row << ": " << read;
    const struct { int row; const char* filename; const char* description; const char* mood; } expected[] = {
        { 1, "a.wav", "Rain", "" }, { 2, "a.wav", "Rain", "Night" }, { 3, "c.wav", "", "Dusk" },
    };
    for (const auto& line : expected)
    {
        EXPECT_EQ (value (line.row, "Filename"), line.filename) << line.row;
        EXPECT_EQ (value (line.row, "Description"), line.description) << line.row;
        EXPECT_EQ (value (line.row, "Mood"), line.mood) << line.row;
    }
}

TEST_F (SpotFileFixture, TheXmlExportStampsTheListAndASelectedItemExportsItsFolder)
{
    // Month 2 is March, since juce::Time counts from 0. The date therefore reads 20240303 and the
    // time 040506, each part padded to two digits.
    const auto now = juce::Time (2024, 2, 3, 4, 5, 6);
    auto document = fmt::spottingListDocument (*spotFolderFromTree (reel), now);
    EXPECT_EQ (document->getTagName(), "SpottingList");
    EXPECT_EQ (document->getStringAttribute ("VersionNumber"), "01.00");
    EXPECT_EQ (document->getStringAttribute ("CreationDate"), "20240303");
    EXPECT_EQ (document->getStringAttribute ("CreationTime"), "040506");
    auto* folder = document->getChildByName ("SpotFolder");
    ASSERT_NE (folder, nullptr);
    auto* item = folder->getChildByName ("SpotItem");
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (item->getStringAttribute ("SourceFile"), "/sfx/a.wav");
    auto* metadata = item->getChildByName ("Metadata");
    ASSERT_NE (metadata, nullptr);
    juce::StringArray names;
    for (auto* field : metadata->getChildIterator())
        names.add (field->getStringAttribute ("name"));
    EXPECT_TRUE (names.contains ("Description"));
    EXPECT_FALSE (names.contains ("FilePath"));
    EXPECT_FALSE (names.contains ("_Hidden"));

    // With the item selected the whole folder is written, under the name with its extension.
    topRow ("Reel")->setOpen (true);
    topRow ("Reel")->getSubItem (1)->setSelected (true, true);
    chooser.setAnswer ({ out.child ("list") });
    view->exportXml();
    const auto written = juce::parseXML (out.child ("list.xml"));
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (written->getChildByName ("SpotFolder")->getStringAttribute ("Title"), "Reel");
    // Two items although one row was selected: the selection picks the folder, not the single
    // item.
    EXPECT_EQ (written->getChildByName ("SpotFolder")->getNumChildElements(), 2);
    // This name already ends in .html and must not get the extension twice.
    chooser.setAnswer ({ out.child ("page.html") });
    view->exportHtml();
    EXPECT_TRUE (out.child ("page.html").existsAsFile());
    EXPECT_FALSE (out.child ("page.html.html").existsAsFile());
}

TEST_F (SpotFileFixture, AnUnwritableTargetKeepsTheOldFileAndSaysSo)
{
    // A target whose folder is a file cannot be written, for any user.
    const auto blocker = out.child ("blocker");
    blocker.replaceWithText ("old");
    chooser.setAnswer ({ blocker.getChildFile ("list.txt") });
    view->exportText();
    // The alert names the full path that failed, and the plain file standing in the way keeps its
    // content.
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Write Error");
    EXPECT_TRUE (alerts.alerts()[0].text.contains (blocker.getChildFile ("list.txt").getFullPathName()));
    EXPECT_EQ (blocker.loadFileAsString(), "old");

    // A good target replaces the old file whole.
    const auto target = out.child ("list.txt");
    target.replaceWithText ("old");
    EXPECT_TRUE (fmt::writeReplacing (target, "new"));
    EXPECT_EQ (target.loadFileAsString(), "new");
}

TEST_F (SpotFileFixture, AnSxmlExportImportsIntoAnotherFolderAsNewRows)
{
    auto target = addFolder (root(), "Target");
    // Target was added after the view was built, so without this topRow would not find its row.
    view->refresh();
    topRow ("Reel")->setSelected (true, true);
    chooser.setAnswer ({ out.child ("reel.sxml") });
    view->exportEncryptedXml();
    ASSERT_TRUE (out.child ("reel.sxml").existsAsFile());

    const auto legacy = fmt::decodeSxml (out.child ("reel.sxml").loadFileAsString());
    // The numbers pass through the six-digit form: 0.25 stays as it is, the pitch is rounded, and
    // the flag of 1 comes from the second item.
    EXPECT_TRUE (legacy.contains ("<RegionIn type=\"NSNumber\">0.25</RegionIn>"));
    EXPECT_TRUE (legacy.contains ("<Pitch type=\"NSNumber\">0.123457</Pitch>"));
    EXPECT_TRUE (legacy.contains ("<TransferredFlag type=\"NSNumber\">1</TransferredFlag>"));

    const int assets = number ("SELECT count(*) FROM assets");
    topRow ("Target")->setSelected (true, true);
    // The chooser still holds the answer set for the export, so the import reads the very file
    // just written, into the selected folder.
    view->importEncryptedXml();
    EXPECT_EQ (alerts.count(), 0);
    ASSERT_EQ (target.getNumChildren(), 1);
    auto copy = target.getChild (0);
    EXPECT_EQ (copy["title"].toString(), "Reel");
    ASSERT_EQ (copy.getNumChildren(), 2);
    EXPECT_GT ((int) copy["recid"], 0);
    for (int i = 0; i < 2; ++i)
    {
        const auto item = copy.getChild (i);
        // Copies are paired with originals by position, so this also relies on the import keeping
        // the order. Row id and mduuid must be new, while the sound file stays the same.
        const auto original = reel.getChild (i);
        EXPECT_GT ((int) item["recid"], 0);
        EXPECT_NE (item["recid"], original["recid"]);
        EXPECT_NE (item["mduuid"].toString(), original["mduuid"].toString());
        EXPECT_GT ((int) item["assetrecid"], 0);
        EXPECT_EQ (item["sourcefile"].toString(), "/sfx/a.wav");
    }
    EXPECT_EQ (number ("SELECT count(*) FROM assets"), assets + 2);
    EXPECT_NEAR ((double) copy.getChild (0)["inpoint"], 0.25, 1e-9);
    EXPECT_TRUE ((bool) copy.getChild (1)["flag"]);
}

TEST_F (SpotFileFixture, BadFilesAreRefusedAndSpotsWithoutAttributesAreSkipped)
{
    const int folders = number ("SELECT count(*) FROM folders");
    // Three ways to fail: characters that aren't base64, a file that decrypts to unclosed XML, and
    // an empty file. Each gives the same single alert.
    for (const auto& text : { juce::String ("@@@"), fmt::encodeSxml ("<Folder>"), juce::String() })
    {
        out.child ("bad.sxml").replaceWithText (text);
        chooser.setAnswer ({ out.child ("bad.sxml") });
        alerts.clear();
        view->importEncryptedXml();
        ASSERT_EQ (alerts.count(), 1);
        EXPECT_EQ (alerts.alerts()[0].title, "Import Error");
        EXPECT_EQ (alerts.alerts()[0].text, "Unable to import");
    }
    // No refused import left a folder row behind.
    EXPECT_EQ (number ("SELECT count(*) FROM folders"), folders);

    // The spot "broken" has no SpotAttributes and is skipped with an alert, without ending the
    // import. The spot "nopitch" has them but no pitch, which exercises the defaults.
    const juce::String legacy =
        "<Folder title=\"In\"><SpotAttributes><Title>In</Title></SpotAttributes><Spots>"
        "<spot title=\"broken\"/>"
        "<spot title=\"nopitch\"><SpotAttributes><Title>nopitch</Title></SpotAttributes>"
        "<xmlmetadata><FilePath>/sfx/n.wav</FilePath><_UMID>u9</_UMID></xmlmetadata></spot>"
        "</Spots></Folder>";
    out.child ("some.sxml").replaceWithText (fmt::encodeSxml (legacy));
    chooser.setAnswer ({ out.child ("some.sxml") });
    alerts.clear();
    view->importEncryptedXml();
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Error");
    EXPECT_EQ (alerts.alerts()[0].text, "An Error occurred while trying to set the attributes of the spot");

    // With no row selected the import lands under the root, as its last child.
    const auto imported = manager->getRootTree().getChild (manager->getRootTree().getNumChildren() - 1);
    EXPECT_EQ (imported["title"].toString(), "In");
    ASSERT_EQ (imported.getNumChildren(), 1);
    const auto item = imported.getChild (0);
    EXPECT_DOUBLE_EQ ((double) item["pitch"], 1.0);
    EXPECT_EQ (item["umid"].toString(), "u9");
    auto stored = manager->getAssetMetadata (item["mduuid"].toString());
    ASSERT_NE (stored, nullptr);
    // The item in the tree gets a pitch of 1, but its stored record has 0. The fallback of -1
    // proves that the 0 is really in the record and not just the answer for a missing key.
    EXPECT_DOUBLE_EQ (stored->getDouble ("Pitch", -1.0), 0.0);
}
}
