#include "QLTestSupport.h"

#include <map>

// Every save of the program goes through the checked writer (writeFileWhole / QLReplacementCopy).
// The framework's own writers tell a failed or short write through a status nobody reads, or not
// at all, and leave an empty or cut file in place of the old one: none may come back.
namespace
{
juce::Array<juce::File> sweptSources()
{
    juce::Array<juce::File> files;
    const juce::File root (QL_SOURCE_ROOT);
    for (auto* folder : { "src", "companions" })
        for (const auto& entry : juce::RangedDirectoryIterator (root.getChildFile (folder), true, "*.cpp;*.cc;*.c;*.h;*.hpp;*.mm"))
            files.add (entry.getFile());
    return files;
}

// Where a plain file stream stands, and why it is no save: each reads the stream's status.
const std::map<juce::String, const char*> fileStreamUsers {
    { "src/audition/writers/QLPCMHeaderWriter.cpp", "mends a written header in place, its status read" },
    { "src/audition/io/QLWriteAudioOutput.cpp", "a recording's stream, its status read" },
    { "src/metadata/formats/PCMReaderWriting.cpp", "journalled edits in place, each status read" },
    { "src/platform/audio/QLNullAudioIODeviceType.cpp", "the stand-in sound card's recording, its status read" },
    { "src/scanning/dialogs/QLImportLogFile.cpp", "appends to the import log, its status read" },
    { "src/app/startup/QLMessageGapLog.cpp", "appends to a diagnostic log" },
    { "src/app/startup/QLMessageGapLog.h", "appends to a diagnostic log" },
    { "src/platform/alerts/QLAlertPresenter.cpp", "appends the alerts of stand-in hosts" },
    { "src/scripting/stdlib/files/LuaFileWriter.cpp", "a script's own stream, its writes' results handed back" },
    { "src/scripting/stdlib/files/LuaFileWriter.h", "a script's own stream, its writes' results handed back" },
};

/** Where the text names the framework's plain file stream (its checked wrapper aside). */
bool namesPlainFileStream (const juce::String& text)
{
    for (int at = text.indexOf ("FileOutputStream"); at >= 0; at = text.indexOf (at + 1, "FileOutputStream"))
        if (! text.substring (juce::jmax (0, at - 9), at).endsWith ("QLChecked"))
            return true;
    return false;
}
}

TEST (SaveWritersSweep, NoSaveGoesAroundTheCheckedWriter)
{
    const juce::File root (QL_SOURCE_ROOT);
    const auto files = sweptSources();
    ASSERT_GT (files.size(), 1000);

    juce::StringArray found;
    for (const auto& file : files)
    {
        const auto path = file.getRelativePathFrom (root).replaceCharacter ('\\', '/');
        const auto text = file.loadFileAsString();
        for (auto* call : { "replaceWithText", "replaceWithData", "appendText", "appendData", "std::ofstream", "std::fstream" })
            if (text.contains (call))
                found.add (path + ": " + call);
        for (int at = text.indexOf ("fopen"); at >= 0; at = text.indexOf (at + 1, "fopen"))
        {
            const auto call = text.substring (at).upToFirstOccurrenceOf (";", false, false);
            if (call.contains ("\"w") || call.contains ("\"a"))
                found.add (path + ": fopen for writing");
        }
        if (namesPlainFileStream (text) && fileStreamUsers.count (path) == 0)
            found.add (path + ": juce::FileOutputStream");
    }
    EXPECT_TRUE (found.isEmpty()) << found.joinIntoString ("\n");

    // A stream listed here that has gone needs no place on the list.
    for (const auto& [path, why] : fileStreamUsers)
        EXPECT_TRUE (namesPlainFileStream (root.getChildFile (path).loadFileAsString())) << path << " (" << why << ")";
}
