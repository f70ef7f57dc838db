// Library files damaged, emptied or made by someone else, made at test time: the controller refuses
// each with words that name the file, writes nothing into it (judged by cmp), and damage found by a
// read after opening is an error the user sees rather than an end of the rows. sqlite3 judges that
// each damaged file is damaged.
#include "LibraryTestSupport.h"

#include "ExternalTool.h"

#include "platform/alerts/QLAlertPresenter.h"

#include <functional>

namespace
{
using DamagedLibrary = qltest::LibraryFixture;

juce::String sqlite3Says (const juce::File& file, const juce::String& sql)
{
    const auto run = qltest::runExternalTool ({ "sqlite3", file.getFullPathName(), sql },
                                              juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr, 60000);
    return run.started ? run.output.trim() : juce::String ("<sqlite3 did not start>");
}

bool sameBytes (const juce::File& a, const juce::File& b)
{
    const auto run = qltest::runExternalTool ({ "cmp", a.getFullPathName(), b.getFullPathName() });
    return run.finished && run.exitCode == 0;
}

void overwriteBytes (const juce::File& file, juce::int64 offset, const juce::MemoryBlock& bytes)
{
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (out.setPosition (offset));
    ASSERT_TRUE (out.write (bytes.getData(), bytes.getSize()));
}

juce::int64 pageOffset (const juce::File& library, int page)
{
    return (juce::int64) (page - 1) * sqlite3Says (library, "PRAGMA page_size").getLargeIntValue();
}
}

TEST_F (DamagedLibrary, EachIsRefusedUnchangedWithWordsThatNameTheFile)
{
    // A whole library to damage: the template's tables, a few records.
    create ("Good");
    for (int i = 0; i < 20; ++i)
        ASSERT_GT (add ("/Lib/good" + juce::String (i) + ".wav", { { "Description", "a door" } }), 0);
    controller = std::make_unique<QLSQLiteController>();
    const auto good = support.child ("good-copy.sqlite");
    ASSERT_TRUE (libraryFile ("Good").copyFileTo (good));

    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> make;
        const char* refusalSays;
        bool sqliteFindsDamage;
    };

    const Case cases[] = {
        { "zero-length", [] (const juce::File& f) { f.deleteFile(); f.create(); }, "is empty", false },
        { "text", [] (const juce::File& f) { f.replaceWithText ("this is no database, just text that is long enough to look like one"); },
          "is damaged", true },
        { "header", [&] (const juce::File& f)
          {
              good.copyFileTo (f);
              const juce::uint8 badPageSize[] = { 0x00, 0x03 };
              overwriteBytes (f, 16, juce::MemoryBlock (badPageSize, 2));
          }, "is damaged", true },
        { "empty SQLite database", [] (const juce::File& f) { sqlite3Says (f, "PRAGMA user_version=7"); },
          "no library of this program", false },
        { "foreign SQLite database", [] (const juce::File& f) { sqlite3Says (f, "CREATE TABLE notes (text); INSERT INTO notes VALUES ('x')"); },
          "no library of this program", false },
        { "zeroed metadata root page", [&] (const juce::File& f)
          {
              good.copyFileTo (f);
              const int root = sqlite3Says (f, "SELECT rootpage FROM sqlite_master WHERE name = 'Vorlanmetadata'").getIntValue();
              ASSERT_GT (root, 1);
              juce::MemoryBlock zeros ((size_t) sqlite3Says (f, "PRAGMA page_size").getIntValue(), true);
              overwriteBytes (f, pageOffset (f, root), zeros);
          }, "is damaged", true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = libraryFile ("Broken");
        file.deleteFile();
        c.make (file);
        ASSERT_TRUE (file.existsAsFile());
        const auto before = support.child ("before.sqlite");
        ASSERT_TRUE (file.copyFileTo (before));

        controller = std::make_unique<QLSQLiteController>();
        const auto selected = controller->selectDatabase ("Broken");
        EXPECT_TRUE (selected.failed());
        EXPECT_TRUE (selected.getErrorMessage().contains (file.getFullPathName())) << selected.getErrorMessage();
        EXPECT_TRUE (selected.getErrorMessage().contains (c.refusalSays)) << selected.getErrorMessage();
        EXPECT_EQ (controller->getDatabase(), nullptr);

        // Asked to make a library of that name, the controller does not build one into the file.
        EXPECT_TRUE (controller->createDatabase ("Broken", "min", false).failed());
        EXPECT_EQ (controller->getDatabase(), nullptr);
        controller.reset();
        EXPECT_TRUE (sameBytes (before, file)) << "the refused file was changed";

        if (c.sqliteFindsDamage)
            EXPECT_NE (sqlite3Says (file, "PRAGMA integrity_check"), "ok");
    }
}

TEST_F (DamagedLibrary, DamageALaterReadFindsIsShownNamingTheFileAndTheReadFails)
{
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scoped (alerts);

    // Enough records, with long texts, for the record table to span many pages.
    create ("Many");
    const int recordCount = 1500;
    controller->beginTransaction();
    for (int i = 0; i < recordCount; ++i)
        ASSERT_GT (add ("/Lib/many" + juce::String (i) + ".wav", { { "Description", juce::String::repeatedString ("rain on a tin roof ", 20).toRawUTF8() } }), 0);
    controller->endTransaction();
    controller = std::make_unique<QLSQLiteController>();

    // Garbage over a leaf page in the middle of the records: the file opens (its schema, first
    // and last pages are whole) and only a read of every record meets the damage.
    const auto file = libraryFile ("Many");
    const auto leaves = juce::StringArray::fromLines (sqlite3Says (file, "SELECT pageno FROM dbstat WHERE name = 'Vorlanmetadata' "
                                                                          "AND pagetype = 'leaf' ORDER BY pageno"));
    ASSERT_GT (leaves.size(), 3);
    juce::MemoryBlock garbage ((size_t) sqlite3Says (file, "PRAGMA page_size").getIntValue());
    juce::Random random (120);
    random.fillBitsRandomly (garbage.getData(), garbage.getSize());
    overwriteBytes (file, pageOffset (file, leaves[leaves.size() / 2].getIntValue()), garbage);
    ASSERT_NE (sqlite3Says (file, "PRAGMA integrity_check"), "ok");

    ASSERT_TRUE (controller->selectDatabase ("Many").wasOk());
    EXPECT_EQ (alerts.count(), 0);
    controller->whereAll();
    const auto results = controller->getResults();
    EXPECT_NE (results != nullptr ? (int) results->size() : 0, recordCount) << "the damaged library was listed as whole";

    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Database error");
    EXPECT_TRUE (alerts.alerts()[0].text.contains (file.getFullPathName())) << alerts.alerts()[0].text;
    EXPECT_TRUE (alerts.alerts()[0].text.contains ("is damaged"));

    // Once per file: the next read that meets it adds no second box.
    controller->whereAll();
    EXPECT_EQ (alerts.count(), 1);
}
