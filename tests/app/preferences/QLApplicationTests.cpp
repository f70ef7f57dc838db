/*
 * Runs the preferences model on throwaway folders and compares its trees, its stored XML, the log
 * and the recorded alerts with what is expected. What the model should find at its start is
 * written before start() is called, and resetting test.app ends the model, which writes its
 * pending changes, so the files can be read afterwards. Disk failures are armed for the length of
 * a scope. Cases that may block, must be killed or need to give up root run in child processes,
 * which are started by name and report through their standard output.
 */
#include "QLApplicationTestSupport.h"
#include "QLTestChild.h"
#include "QLFaultInjection.h"

#include "platform/files/FileReplacement.h"
#include "scripting/mainstate/QLLua.h"

#include <cerrno>
#include <lua.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Lists the names of the stored values. A file that is missing or does not parse gives an empty
// list, so callers can poll this while the model has not written yet.
juce::StringArray storedKeys (const juce::File& preferences)
{
    juce::StringArray keys;
    if (auto xml = juce::parseXML (preferences))
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            keys.add (value->getStringAttribute ("name"));
    return keys;
}

// Wraps the given VALUE elements in the form of the framework's properties file. The text goes in
// unescaped, so callers escape it themselves, and the parent folder is made because this runs
// before the model has created it.
void writePreferencesFile (const juce::File& file, const juce::String& values)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + values + "</PROPERTIES>\n");
}

TEST (QLApplication, FirstStartStoresOnlyTheFlatKeysAndKeepsTheDefaultsInMemory)
{
    TestApplication test;
    auto& app = test.start();

    // The marker exists while the model lives and is removed when it ends, as the last check of
    // this test shows; one found at a start therefore tells of a run that did not end properly.
    EXPECT_TRUE (test.support.getChildFile (".crashfile").existsAsFile());
    EXPECT_FALSE (app.crashedOnLastRun);
    // The file is written a moment after the start's last change.
    const auto file = test.support.getChildFile ("QLHQPrefsWinBeta.xml");
    ASSERT_TRUE (qltest::waitUntil ([&] { return storedKeys (file).contains ("version"); }));

    auto keys = storedKeys (file);
    // Sorted so that the comparison does not depend on the order in which the file lists its
    // values.
    keys.sort (false);
    // The trees checked below hold defaults only and are absent here: a tree reaches the file once
    // something in it differs or changes.
    EXPECT_EQ (keys.joinIntoString (","), "lastSupportFolder,version");
    EXPECT_EQ (app.getPreference ("lastSupportFolder"), test.support.getFullPathName());
    EXPECT_EQ (app.getPreference ("version"), "Quillon Razi-1.0.0");

    EXPECT_EQ (app.colours["mainWinBGColor"], juce::var ("FF30373A"));
    EXPECT_EQ (app.valuePrefs["daw"], juce::var ("Pro Tools"));
    // A fresh account has no Documents folder: the transfer path is then the home, which exists.
    EXPECT_TRUE (juce::File (app.valuePrefs["xferPath"].toString()).isDirectory()) << app.valuePrefs["xferPath"].toString();
    // The kind is checked and not just the value, because callers see the difference between a
    // number and the text that an XML attribute would give.
    EXPECT_TRUE (app.valuePrefs["bitDepth"].isInt());
    EXPECT_TRUE (app.valuePrefs["auditionVolume"].isDouble());

    juce::StringArray columns;
    // One "field width" entry for each column lets a single comparison cover names, widths and
    // order.
    for (const auto& column : app.v5Prefs.getChildWithName ("currentscreenset"))
        columns.add (column["field"].toString() + " " + column["width"].toString());
    EXPECT_EQ (columns.joinIntoString (","), "Filename 100,Description 800,Source 100,Duration 100,Category 100");
    EXPECT_EQ (app.extraPrefs.getChildWithName ("namingpresets").getNumChildren(), 5);

    test.app = nullptr;
    EXPECT_FALSE (test.support.getChildFile (".crashfile").exists());
}

TEST (QLApplication, ThePreferencesFileIsItsOwnersAloneAtEveryWriteInTheFrameworksForm)
{
    TestApplication test;
    const auto file = test.support.getChildFile ("QLHQPrefsWinBeta.xml");
    // A failed stat gives 0, which cannot pass for 0600, so a missing file fails the checks below.
    const auto mode = [&file]
    {
        struct stat info {};
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (unsigned int) (info.st_mode & 0777) : 0u;
    };

    // A file of an older run that everyone could read.
    writePreferencesFile (file, "<VALUE name=\"v5Prefs\"><v5Prefs tableFontSize=\"20.0\"/></VALUE>");
    // Set explicitly, so that the starting mode does not depend on the umask of the test run.
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0644), 0);

    auto& app = test.start();
    ASSERT_TRUE (qltest::waitUntil ([&] { return storedKeys (file).contains ("version"); }));
    EXPECT_EQ (mode(), 0600u);

    app.v5Prefs.setProperty ("autoPlay", true, nullptr);
    test.app = nullptr;   // the last change is written as the model goes
    EXPECT_EQ (mode(), 0600u);
    // The new text goes to a hidden copy beside the file first; none may remain once the save is
    // done.
    EXPECT_EQ (test.support.findChildFiles (juce::File::findFiles, false, ".QLHQPrefsWinBeta.xml-*").size(), 0);

    // Trees are kept as XML, as the framework wrote them, and read back.
    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    auto* v5 = xml->getChildByAttribute ("name", "v5Prefs");
    ASSERT_NE (v5, nullptr);
    ASSERT_NE (v5->getFirstChildElement(), nullptr);
    // A tree is stored as a child element of its VALUE; plain values sit in the "val" attribute,
    // which must therefore be missing here.
    EXPECT_FALSE (v5->hasAttribute ("val"));

    auto& again = test.start();
    // Read through a cast because a property that has been through XML comes back as text.
    EXPECT_TRUE ((bool) again.v5Prefs["autoPlay"]);
    EXPECT_EQ ((double) again.v5Prefs["tableFontSize"], 20.0);
}

TEST (QLApplication, APreferencesSaveTheDiskRefusesIsToldOnceAndTriedAgainAtTheNextSave)
{
    TestApplication test;
    const auto file = test.support.getChildFile ("QLHQPrefsWinBeta.xml");
    auto& app = test.start();
    // The first save must be over before the disk is made to refuse writes, or there would be no
    // good file to compare with.
    ASSERT_TRUE (qltest::waitUntil ([&] { return storedKeys (file).contains ("version"); }, 60.0));
    const auto before = file.loadFileAsString();
    // Counts by title, so an alert about something else does not disturb the result.
    const auto writeErrors = [&test]
    {
        int n = 0;
        for (const auto& alert : test.alerts.alerts())
            n += alert.title == "Write Error" ? 1 : 0;
        return n;
    };

    {
        // Within this block a write under the support folder fails with ENOSPC, as on a full disk;
        // writes elsewhere are not affected.
        const qlfault::Armed full ({ qlfault::Call::write, ENOSPC, test.support.getFullPathName().toStdString(), 0, -1 });
        app.v5Prefs.setProperty ("autoPlay", true, nullptr);
        ASSERT_TRUE (qltest::waitUntil ([&] { return writeErrors() == 1; }, 60.0));
        EXPECT_TRUE (test.alerts.alerts().back().text.contains ("preferences"));

        // The next save meets the full disk again: tried, and not told a second time.
        const auto failedSoFar = qlfault::failures();
        app.v5Prefs.setProperty ("tableFontSize", 31.0, nullptr);
        ASSERT_TRUE (qltest::waitUntil ([&] { return qlfault::failures() > failedSoFar; }, 60.0));
        // An alert may still be queued as a message; without delivering it first, a second one
        // could be missed by the count.
        EXPECT_TRUE (qltest::deliverPostedMessages());
        EXPECT_EQ (writeErrors(), 1);
        EXPECT_EQ (file.loadFileAsString(), before);
    }

    // Room again: the next save writes every change the refused ones held.
    app.v5Prefs.setProperty ("tableFontSize", 32.0, nullptr);
    // Waits for autoPlay, which was set while the disk was full, and not for the font size just
    // changed: finding it shows that a refused change is kept for the next save.
    ASSERT_TRUE (qltest::waitUntil ([&] { return file.loadFileAsString().contains ("autoPlay"); }, 60.0));
    EXPECT_EQ (writeErrors(), 1);
    EXPECT_EQ (test.support.findChildFiles (juce::File::findFiles, false, "*_temp*").size(), 0);
}

TEST (QLApplication, StoredV4PrefsLoadAsV5PrefsAndTheFirstChangeStoresThemUnderTheNewKey)
{
    TestApplication test;
    writePreferencesFile (test.support.getChildFile ("QLHQPrefsWinBeta.xml"),
                          "<VALUE name=\"v4prefs\"><v4prefs tableFontSize=\"20.0\"/></VALUE>");
    auto& app = test.start();
    EXPECT_EQ ((double) app.v5Prefs["tableFontSize"], 20.0);

    // Loading alone does not move the stored value; it takes a change to write the tree under its
    // new name and drop the old one.
    app.v5Prefs.setProperty ("autoPlay", true, nullptr);
    test.app = nullptr;

    auto keys = storedKeys (test.support.getChildFile ("QLHQPrefsWinBeta.xml"));
    EXPECT_TRUE (keys.contains ("v5Prefs"));
    EXPECT_FALSE (keys.contains ("v4prefs"));
}

TEST (QLApplication, LuaPreferencesOverwriteStoredValuesAtEveryStartWithBooleansAsIntegers)
{
    TestApplication test;
    test.support.createDirectory();
    test.support.getChildFile ("prefs.lua").replaceWithText ("qlprefs = { logScans = true, sumToMono = false, fileType = 'aif' }");
    // The stored values are set against the script's: logScans and fileType are in both, bitDepth
    // is in the file alone, and allowScripting is stored as on.
    writePreferencesFile (test.support.getChildFile ("QLHQPrefsWinBeta.xml"),
                          "<VALUE name=\"valuePrefs\"><valuePrefs logScans=\"0\" fileType=\"wav\" bitDepth=\"24\" allowScripting=\"1\"/></VALUE>");

    auto& app = test.start();
    // A Lua true arrives as the integer 1, not as a boolean, and replaces the stored 0.
    EXPECT_TRUE (app.valuePrefs["logScans"].isInt());
    EXPECT_EQ ((int) app.valuePrefs["logScans"], 1);
    EXPECT_EQ ((int) app.valuePrefs["sumToMono"], 0);
    EXPECT_EQ (app.valuePrefs["fileType"], juce::var ("aif"));
    // The script does not name bitDepth, so the stored 24 stays.
    EXPECT_EQ ((int) app.valuePrefs["bitDepth"], 24);
    // Stored as 1 and not mentioned by the script, yet off after the start: this setting does not
    // survive from one run to the next.
    EXPECT_FALSE ((bool) app.valuePrefs["allowScripting"]);
}

TEST (QLApplication, OldDisplayTreesMoveFromValuePrefsAndBothTreesAreStored)
{
    TestApplication test;
    // databasePrefs sits in its old place inside valuePrefs while a displayPrefs tree is stored as
    // well, so the move has to add to that tree and not replace it.
    writePreferencesFile (test.support.getChildFile ("QLHQPrefsWinBeta.xml"),
                          "<VALUE name=\"valuePrefs\"><valuePrefs><databasePrefs width=\"3\"/></valuePrefs></VALUE>"
                          "<VALUE name=\"displayPrefs\"><displayPrefs><filterBrowserFields filter0=\"Mood\"/></displayPrefs></VALUE>");
    auto& app = test.start();

    EXPECT_FALSE (app.valuePrefs.getChildWithName ("databasePrefs").isValid());
    EXPECT_EQ ((int) app.displayPrefs.getChildWithName ("databasePrefs")["width"], 3);
    // A stored filterBrowserFields is the user's own: no default filters are added to it.
    EXPECT_FALSE (app.displayPrefs.getChildWithName ("filterBrowserFields").hasProperty ("filter1"));

    test.app = nullptr;
    auto keys = storedKeys (test.support.getChildFile ("QLHQPrefsWinBeta.xml"));
    EXPECT_TRUE (keys.contains ("valuePrefs"));
    EXPECT_TRUE (keys.contains ("displayPrefs"));
}

TEST (QLApplication, EmptyChildListsGetTheirDefaultsAndFilledOnesAreKept)
{
    TestApplication test;
    // Three shapes of stored value: a list that is there but empty, a list with the user's one
    // column, and text that is no XML where a tree is expected.
    writePreferencesFile (test.support.getChildFile ("QLHQPrefsWinBeta.xml"),
                          "<VALUE name=\"extraPrefs\"><extraPrefs><namingpresets/></extraPrefs></VALUE>"
                          "<VALUE name=\"v5Prefs\"><v5Prefs><currentscreenset><column field=\"Mood\" width=\"50\"/></currentscreenset></v5Prefs></VALUE>"
                          "<VALUE name=\"colours\">not xml &lt;</VALUE>");
    auto& app = test.start();

    EXPECT_EQ (app.extraPrefs.getChildWithName ("namingpresets").getNumChildren(), 5);
    EXPECT_EQ (app.extraPrefs.getChildWithName ("namingpresets").getChild (4)["name"], juce::var ("Filename with Pitch"));
    // One stored column is enough to count as filled; the five default columns are not mixed in.
    EXPECT_EQ (app.v5Prefs.getChildWithName ("currentscreenset").getNumChildren(), 1);
    // The unreadable colours value is treated as if nothing had been stored, so the default colour
    // shows.
    EXPECT_EQ (app.colours["bgColor"], juce::var ("ff000000"));
}

TEST (QLApplication, AStartAfterACrashRevealsTheSupportFolderAndKeepsTheMarker)
{
    TestApplication test;
    test.support.createDirectory();
    // Creates the marker by hand, which is the state a run leaves when it does not reach its end.
    test.support.getChildFile (".crashfile").create();

    auto& app = test.start();
    EXPECT_TRUE (app.crashedOnLastRun);
    EXPECT_TRUE (test.log.contains ("Crashed on last run"));
    // An ASSERT, because the next line reads the first entry and must not run on an empty list.
    ASSERT_EQ (test.launcher.revealedFiles().size(), 1);
    EXPECT_EQ (test.launcher.revealedFiles()[0], test.support);
}

TEST (QLApplication, XferPathKeepsTenDistinctRecentPathsNewestFirst)
{
    TestApplication test;
    auto& app = test.start();

    // Eleven paths overflow the list by one: it then holds 10 down to 1, and "/x/0" has dropped
    // out.
    for (int i = 0; i < 11; ++i)
        app.valuePrefs.setProperty ("xferPath", "/x/" + juce::String (i), nullptr);
    // A path already in the list moves to the front instead of being added twice, giving 5, 10, 9,
    // 8, 7, 6, 4, 3, 2, 1. The count stays at ten and the last entry is still 1.
    app.valuePrefs.setProperty ("xferPath", "/x/5", nullptr);

    auto recent = app.extraPrefs.getChildWithName ("recentXferPaths");
    ASSERT_EQ (recent.getNumChildren(), 10);
    EXPECT_EQ (recent.getChild (0)["file"], juce::var ("/x/5"));
    EXPECT_EQ (recent.getChild (1)["file"], juce::var ("/x/10"));
    EXPECT_EQ (recent.getChild (9)["file"], juce::var ("/x/1"));
}

TEST (QLApplication, FlatPreferencesRoundTripTheirKinds)
{
    TestApplication test;
    auto& app = test.start();

    app.setStringArrayPreference ("list", { "a", "b" });
    EXPECT_EQ (app.getStringArrayPreference ("list", {}).joinIntoString (","), "a,b");
    EXPECT_EQ (app.getStringArrayPreference ("none", { "d" }).joinIntoString (","), "d");
    app.setBoolPreference ("flag", true);
    EXPECT_TRUE (app.getBoolPreference ("flag", false));
    // Written as an integer under a key that held a boolean: getBoolPreference reads the 0 as
    // false although its default here is true.
    app.setIntPreference ("flag", 0);
    EXPECT_FALSE (app.getBoolPreference ("flag", true));
    // Mixed separators and stray blanks on purpose: the text splits into 1, 2 and 3, and the
    // missing height becomes 0.
    app.setPreference ("bounds", " 1,2;3\t");
    EXPECT_EQ (app.getBoundsPreference ("bounds", {}), juce::Rectangle<int> (1, 2, 3, 0));
    EXPECT_EQ (app.getDefaultDatabaseName(), "Quillon_DB");
}

//==============================================================================
TEST (QLApplicationSupportFiles, OnlyTheCommonFacilityFileIsMergedAndItWinsAtEveryStart)
{
    TestApplication test;
    writePreferencesFile (test.common.getChildFile ("Quillon/facilityprefs.xml"),
                          "<VALUE name=\"valuePrefs\"><valuePrefs sampleRate=\"96000\"/></VALUE>"
                          "<VALUE name=\"displayPrefs\"><displayPrefs><filterBrowserFields filter0=\"Mood\" filter1=\"Show\"/></displayPrefs></VALUE>");
    // The same file name in the support folder: its bitDepth of 8 must not show up, so the default
    // of 16 is expected below.
    writePreferencesFile (test.support.getChildFile ("facilityprefs.xml"),
                          "<VALUE name=\"valuePrefs\"><valuePrefs bitDepth=\"8\"/></VALUE>");
    writePreferencesFile (test.support.getChildFile ("QLHQPrefsWinBeta.xml"),
                          "<VALUE name=\"valuePrefs\"><valuePrefs sampleRate=\"44100\"/></VALUE>");

    // The second round goes through restart(), so the model reads back what it stored in the
    // first, and the facility's values must win over that too.
    for (int start = 0; start < 2; ++start)
    {
        auto& app = start == 0 ? test.start() : test.restart();
        EXPECT_EQ ((int) app.valuePrefs["sampleRate"], 96000);
        EXPECT_EQ ((int) app.valuePrefs["bitDepth"], 16);
        auto fields = app.displayPrefs.getChildWithName ("filterBrowserFields");
        EXPECT_EQ (fields["filter0"], juce::var ("Mood"));
        EXPECT_EQ (fields["filter1"], juce::var ("Show"));
        // The facility file names two filters; the third is filled from the defaults.
        EXPECT_EQ (fields["filter2"], juce::var ("Category"));
        // A change of the user's in valuePrefs, so that the tree with the merged sampleRate has a
        // reason to be stored before the second start.
        app.valuePrefs.setProperty ("fileType", "aif", nullptr);
    }
}

TEST (QLApplicationSupportFiles, BrokenFilesAreLoggedAndChangeNothing)
{
    TestApplication test;
    test.support.createDirectory();
    // This facility file is cut off in the middle of an attribute. The one in the support folder
    // is parsed, and complained about, even though its values are not merged.
    test.support.getChildFile ("facilityprefs.xml").replaceWithText ("<PROPERTIES><VALUE name=\"valuePrefs\"><valuePrefs sampleRate=");
    test.support.getChildFile ("metatags.json").replaceWithText ("{ nope");
    // The script fills its table and then fails. The sampleRate of 1 must not be taken, so a
    // script that ends in an error contributes nothing.
    test.support.getChildFile ("prefs.lua").replaceWithText ("qlprefs = { sampleRate = 1 } error ('broken prefs')");

    auto& app = test.start();
    // Broken support files are a matter for the log; the user is not stopped by a box.
    EXPECT_EQ (test.alerts.count(), 0);
    EXPECT_TRUE (test.log.contains ("Unable to parse facility prefs"));
    EXPECT_TRUE (test.log.contains ("Unable to parse metatags"));
    EXPECT_EQ ((int) app.valuePrefs["sampleRate"], 48000);
}

TEST (QLApplicationSupportFiles, StoredFilesTheFrameworksReaderNeverFinishesAreSetAsideOrSkipped)
{
    // An instruction followed by text inside an element: the properties file's reader loops on it.
    TestApplication test;
    test.support.createDirectory();
    const auto preferences = test.support.getChildFile ("QLHQPrefsWinBeta.xml");
    // The value before the instruction is well formed, yet nothing of the file is used: it is
    // refused as a whole.
    const juce::String stalling ("<PROPERTIES><VALUE name=\"xferPath\" val=\"/kept\"/><?x?>text</PROPERTIES>");
    preferences.replaceWithText (stalling);
    test.support.getChildFile ("facilityprefs.xml").replaceWithText (stalling);

    auto& app = test.start();
    EXPECT_TRUE (test.log.contains ("Unable to read the XML of " + preferences.getFullPathName()
                                    + ": an instruction inside an element is followed by text")) << test.log.lines().joinIntoString ("\n");
    EXPECT_TRUE (test.log.contains ("Unable to parse facility prefs"));
    // The refused file is kept under a second name with its text unchanged, so the user's settings
    // can still be recovered by hand.
    EXPECT_EQ (preferences.getSiblingFile ("QLHQPrefsWinBeta.xml.unreadable").loadFileAsString(), stalling);
    EXPECT_EQ ((int) app.valuePrefs["sampleRate"], 48000);
}

// A value whose first child holds text followed by an element with children: the properties
// file's reader writes it back on one line, and the framework's writer crashes on that form.
TEST (QLApplicationSupportFiles, StoredFilesTheFrameworksWriterCrashesOnAreSetAsideOrSkipped)
{
    TestApplication test;
    test.support.createDirectory();
    const auto preferences = test.support.getChildFile ("QLHQPrefsWinBeta.xml");
    const juce::String damaged ("<PROPERTIES><VALUE name=\"valuePrefs\"><valuePrefs>text<a><b/></a></valuePrefs></VALUE></PROPERTIES>");
    preferences.replaceWithText (damaged);
    test.common.getChildFile ("Quillon").createDirectory();
    test.common.getChildFile ("Quillon/facilityprefs.xml").replaceWithText (damaged);

    auto& app = test.start();
    const auto log = test.log.lines().joinIntoString ("\n");
    // The log names the value at fault, which tells a reader of a long file where to look.
    EXPECT_TRUE (test.log.contains ("Unable to read the XML of " + preferences.getFullPathName() + ": the value \"valuePrefs\"")) << log;
    EXPECT_TRUE (test.log.contains ("Unable to parse facility prefs")) << log;
    EXPECT_EQ (preferences.getSiblingFile ("QLHQPrefsWinBeta.xml.unreadable").loadFileAsString(), damaged);
    // Unlike the preferences file, a facility file that is refused stays where it is, with its
    // text untouched.
    EXPECT_EQ (test.common.getChildFile ("Quillon/facilityprefs.xml").loadFileAsString(), damaged);
    EXPECT_EQ ((int) app.valuePrefs["sampleRate"], 48000);
}

// The framework's properties file parses the file's raw bytes, whatever their UTF-8, and reads
// past the end of the text on some malformed forms (the fuzz target preferences_files found
// them): a preferences or facility file of bytes that are no UTF-8 is refused before it reads
// them, the preferences file set aside and the defaults used.
TEST (QLApplicationSupportFiles, StoredFilesThatAreNoUtf8AreSetAsideBeforeTheFrameworksReaderSeesThem)
{
    TestApplication test;
    test.support.createDirectory();
    juce::MemoryBlock bytes;
    bytes.loadFromHexString ("3ced414c55456e20616d653d2264695a706c8279646973706c617950722566733e3c99f722");
    const auto preferences = test.support.getChildFile ("QLHQPrefsWinBeta.xml");
    // replaceWithData stores the bytes as they are; going through a string would turn them into
    // valid text and defeat the test.
    ASSERT_TRUE (preferences.replaceWithData (bytes.getData(), bytes.getSize()));
    juce::MemoryBlock facility;
    facility.loadFromHexString ("3c50524f504552544945533ecccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc0b0b0b5d7d2c1c7b22446f6f7273223a205b0b0b55ed");
    ASSERT_TRUE (test.support.getChildFile ("facilityprefs.xml").replaceWithData (facility.getData(), facility.getSize()));

    auto& app = test.start();
    EXPECT_TRUE (test.log.contains ("Unable to read the XML of " + preferences.getFullPathName() + ": the text is not valid UTF-8"))
        << test.log.lines().joinIntoString ("\n");
    juce::MemoryBlock aside;
    EXPECT_TRUE (preferences.getSiblingFile ("QLHQPrefsWinBeta.xml.unreadable").loadFileAsData (aside));
    // Compared as raw bytes, because a string could not hold the invalid ones faithfully.
    EXPECT_EQ (aside, bytes);
    EXPECT_TRUE (test.log.contains ("Unable to parse facility prefs"));
    EXPECT_EQ ((int) app.valuePrefs["sampleRate"], 48000);
}

TEST (QLApplicationSupportFiles, MetatagsFillTheTempTree)
{
    TestApplication test;
    test.support.createDirectory();
    test.support.getChildFile ("metatags.json").replaceWithText (R"({"Mood":["Dark","Calm"],"Era":[]})");

    auto& app = test.start();
    auto metatags = app.temp.getChildWithName ("metatags");
    // "Era" has an empty list but still gets its own node, so two children are expected.
    ASSERT_EQ (metatags.getNumChildren(), 2);
    EXPECT_EQ (metatags.getChild (0)["name"], juce::var ("Mood"));
    // The entries keep their order from the JSON array, so index 1 of "Mood" is "Calm".
    EXPECT_EQ (metatags.getChild (0).getChild (1)["name"], juce::var ("Calm"));
}

TEST (QLApplicationSupportFiles, KeyFilesGiveTheirKeysAndUnreadableOnesNeverTheBuiltInKey)
{
    // A null current means that the file yields no key, and listed is the number of keys the model
    // should report. With a list, the first key is the current one; a single string counts as a
    // list of one.
    struct Case { const char* text; const char* current; int listed; };
    const Case cases[] = {
        { R"({"key":["first","second"]})", "first", 2 },
        { R"({"key":"12345"})", "12345", 1 },
        { "", nullptr, 0 },
        { "not json", nullptr, 0 },
    };

    for (auto& c : cases)
    {
        TestApplication test;
        test.support.createDirectory();
        test.support.getChildFile (".keyfile").replaceWithText (c.text);
        auto& app = test.start();

        EXPECT_EQ (app.getApplicationKeys().size(), c.listed) << c.text;
        if (c.current != nullptr)
            EXPECT_EQ (app.getShortName(), c.current);
        else
            EXPECT_NE (app.getShortName(), QLApplication::getBuiltInApplicationKey()) << c.text;
        // The built-in key is accepted for verification in every case, which is separate from
        // using it as the current key.
        EXPECT_TRUE (app.getVerificationKeys().contains (QLApplication::getBuiltInApplicationKey()));
        // Starting does not rewrite an existing key file, not even an empty or unreadable one.
        EXPECT_EQ (test.support.getChildFile (".keyfile").loadFileAsString(), c.text);
    }
}

TEST (QLApplicationSupportFiles, ANewKeyFileHoldsARandomKeyReadableByItsOwnerOnly)
{
    juce::String keys[2];

    for (auto& key : keys)
    {
        // A new fixture in each round means a new, empty support folder, so both rounds have to
        // create a key file of their own.
        TestApplication test;
        auto& app = test.start();
        auto file = test.support.getChildFile (".keyfile");

        struct stat info {};
        ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & 0777, 0600u);
        auto parsed = juce::JSON::parse (file.loadFileAsString());
        key = parsed["key"].toString();
        EXPECT_TRUE (key.containsOnly ("0123456789"));
        EXPECT_EQ (app.getShortName(), key);
        // Rules out a key that is merely the file's inode number, which anyone able to list the
        // folder could read.
        EXPECT_NE (key, juce::String ((juce::int64) info.st_ino));
    }

    // Two independent starts must not arrive at the same key, which a constant or a fixed seed
    // would give.
    EXPECT_NE (keys[0], keys[1]);
}

TEST (QLApplicationSupportFiles, KeyMappingsFallBackToTheCopyInThePreferencesFile)
{
    TestApplication test;
    auto& app = test.start();
    juce::XmlElement mappings ("KEYMAPPINGS");
    mappings.createNewChildElement ("MAPPING")->setAttribute ("key", "ctrl + Q");

    app.saveKeyMappings (&mappings);
    EXPECT_TRUE (test.support.getChildFile ("keymappings.xml").existsAsFile());
    // No backup file remains after a save that worked.
    EXPECT_FALSE (test.support.getChildFile ("keymappingsbu.xml").exists());

    // With the file gone, loadKeyMappings can only answer from the copy that saveKeyMappings put
    // into the preferences.
    test.support.getChildFile ("keymappings.xml").deleteFile();
    auto loaded = app.loadKeyMappings();
    ASSERT_NE (loaded, nullptr);
    EXPECT_TRUE (loaded->isEquivalentTo (&mappings, false));
}

TEST (QLApplicationSupportFiles, KeyMappingsAFullDiskRefusesKeepTheOldFileAndAreToldOnce)
{
    TestApplication test;
    auto& app = test.start();
    const auto file = test.support.getChildFile ("keymappings.xml");
    juce::XmlElement old ("KEYMAPPINGS");
    old.createNewChildElement ("MAPPING")->setAttribute ("key", "ctrl + Q");
    app.saveKeyMappings (&old);
    const auto before = file.loadFileAsString();
    ASSERT_TRUE (before.contains ("ctrl + Q"));
    // Cleared so that the count below covers the failing saves alone.
    test.alerts.clear();

    juce::XmlElement changed ("KEYMAPPINGS");
    changed.createNewChildElement ("MAPPING")->setAttribute ("key", "ctrl + W");
    {
        // Which call the full disk refuses does not matter: the old file stays as it was.
        const qlfault::Armed full ({ qlfault::Call::write, ENOSPC, test.support.getFullPathName().toStdString(), 0, -1 });
        // Saved twice under the same failure, because a single attempt could not show that the
        // user is told just once.
        app.saveKeyMappings (&changed);
        app.saveKeyMappings (&changed);
        // Proves that the armed failure was really met; otherwise the unchanged file would say
        // nothing.
        EXPECT_GT (qlfault::failures(), 0);
    }
    EXPECT_EQ (file.loadFileAsString(), before);
    juce::StringArray told;
    for (const auto& alert : test.alerts.alerts())
        told.add (alert.title + ": " + alert.text);
    ASSERT_EQ (told.size(), 1) << told.joinIntoString ("\n");
    EXPECT_TRUE (told[0].startsWith ("Write Error: The key commands could not be saved")) << told[0];
    EXPECT_FALSE (test.support.getChildFile ("keymappingsbu.xml").exists());

    // The disk accepts writes again here, so the same call now goes through: an earlier failure
    // does not block later saves.
    app.saveKeyMappings (&changed);
    EXPECT_TRUE (file.loadFileAsString().contains ("ctrl + W"));
}

// Told that the program tries again at the next change, the user made room and quit: the file,
// which is read first, still held the old key commands, and the change was gone at the next start.
TEST (QLApplicationSupportFiles, KeyMappingsWhoseSaveFailedAreWrittenWhenTheProgramEnds)
{
    TestApplication test;
    auto& app = test.start();
    juce::XmlElement old ("KEYMAPPINGS");
    old.createNewChildElement ("MAPPING")->setAttribute ("key", "ctrl + Q");
    app.saveKeyMappings (&old);
    juce::XmlElement changed ("KEYMAPPINGS");
    changed.createNewChildElement ("MAPPING")->setAttribute ("key", "ctrl + W");
    {
        const qlfault::Armed full ({ qlfault::Call::write, ENOSPC, test.support.getFullPathName().toStdString(), 0, -1 });
        app.saveKeyMappings (&changed);
        // Without a refused write there would be no pending change, and the restart below would
        // test an ordinary save.
        EXPECT_GT (qlfault::failures(), 0);
    }

    // Deleting the old model is what writes the pending mappings, and by now the failure is
    // disarmed; the new model then reads them from the file.
    auto& next = test.restart();
    EXPECT_TRUE (test.support.getChildFile ("keymappings.xml").loadFileAsString().contains ("ctrl + W"));
    const auto loaded = next.loadKeyMappings();
    ASSERT_NE (loaded, nullptr);
    EXPECT_TRUE (loaded->isEquivalentTo (&changed, false));
}

// Saves the key mappings over and over, saying so once it began.
QLTEST_CHILD_PROCESS (saveKeyMappingsForEver)
{
    TestApplication test;
    // Has to follow the fixture's constructor, which sets an override of its own, and come before
    // start(), which reads it.
    QLApplication::setSupportFolderOverride (juce::File (arguments[0]));
    auto& app = test.start();
    juce::XmlElement mappings ("KEYMAPPINGS");
    // Two hundred entries give the parent a number to check: a file cut short would either not
    // parse or hold fewer.
    for (int i = 0; i < 200; ++i)
        mappings.createNewChildElement ("MAPPING")->setAttribute ("key", "ctrl + " + juce::String (i));
    // One complete save comes before the message, so the parent can rely on a whole file being
    // there whenever it kills.
    app.saveKeyMappings (&mappings);
    std::printf ("saving\n");
    // Output to a pipe is buffered; without the flush the line would stay in this process, which
    // never returns from its loop.
    std::fflush (stdout);
    for (;;)
        app.saveKeyMappings (&mappings);
}

// A kill in the middle of a save used to leave no keymappings.xml at all now and then (it was
// deleted before the backup was moved over it); what a killed save leaves is gone at the next start.
TEST (QLApplicationSupportFiles, KillsDuringKeyMappingSavesLeaveTheFileWholeAndNoCopyAfterTheNextStart)
{
    qltest::TempFolder parent;
    const auto support = parent.child ("REVedoDuru");
    const auto file = support.getChildFile ("keymappings.xml");
    auto& random = juce::Random::getSystemRandom();
    // All rounds use the same folder, so a later child starts among whatever the kill before it
    // left behind.
    for (int kill = 0; kill < 12; ++kill)
    {
        qltest::ChildProcess child ("saveKeyMappingsForEver", { support.getFullPathName() });
        juce::String line;
        ASSERT_TRUE (child.readLine (line, qltest::waitMilliseconds) && line == "saving") << line;
        // A random wait of 0 to 19 ms lets the kills land at different points of a save.
        juce::Thread::sleep (random.nextInt (20));
        ASSERT_TRUE (child.kill());
        auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr) << "after kill " << kill;
        EXPECT_EQ (xml->getNumChildElements(), 200) << "after kill " << kill;
    }

    // Copies are older than a start when they were made in an earlier second.
    const auto lastKill = juce::Time::getCurrentTime().toMilliseconds() / 1000;
    ASSERT_TRUE (qltest::waitUntil ([&] { return juce::Time::getCurrentTime().toMilliseconds() / 1000 > lastKill; }));
    qltest::ChildProcess next ("startOnSupportFolder", { support.getFullPathName() });
    juce::String line;
    // Reads until the child's output ends, so the folder is inspected after its start has run its
    // course.
    while (next.readLine (line, qltest::waitMilliseconds))
        ;
    EXPECT_EQ (next.waitForExit (qltest::waitMilliseconds), 0);
    EXPECT_EQ (support.findChildFiles (juce::File::findFiles, false, ".*_temp*").size(), 0);
    EXPECT_TRUE (file.existsAsFile());
}

// The hidden copies that killed saves of earlier versions left: of files that lived a moment only
// ("savedsearches_tmp.xml", "metatags.json.tmp") or a first save. Each goes at the next start; a
// copy that a running writer holds, and a file only named like one, stay.
TEST (QLApplicationSupportFolder, HiddenCopiesKilledSavesLeftGoAtTheNextStart)
{
    qltest::TempFolder parent;
    const auto support = parent.child ("REVedoDuru");
    ASSERT_TRUE (support.createDirectory());
    // These share one shape: a leading dot, a known base name, "_temp" with hexadecimal digits,
    // and an extension.
    const juce::StringArray stale { ".savedsearches_tmp_temp3c4d5e6f.xml", ".metatags.json_temp1a2b.tmp",
                                    ".savedsearches_temp9a8b.xml", ".keymappingsbu_tempab12.xml" };
    // Near misses: the first has letters after "_temp" that are no hexadecimal digits and a base
    // name of its own, the second lacks the leading dot.
    const juce::StringArray kept { ".notes_tempzz.txt", "savedsearches_temp1a2b.xml" };
    for (const auto& name : stale)
        support.getChildFile (name).replaceWithText ("<half");
    for (const auto& name : kept)
        support.getChildFile (name).replaceWithText ("mine");
    const auto held = support.getChildFile (".metatags_temp77aa.json");
    // The descriptor marks the copy as in use for as long as it stays open, so it is closed only
    // after the child has ended.
    const int holder = QLReplacementCopy::holdCopy (held);
    ASSERT_GE (holder, 0);
    // Dates all the files back, so age speaks against every one of them and what stays does so for
    // its name or its holder. This has to come after the writes, which would renew the times.
    for (const auto& entry : juce::RangedDirectoryIterator (support, false, "*", juce::File::findFiles))
        entry.getFile().setLastModificationTime (juce::Time (2020, 0, 1, 0, 0));

    qltest::ChildProcess child ("startOnSupportFolder", { support.getFullPathName() });
    juce::String line;
    while (child.readLine (line, qltest::waitMilliseconds))
        ;
    EXPECT_EQ (child.waitForExit (qltest::waitMilliseconds), 0);
    ::close (holder);

    for (const auto& name : stale)
        EXPECT_FALSE (support.getChildFile (name).exists()) << name;
    for (const auto& name : kept)
        EXPECT_TRUE (support.getChildFile (name).existsAsFile()) << name;
    EXPECT_TRUE (held.existsAsFile());
}

TEST (QLApplicationSupportFiles, SnapshotsKeepTheThreeNewestBeforeWritingAnother)
{
    TestApplication test;
    auto& app = test.start();
    auto folder = test.support.getChildFile ("DSP_STATE");
    folder.createDirectory();

    // The pause gives the files distinct modification times; without it, which ones count as
    // newest would be left to chance.
    for (int i = 0; i < 4; ++i)
    {
        folder.getChildFile ("old" + juce::String (i) + ".xml").replaceWithText ("<a/>");
        juce::Thread::sleep (20);
    }
    folder.getChildFile ("notes.txt").replaceWithText ("other");

    juce::ValueTree state ("chain");
    state.setProperty ("slot", 1, nullptr);
    // The older snapshots are thinned out before the new one is written: old0 goes, and old1,
    // old2, old3 and the new file remain.
    app.saveDSPState (state);
    // An invalid tree still thins the folder, so old1 goes, but writes nothing. That leaves old2,
    // old3, the first snapshot and notes.txt.
    app.saveDSPState ({});

    auto files = folder.findChildFiles (juce::File::findFiles, false, "*");
    // Four includes notes.txt, which is no snapshot and is neither counted nor deleted by the
    // thinning.
    EXPECT_EQ (files.size(), 4);
    EXPECT_FALSE (folder.getChildFile ("old0.xml").exists());
    EXPECT_FALSE (folder.getChildFile ("old1.xml").exists());
}

TEST (QLApplicationSupportFiles, SnapshotNamesAreCompactLocalTimesWithTheirOffset)
{
    {
        qltest::ScopedTimeZone utc ("UTC");
        // Months count from 0 in juce::Time, so 11 is December and appears as 12; milliseconds
        // always take three digits, as the second name shows with 000.
        EXPECT_EQ (QLApplication::dspStateFileName (juce::Time (2026, 11, 16, 4, 5, 6, 789, true)),
                   "20261216T040506.789Z.xml");
    }
    // A zone with a half-hour offset, which shows that the minutes are written too: +0530, where
    // UTC gets a plain Z.
    qltest::ScopedTimeZone east ("Asia/Kolkata");
    EXPECT_EQ (QLApplication::dspStateFileName (juce::Time (2026, 0, 2, 3, 4, 5, 0, true)),
               "20260102T030405.000+0530.xml");
}

TEST (QLApplicationSupportFiles, LookupScriptsAreCopiedOnceAndUserCopiesStay)
{
    TestApplication test;
    auto shipped = test.program.getChildFile ("Resources/QLScripts");
    shipped.createDirectory();
    shipped.getChildFile ("_facilitylookups.lua").replaceWithText ("-- shipped");
    shipped.getChildFile ("_vendorlookups.lua").replaceWithText ("-- shipped");
    // One of the two scripts is already in the user's folder with other text, so one start covers
    // both the copy and the refusal to overwrite.
    test.support.getChildFile ("Scripts").createDirectory();
    test.support.getChildFile ("Scripts/_vendorlookups.lua").replaceWithText ("-- mine");

    test.start();
    EXPECT_EQ (test.support.getChildFile ("Scripts/_facilitylookups.lua").loadFileAsString(), "-- shipped");
    EXPECT_EQ (test.support.getChildFile ("Scripts/_vendorlookups.lua").loadFileAsString(), "-- mine");
}

//==============================================================================
TEST (QLApplicationSupportFolder, QlconfigChoosesTheFolder)
{
    // expectedChild is "user" for the ordinary support folder, "absolute" for the custom path, and
    // otherwise the folder beside the program.
    struct Case { const char* script; const char* expectedChild; bool luaError; };
    // The keyword is matched whatever its case, and an empty string or a value that is no string
    // falls back to the ordinary folder. In the fourth case the script fails after the assignment:
    // the chosen folder still counts, and the error is shown as well.
    const Case cases[] = {
        { "supportFolder = 'CURRENTEXECUTABLE'", "program/REVedoDuru", false },
        { "supportFolder = ''", "user", false },
        { "supportFolder = {}", "user", false },
        { "supportFolder = 'currentExecutable'\nerror('late')", "program/REVedoDuru", true },
        { "supportFolder = 'custom'", "absolute", false },
    };

    for (auto& c : cases)
    {
        TestApplication test;
        auto custom = test.program.getChildFile ("custom place");
        juce::String script (c.script);
        // The table cannot know the temporary path, so it is put in here; its blank also checks
        // that the path is taken whole.
        script = script.replace ("'custom'", "'" + custom.getFullPathName() + "'");
        test.program.getChildFile ("qlconfig.lua").replaceWithText (script);
        auto& app = test.start();

        juce::String expected (c.expectedChild);
        auto folder = expected == "user" ? test.support
                    : expected == "absolute" ? custom
                    : test.program.getChildFile ("REVedoDuru");
        EXPECT_EQ (app.getSupportFolder(), folder) << c.script;
        EXPECT_TRUE (folder.isDirectory());

        bool shownLuaError = false;
        for (auto& alert : test.alerts.alerts())
            shownLuaError |= alert.title == "Lua Execution Error";
        EXPECT_EQ (shownLuaError, c.luaError) << c.script;
    }
}

TEST (QLApplicationSupportFolder, TheFolderIsTheUsersAloneAlsoWhenAnEarlierVersionMadeItOpen)
{
    // Uses lstat, so a link would be judged itself and not its target. A failure gives 07777,
    // which no mode masked with 0777 can equal.
    auto mode = [] (const juce::File& file)
    {
        struct stat info {};
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (unsigned) (info.st_mode & 0777) : 07777u;
    };

    {
        TestApplication fresh;
        fresh.start();
        EXPECT_EQ (mode (fresh.support), 0700u);
    }

    // An existing user's folder, as earlier versions left it: open, with stores readable by all.
    TestApplication test;
    ASSERT_TRUE (test.support.createDirectory());
    ::chmod (test.support.getFullPathName().toRawUTF8(), 0755);
    // The file keeps its content: the start narrows the mode of the folder around it, which is
    // enough to keep others out.
    auto store = test.support.getChildFile ("qlmetrics.sqlite");
    ASSERT_TRUE (store.replaceWithText ("store"));
    auto& app = test.start();
    EXPECT_EQ (app.getSupportFolder(), test.support);
    EXPECT_EQ (mode (test.support), 0700u);
    EXPECT_EQ (store.loadFileAsString(), "store");
}

TEST (QLApplicationSupportFolder, AFolderThatCannotBeMadeIsReportedAndQuits)
{
    struct Case { bool viaConfig; const char* text; };
    for (auto c : { Case { false, "Unable to create the support folder:" }, Case { true, "Unable to create the QLData support folder" } })
    {
        TestApplication test;
        // A plain file in the place of the parent folder makes the creation fail for root as well,
        // where mode bits would not.
        auto blocker = test.program.getChildFile ("plainfile");
        blocker.replaceWithText ("x");
        auto impossible = blocker.getChildFile ("REVedoDuru");
        if (c.viaConfig)
            test.program.getChildFile ("qlconfig.lua").replaceWithText ("supportFolder = '" + impossible.getFullPathName() + "'");
        else
            QLApplication::setSupportFolderOverride (impossible);

        test.start();
        ASSERT_GE (test.alerts.count(), 1);
        auto alert = test.alerts.alerts()[0];
        EXPECT_EQ (alert.title, "Support Folder Error");
        // The message for a configured folder is complete as it stands; the other one ends with
        // the path that could not be made.
        EXPECT_EQ (alert.text, c.viaConfig ? juce::String (c.text) : c.text + impossible.getFullPathName());
        EXPECT_GE (test.quitRequests, 1);
    }
}

// A folder that refuses files: as root the mode bits do not stop a write, so the child gives up
// root before it starts the model in a folder it does not own.
QLTEST_CHILD_PROCESS (readOnlySupportFolder)
{
    juce::File folder (arguments[0]);
    // The group goes first, because after setuid the process would no longer have the right to
    // change it. Exit code 3 makes the parent's check fail instead of letting the test pass as
    // root.
    if (::getuid() == 0 && (::setgid (65534) != 0 || ::setuid (65534) != 0))
        return 3;

    // Built after the change of user, so its temporary folders belong to the user that has to
    // write in them.
    TestApplication test;
    QLApplication::setSupportFolderOverride (folder);
    test.start();
    // One line per alert, title and text divided by a bar, is what the parent compares.
    for (auto& alert : test.alerts.alerts())
        std::printf ("alert:%s|%s\n", alert.title.toRawUTF8(), alert.text.toRawUTF8());
    std::printf ("quit:%d\n", test.quitRequests);
    std::fflush (stdout);
    return 0;
}

TEST (QLApplicationSupportFolder, AReadOnlyFolderShowsWriteErrorAndQuits)
{
    qltest::TempFolder parent;
    auto folder = parent.child ("REVedoDuru");
    // The parent folder is opened to 0755 so that a child running as another user can reach this
    // one, which at 0555 can be entered and listed but not written.
    folder.createDirectory();
    ::chmod (parent.get().getFullPathName().toRawUTF8(), 0755);
    ::chmod (folder.getFullPathName().toRawUTF8(), 0555);

    qltest::ChildProcess child ("readOnlySupportFolder", { folder.getFullPathName() });
    juce::StringArray lines;
    juce::String line;
    while (child.readLine (line, qltest::waitMilliseconds))
        lines.add (line);
    EXPECT_EQ (child.waitForExit (qltest::waitMilliseconds), 0);
    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);

    EXPECT_TRUE (lines.contains ("alert:Write Error|You have tried to launch the application from a location that doesn't have "
                                 "read/write access.  Please copy the application or fix the permissions and try again."))
        << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines.contains ("quit:1"));
}

// Starts the model on the support folder arguments[0] and says so.
QLTEST_CHILD_PROCESS (startOnSupportFolder)
{
    // Shared by several tests, which prepare the folder beforehand and look at it after the exit.
    // The fixture's own support folder is replaced before the start.
    TestApplication test;
    QLApplication::setSupportFolderOverride (juce::File (arguments[0]));
    test.start();
    std::printf ("started\n");
    std::fflush (stdout);
    return 0;
}

// A settings file that is not what its name says (a FIFO, which blocks whoever opens it to read
// until someone writes; a link to /dev/zero, which never ends) does not hold up the start, nor
// fill memory: each is passed over.
TEST (QLApplicationSupportFolder, SettingsFilesThatAreNoFilesDoNotHoldUpTheStart)
{
    for (auto* name : { "QLHQPrefsWinBeta.xml", "metatags.json", ".keyfile", "facilityprefs.xml" })
        for (bool fifo : { true, false })
        {
            SCOPED_TRACE (juce::String (name) + (fifo ? " as a FIFO" : " linked to /dev/zero"));
            // Here the temporary folder itself is the support folder, so the odd file is in place
            // before the model first looks.
            qltest::TempFolder support;
            const auto path = support.get().getChildFile (name).getFullPathName();
            ASSERT_EQ (fifo ? ::mkfifo (path.toRawUTF8(), 0600) : ::symlink ("/dev/zero", path.toRawUTF8()), 0);

            qltest::ChildProcess child ("startOnSupportFolder", { support.get().getFullPathName() });
            juce::StringArray lines;
            juce::String line;
            // Reading with a time limit in another process turns a start that hangs into a failed
            // check; in this process it would hold up the whole run.
            while (child.readLine (line, qltest::waitMilliseconds))
                lines.add (line);
            EXPECT_TRUE (lines.contains ("started")) << lines.joinIntoString ("\n");
            EXPECT_EQ (child.waitForExit (qltest::waitMilliseconds), 0);
        }
}

TEST (QLApplicationSupportFolder, ASharedModuleFolderIsSearchedOnlyWhenOthersCannotWriteIt)
{
    // The two modes differ in the write bits for group and others, which decide whether modules
    // are loaded from the folder.
    for (auto mode : { 0755, 0777 })
    {
        TestApplication test;
        auto shared = test.common.getChildFile ("REVedoDuru");
        shared.createDirectory();
        ::chmod (shared.getFullPathName().toRawUTF8(), (mode_t) mode);
        test.start();

        auto* L = QLLua::getInstance()->getLuaState();
        lua_getglobal (L, "package");
        lua_getfield (L, -1, "path");
        // The pointer from lua_tostring is good while the value is on the stack, so the text is
        // copied before lua_settop clears it.
        juce::String path (lua_tostring (L, -1));
        lua_settop (L, 0);

        // When accepted, the shared folder comes first, ahead of the user's own, so its modules
        // win over others of the same name.
        EXPECT_EQ (path.startsWith (shared.getFullPathName() + "/?.lua;" + test.support.getFullPathName()), mode == 0755) << path;
        EXPECT_EQ (path.contains (shared.getFullPathName()), mode == 0755);
        EXPECT_EQ (test.log.contains ("Shared Lua folder skipped"), mode == 0777);
        // The Lua instance outlives the fixture's model; without deleting it, the second round
        // would see the search path of the first.
        QLLua::deleteInstance();
    }
}

//==============================================================================
TEST (QLApplicationFields, LuaModifiersReplaceTheListsOnce)
{
    TestApplication test;
    auto& app = test.start();
    auto* L = QLLua::getInstance()->getLuaState();

    // An empty table for one list and a filled one for the other: the first leaves the seven
    // default names in place, the second replaces its defaults.
    luaL_dostring (L, "qlmodifiers = { IgnoredFields = {}, IgnoredFilterFields = { 'Mood' } }");
    EXPECT_EQ (app.getIgnoredFields().size(), 7);
    EXPECT_EQ (app.getIgnoredFilterFields().joinIntoString (","), "Mood");
    // Asked again on purpose: a second call must not add the script's names to the list once more.
    EXPECT_EQ (app.getIgnoredFilterFields().joinIntoString (","), "Mood");
    EXPECT_EQ (app.getIgnoredFields().size(), 7);
    EXPECT_EQ (app.getAvidFields().size(), 24);
    EXPECT_EQ (app.getDisplayFields().joinIntoString (","), "Artwork,Filename,Description,Duration,Library");
}

TEST (QLApplicationFields, AnIgnoredFieldTableIsTakenExactly)
{
    TestApplication test;
    auto& app = test.start();
    // A table with one entry replaces all seven defaults; nothing is merged.
    luaL_dostring (QLLua::getInstance()->getLuaState(), "qlmodifiers = { IgnoredFields = { 'Notes' } }");
    EXPECT_EQ (app.getIgnoredFields().joinIntoString (","), "Notes");
}

TEST (QLApplicationFields, DisplayMappingsKeepTheFirstPairOfADisplayName)
{
    TestApplication test;
    auto& app = test.start();
    EXPECT_EQ (app.localise ("Mood"), "Mood");

    // Two fields claim the same display name. Lua does not define the order in which a table is
    // walked, so the test cannot say which pair comes first.
    luaL_dostring (QLLua::getInstance()->getLuaState(), "qlmodifiers = { DisplayMappings = { Mood = 'Feel', Notes = 'Feel' } }");
    // Called by hand because the script set its table after the start.
    app.loadDisplayMappings();

    // Adds two truth values: exactly one field may carry the name, or delocalise could not lead
    // back to a single field.
    int mapped = (app.localise ("Mood") == "Feel") + (app.localise ("Notes") == "Feel");
    EXPECT_EQ (mapped, 1);
    EXPECT_EQ (app.localise ("Feel"), "Feel");
    auto field = app.delocalise ("Feel");
    EXPECT_TRUE (field == "Mood" || field == "Notes");
    // Whichever field won, the way there and back has to agree.
    EXPECT_EQ (app.localise (field), "Feel");
}
}
