#include "CommandSweep.h"

#include "ExternalTool.h"

#include "foundation/values/QLCFDictionary.h"
#include "spotting/connectors/QLDAWSpot.h"
#include "transfer/mirror/QLMirrorComponent.h"

// Sounds whose names hold an en dash, accents, CJK and an emoji, scanned by the program, then
// mirrored, transferred, spotted, embedded and loaded into the sampler as the user does it: every
// name written is listed as the bytes the folder holds (python's os.listdir over bytes), every
// text embedded read back by exiftool, and the log holds no assertion of text read wrongly.
namespace
{
const char* const sourceNames[] = {
    "Door Open Squeak \xe2\x80\x93 Hinge",              // en dash
    "Caf\xc3\xa9 Cr\xc3\xa8me Door",                    // accents
    "\xe9\x9b\xa8 \xe5\xb1\x8b\xe6\xa0\xb9 \xe5\xbc\xb7\xe3\x81\x84",   // CJK
    "Bell \xf0\x9f\x94\x94 Ring",                       // emoji
    "Rain Heavy Roof [Close] \xe2\x80\x93 01",          // brackets and an en dash
};

/** The UTF-8 bytes of the text in lower-case hexadecimal, as python's bytes.hex() gives them. */
juce::String hexOf (const juce::String& text)
{
    return juce::String::toHexString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8(), 0);
}

juce::String hexOf (const juce::StringArray& names)
{
    juce::StringArray hex;
    for (auto& name : names)
        hex.add (hexOf (name));
    hex.sort (false);
    return hex.joinIntoString ("\n");
}

/** The names of the files in the folder as python reads them from the directory, as bytes in
    hexadecimal, one a line, sorted. */
juce::String namesIn (const juce::File& folder)
{
    juce::String listed;
    qltest::runToolOrFail ({ "python3", "-c",
                             "import os, sys\n"
                             "for name in sorted (os.listdir (os.fsencode (sys.argv[1]))):\n"
                             "    if os.path.isfile (os.path.join (os.fsencode (sys.argv[1]), name)):\n"
                             "        print (name.hex())",
                             folder.getFullPathName() }, &listed);
    auto lines = juce::StringArray::fromLines (listed.trim());
    lines.removeEmptyStrings();
    lines.sort (false);
    return lines.joinIntoString ("\n");
}

/** The names the program is expected to write: the source names, as given or with what the
    naming's "illegal" table strips (its 128-255 range and brackets), with an ending. */
juce::StringArray expectedNames (const juce::String& ending, bool stripped)
{
    juce::StringArray names;
    for (auto* source : sourceNames)
    {
        auto name = juce::String::fromUTF8 (source);
        if (stripped)
            name = name.removeCharacters (juce::String::fromUTF8 ("\xc3\xa9\xc3\xa8[]"));
        names.add (name + ending);
    }
    for (auto* plain : { "door slam", "rain light", "wind gust" })
        names.add (juce::String (plain) + ending);
    return names;
}

struct NamesOutsideASCII : public sweep::CommandSweep
{
    NamesOutsideASCII()
    {
        closesModalWindows = false;
        for (auto* source : sourceNames)
            EXPECT_TRUE (qltest::writeSineWav (sounds.child (juce::String::fromUTF8 (source) + ".wav"), 48000));
        expectedRows = 8;
    }

    void selectAllRows()
    {
        auto* table = content->getResultsTable();
        table->selectRangeOfRows (0, table->getNumRows() - 1);
    }

    void selectRowOf (const juce::String& filename)
    {
        auto* table = content->getResultsTable();
        for (int row = 0; row < table->getNumRows(); ++row)
            if (auto record = controller->getDatabaseController()->getMetadataForRecID (controller->getDatabaseController()->recIDAtIndex (row), false, false);
                record != nullptr && record->getString ("Filename") == filename)
                table->selectRow (row);
    }

    /** Invokes the command once its target has it enabled (a transfer just ended may still be
        closing). */
    static bool invokeOnceEnabled (int commandID)
    {
        auto* commands = HQInitializer::getCommandManager();
        return qltest::waitUntil ([&]
        {
            juce::ApplicationCommandInfo info (commandID);
            auto* target = commands->getTargetForCommand (commandID, info);
            return target != nullptr && (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
        }) && commands->invokeDirectly (commandID, false);
    }

    /** What the program logged since it started: every line, and the assertions JUCE's string
        class makes when it is given 8-bit text it cannot read. */
    juce::StringArray logLines() const
    {
        return juce::StringArray::fromLines (HQInitializer::getLogFile().loadFileAsString());
    }

    juce::StringArray textAssertions() const
    {
        juce::StringArray found;
        for (auto& line : logLines())
            if (line.contains ("juce_String.cpp") || line.contains ("juce_CharPointer"))
                found.add (line);
        return found;
    }

    /** Mirrors every row to FLAC into the folder, with "Strip illegal characters" as given, as
        the user sets it in the Mirror window. */
    void mirrorToFlac (const juce::File& folder, bool stripIllegals)
    {
        selectAllRows();
        chooser.setAnswer ({ folder });

        struct User : private juce::Timer
        {
            explicit User (bool strip) : stripIllegals (strip)  { startTimer (300); }
            ~User() override  { stopTimer(); }
            void timerCallback() override
            {
                auto* panel = dynamic_cast<QLMirrorComponent*> (juce::Component::getCurrentlyModalComponent());
                if (panel == nullptr || ! panel->isShowing())
                    return;
                auto* type = find<juce::ChoicePropertyComponent> (*panel, [] (auto& row) { return row.getName() == "Final File Type:"; });
                auto* strip = find<juce::BooleanPropertyComponent> (*panel, [] (auto& row) { return row.getName() == "Strip illegal characters:"; });
                if (type == nullptr || strip == nullptr)
                    return;
                if (auto* box = find<juce::ComboBox> (*type, [] (auto&) { return true; }))
                    for (int i = 0; i < box->getNumItems(); ++i)
                        if (box->getItemText (i).equalsIgnoreCase ("flac"))
                            box->setSelectedItemIndex (i, juce::sendNotificationSync);
                auto* tick = find<juce::ToggleButton> (*strip, [] (auto&) { return true; });
                if (tick != nullptr && tick->getToggleState() != stripIllegals)
                    tick->triggerClick();
                const auto settings = panel->getSettingsTree();
                if (tick != nullptr && tick->getToggleState() == stripIllegals && settings["fileType"].toString() == "flac"
                    && (bool) settings["stripIllegals"] == stripIllegals)
                {
                    chosen = true;
                    panel->getOkButton()->triggerClick();
                }
            }
            bool stripIllegals, chosen = false;
        } user (stripIllegals);

        ASSERT_TRUE (HQInitializer::getCommandManager()->invokeDirectly (8367, true));
        ASSERT_TRUE (qltest::waitUntil ([&] { return folder.findChildFiles (juce::File::findFiles, false, "*.flac").size() == 8; }, 120.0))
            << namesIn (folder) << " " << alerts.last();
        EXPECT_TRUE (user.chosen);
    }

    template <typename Type>
    static Type* find (juce::Component& parent, const std::function<bool (Type&)>& wanted)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* found = dynamic_cast<Type*> (child); found != nullptr && wanted (*found))
                return found;
            if (auto* found = find<Type> (*child, wanted))
                return found;
        }
        return nullptr;
    }
};

// Mirror to FLAC, with "Strip illegal characters" on (its default) and off: each name is written
// as the UTF-8 it was read as (the en dash stayed three bytes, not the six of its bytes read as
// Latin-1 and encoded again), the stripping takes only what its table lists.
TEST_F (NamesOutsideASCII, MirrorWritesEveryNameAsTheUTF8ItWasReadAs)
{
    ASSERT_NO_FATAL_FAILURE (start());
    qltest::TempFolder stripped, kept;

    ASSERT_NO_FATAL_FAILURE (mirrorToFlac (stripped.get(), true));
    EXPECT_EQ (namesIn (stripped.get()), hexOf (expectedNames (".flac", true)));

    ASSERT_NO_FATAL_FAILURE (mirrorToFlac (kept.get(), false));
    EXPECT_EQ (namesIn (kept.get()), hexOf (expectedNames (".flac", false)));

    EXPECT_TRUE (textAssertions().isEmpty()) << textAssertions().joinIntoString ("\n");
}

// Transfer Files, Spot to DAW (with no DAW: the files alone) and Load into Sampler Slot 1 name
// their files after the sources' names, in UTF-8; Embed Selected writes a Description holding
// them all, as exiftool reads it back from the user's file.
TEST_F (NamesOutsideASCII, TransferSpotEmbedAndSamplerKeepEveryNameWhole)
{
    ASSERT_NO_FATAL_FAILURE (start());
    qltest::TempFolder transfers;
    auto& valuePrefs = QLApplication::getInstance()->valuePrefs;
    valuePrefs.setProperty ("xferPath", transfers.get().getFullPathName(), nullptr);
    valuePrefs.setProperty ("fileType", "wav", nullptr);
    valuePrefs.setProperty ("filenameLimit", 128, nullptr);
    valuePrefs.setProperty ("useMonoExtension", false, nullptr);
    valuePrefs.setProperty ("stripIllegals", false, nullptr);
    valuePrefs.setProperty ("daw", QLDAWSpot::noDAW, nullptr);

    // Transfer Files: one file per row.
    selectAllRows();
    ASSERT_TRUE (invokeOnceEnabled (8303));
    ASSERT_TRUE (qltest::waitUntil ([&] { return transfers.get().getNumberOfChildFiles (juce::File::findFiles) == 8; }, 120.0)) << alerts.last();
    EXPECT_EQ (namesIn (transfers.get()), hexOf (expectedNames (".wav", false)));

    // Spot to DAW: the same names again, each with its index now that the first is taken.
    selectAllRows();
    ASSERT_TRUE (invokeOnceEnabled (8204));
    ASSERT_TRUE (qltest::waitUntil ([&] { return transfers.get().getNumberOfChildFiles (juce::File::findFiles) == 16; }, 120.0)) << alerts.last();
    auto bothRuns = expectedNames (".wav", false);
    bothRuns.addArray (expectedNames ("-1.wav", false));
    EXPECT_EQ (namesIn (transfers.get()), hexOf (bothRuns));

    // Embed Selected: a Description made of the names, written into the user's own file.
    const auto sound = juce::String::fromUTF8 (sourceNames[4]);
    const auto source = sound + ".wav";
    juce::StringArray allNames;
    for (auto* name : sourceNames)
        allNames.add (juce::String::fromUTF8 (name));
    const auto description = allNames.joinIntoString (" / ");
    const auto library = QLApplication::getInstance()->getSupportFolder().getChildFile ("Databases/Lab.sqlite");
    ASSERT_TRUE (qltest::runToolOrFail ({ "sqlite3", library.getFullPathName(), "UPDATE Vorlanmetadata SET Description = '"
                                          + description + "' WHERE Filename = '" + source + "'" }));
    content->getResultsTable()->deselectAllRows();
    selectRowOf (source);
    ASSERT_EQ (content->getResultsTable()->getNumSelectedRows(), 1);
    ASSERT_TRUE (invokeOnceEnabled (8233));
    juce::String embedded;
    ASSERT_TRUE (qltest::waitUntil ([&]
    {
        embedded = qltest::runExternalTool ({ "exiftool", "-charset", "UTF8", "-s", "-s", "-s", "-Description",
                                              sounds.child (source).getFullPathName() }).output.trim();
        return embedded.isNotEmpty();
    }, 60.0));
    EXPECT_EQ (hexOf (embedded), hexOf (description)) << embedded;

    // Load into Sampler Slot 1, the same sound: its memory copy is named after it, without the
    // brackets the naming strips. The embed let the player go; choosing the row loads it again.
    content->getResultsTable()->deselectAllRows();
    selectRowOf (source);
    ASSERT_TRUE (invokeOnceEnabled (12427));
    const auto memoryName = "/" + sound.removeCharacters ("[]") + ".memory";
    ASSERT_TRUE (qltest::waitUntil ([&]
    {
        for (auto& line : logLines())
            if (line.startsWith ("Generated FilePath:") && line.endsWith (".memory"))
                return true;
        return false;
    }, 60.0));
    juce::StringArray memoryPaths;
    for (auto& line : logLines())
        if (line.startsWith ("Generated FilePath:") && line.endsWith (".memory"))
            memoryPaths.add (hexOf (line.fromLastOccurrenceOf ("/", true, false)));
    EXPECT_EQ (memoryPaths.joinIntoString ("\n"), hexOf (memoryName));

    EXPECT_TRUE (textAssertions().isEmpty()) << textAssertions().joinIntoString ("\n");
}
}
