#include "QLTestSupport.h"

#include <algorithm>
#include <map>
#include <regex>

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
};

// Where a file is made, opened for writing or given its name by the system's own calls, and why
// that is no save going around the checked writer.
const std::map<juce::String, const char*> systemCallWriters {
    { "src/platform/files/FileReplacement.cpp", "the checked writer itself" },
    { "src/platform/files/WholeFileCopy.cpp", "the checked copy and move" },
    { "src/platform/files/QLCheckedFileOutputStream.cpp", "the checked stream: every write and the close recorded" },
    { "src/metadata/formats/PCMReaderWriting.cpp", "journalled edits in place of a sound file, each step checked" },
    { "src/database/stores/QLDBBackup.cpp", "a backup SQLite wrote, synced, then renamed over the old one" },
    { "src/database/sqlite_controller/QLSQLiteControllerFiles.cpp", "a new library SQLite made under a held hidden name, linked into place" },
    { "src/foundation/files/QLRenamer.cpp", "renames the user's files as asked, undone as a whole when one fails" },
    { "src/transfer/conversion/QLFileConversion.cpp", "puts the converted files in place, each rename checked" },
    { "src/scanning/scanstate/QLScanCrashMarker.cpp", "the scan's crash marker, rewritten for each file, each write checked" },
    { "src/platform/spelling/QLSpellingEngine.cpp", "a lexicon's lock file and a new empty lexicon" },
    { "src/platform/system/QLSystemFolders.cpp", "the start's write probe, each step checked" },
    { "src/app/preferences/QLPrivateFile.cpp", "an empty private file made for the writer that follows" },
    { "src/platform/crash/QLCrashHandler.cpp", "the crash report, written from the signal handler" },
    { "src/platform/shm/SharedFileMapping.cpp", "the shared memory of the companions' channel" },
    { "src/platform/process/QLDetachedProcess.cpp", "a started helper's output sent to /dev/null" },
    { "src/spotting/transfer/QLSpotTransfer.cpp", "a transfer's log, made new and appended to" },
};

/** Whether the text calls one of the system's own file writes: a file made or opened for writing,
    or a name given to one. */
bool callsSystemWrites (const std::string& text)
{
    static const std::regex calls (R"((^|[^A-Za-z0-9_])(std)?::(rename|renameat|renameat2|link|linkat)\s*\()"
                                   R"(|\bmk(o|s)?stemps?\s*\(|\bcreat\s*\(|open(at)?\s*\([^;]*O_(WRONLY|RDWR|CREAT|TRUNC))");
    return std::regex_search (text, calls);
}

/** Whether the text makes the framework's file logger with a cut of its file at start: a third
    argument other than 0 (no old log kept) or -1 (no cut), or none (the framework's 128 KiB). */
bool makesCuttingLogger (const std::string& text)
{
    static const std::regex made (R"(FileLogger\s*>\s*\(([^;]*)\)\s*\)?\s*;)");
    static const std::regex noCut (R"(,\s*(0|-1)\s*\)?\s*$)");
    for (std::sregex_iterator at (text.begin(), text.end(), made), end; at != end; ++at)
    {
        const auto arguments = (*at)[1].str();
        if (std::count (arguments.begin(), arguments.end(), ',') < 2 || ! std::regex_search (arguments, noCut))
            return true;
    }
    return false;
}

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

        // The framework's copies and moves delete the target first and copy through a stream
        // nobody checks; XML written to a file by name, the properties file's own save and its
        // temporary file's replacement the same.
        const auto bytes = text.toStdString();
        static const std::regex frameworkWrites (R"([.>]\s*(copyFileTo|moveFileTo|copyDirectoryTo|replaceFileIn|overwriteTargetFileWithTemporary|writeToFile)\s*\()"
                                                 R"(|[.>]\s*writeTo\s*\(\s*[A-Za-z_][A-Za-z0-9_]*(File|file|Path|path)\b)"
                                                 R"(|sqlite3_backup_|VACUUM\s+INTO|std::filesystem::(copy|copy_file|rename)\b)");
        for (std::sregex_iterator at (bytes.begin(), bytes.end(), frameworkWrites), end; at != end; ++at)
            found.add (path + ": " + juce::String ((*at)[0].str()).trim());
        if (path.endsWith (".cpp") && text.contains ("juce::PropertiesFile") && ! text.contains ("doNotSave = true"))
            found.add (path + ": juce::PropertiesFile saving itself");
        if (callsSystemWrites (bytes) && systemCallWriters.count (path) == 0)
            found.add (path + ": a file written by system calls");
        // The framework's logger cuts a long log through a stream it never checks.
        if (makesCuttingLogger (bytes))
            found.add (path + ": juce::FileLogger cutting its file");
    }
    EXPECT_TRUE (found.isEmpty()) << found.joinIntoString ("\n");

    // A writer listed here that has gone needs no place on the lists.
    for (const auto& [path, why] : fileStreamUsers)
        EXPECT_TRUE (namesPlainFileStream (root.getChildFile (path).loadFileAsString())) << path << " (" << why << ")";
    for (const auto& [path, why] : systemCallWriters)
        EXPECT_TRUE (callsSystemWrites (root.getChildFile (path).loadFileAsString().toStdString())) << path << " (" << why << ")";
}
