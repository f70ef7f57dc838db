/*
 * Turns the file names and paths in a text export into files on this machine. run walks the chosen
 * folder and fills two tables, sounds keyed by a hash of their lower-cased name and pictures keyed
 * by their folder; the lookups read them back through statements prepared in the constructor.
 * findFileForRecord goes by the row's own path when it has one and otherwise tries the folder of
 * the last find before the index, so its answer can depend on the rows before it. fileForRecord
 * needs neither index nor instance.
 */
#include "scanning/text/QLPreScanner.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SQLiteValues.h"
#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFURL.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "transfer/relink/QLFileLinker.h"
#include "waveform/pathhash/QLPathHash.h"
#include "widgets/picturecodec/QLFreeImageCodec.h"

#include <boost/make_shared.hpp>

namespace
{
void preScannerAssertion (const juce::String& what, int line)
{
    juce::Logger::writeToLog ("JUCE Assertion failure in core/QLPreScanner:" + juce::String (line) + " " + what);
}

// Row values keep their enclosing quotes in the record, so they come off here before a path is
// built.
juce::String preScanRecordText (const boost::shared_ptr<QLCFDictionary>& record, const char* key)
{
    return QLPreScanner::unquoted (record->getString (key));
}

bool preScanIsWindowsPath (const juce::String& path)
{
    return path.length() > 3 && path[1] == ':' && path[2] == '\\';
}
}

QLPreScanner::QLPreScanner (const juce::File& root)
    : juce::ThreadWithProgressWindow ("Prescanning Audio Files", false, true, 10000), rootFolder (root)
{
    if (! root.exists())
        preScannerAssertion ("root folder missing", __LINE__);
    lastFolder = root.getFullPathName();

    database = std::make_unique<QLSQLite>();
    const auto file = indexFile();
    // An index left by an earlier import has to go first: the tables are made only if missing, and
    // INSERT OR IGNORE would keep the old paths.
    file.deleteFile();
    if (database->open (file.getFullPathName(), false).isNotEmpty())
        preScannerAssertion ("cannot open the index", __LINE__);

    // _FileHash is the hash of the name, not of the contents. Being UNIQUE, it keeps one path per
    // name: after A/boom.wav, B/Boom.WAV is ignored.
    database->execute ("CREATE TABLE IF NOT EXISTS `tracks` (`FilePath` TEXT,`_FileHash` TEXT UNIQUE)");
    database->execute ("CREATE TABLE IF NOT EXISTS `artwork` (`ParentDir` TEXT, `Picture` BLOB)");
    database->execute ("CREATE INDEX IF NOT EXISTS `artworkdir` on `artwork` (`ParentDir`)");
    // SQLite no longer waits for the disk, which speeds up the inserts; a power cut could spoil
    // the file, but each pre-scan starts a new one.
    database->execute ("PRAGMA synchronous=OFF");

    // Preparing needs the tables to exist. A statement that fails stays null, and the methods
    // using it test for that.
    insertTrack = database->prepare ("INSERT OR IGNORE INTO `tracks` (`FilePath`,`_FileHash`) VALUES (?,?)");
    insertArtwork = database->prepare ("INSERT INTO `artwork` (`ParentDir`,`Picture`) VALUES (?,?)");
    selectTrack = database->prepare ("SELECT `FilePath` from `tracks` where `_FileHash` = ?");
    selectArtwork = database->prepare ("SELECT `Picture` from `artwork` where `ParentDir` = ? limit 1");
    for (auto* statement : { insertTrack.get(), insertArtwork.get(), selectTrack.get(), selectArtwork.get() })
        if (statement == nullptr)
            preScannerAssertion ("statement does not prepare", __LINE__);
}

QLPreScanner::~QLPreScanner()
{
    stopThread (10000);
    // Statements go before the connection, since SQLite cannot fully close one that still has
    // them; the thread that uses them is stopped first.
    insertTrack.reset();
    insertArtwork.reset();
    selectTrack.reset();
    selectArtwork.reset();
    database.reset();
}

juce::File QLPreScanner::indexFile()
{
    return QLApplication::getInstance()->getSupportFolder().getChildFile ("import.sqlite");
}

void QLPreScanner::run()
{
    scanFolder (rootFolder);
}

void QLPreScanner::scanFolder (const juce::File& folder)
{
    if (! folder.isDirectory())
        preScannerAssertion ("not a folder", __LINE__);
    setStatusMessage (folder.getFullPathName().getLastCharacters (200));

    // The iterator does not recurse; scanFolder calls itself instead, so a hidden folder is
    // skipped with all it contains.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        if (threadShouldExit())
            return;
        const auto& file = entry.getFile();
        if (file.getFileName().startsWithChar ('.') || entry.isHidden())
            continue;
        if (entry.isDirectory())
        {
            scanFolder (file);
            continue;
        }

        const auto extension = file.getFileExtension().toLowerCase();
        if (extension == ".aaf")
            continue;

        if (extension == ".jpeg" || extension == ".jpg" || extension == ".png")
        {
            juce::MemoryBlock bytes;
            file.loadFileAsData (bytes);
            const auto image = decodeAndScaleImage (bytes, 1024, 1024);
            if (image.isValid())
                if (auto jpeg = imageToJPEGData (image))
                    if (insertArtwork != nullptr)
                    {
                        insertArtwork->bindString (1, file.getParentDirectory().getFullPathName());
                        insertArtwork->bindMemoryBlock (2, boost::make_shared<juce::MemoryBlock> (*jpeg));
                        if (! insertArtwork->run())
                            preScannerAssertion ("artwork insert failed", __LINE__);
                    }
            continue;
        }

        if (QLAudioScanner::detectFileType (file).isNotEmpty() && ! QLAudioScanner::shouldSkipFile (file, true)
            && insertTrack != nullptr)
        {
            insertTrack->bindString (1, file.getFullPathName());
            // findFileByName has to build the same key, lower case included, or nothing matches.
            insertTrack->bindString (2, sha1OfString (file.getFileName().toLowerCase()));
            if (! insertTrack->run())
                preScannerAssertion ("track insert failed", __LINE__);
        }
    }
}

juce::String QLPreScanner::findFileByName (const juce::String& name)
{
    if (selectTrack == nullptr)
        return {};
    // The name as given goes first, so a file whose name really has outer spaces is preferred to
    // its trimmed namesake.
    for (auto& candidate : { name, name.trim() })
    {
        selectTrack->bindString (1, sha1OfString (candidate.toLowerCase()));
        const auto row = selectTrack->executeAndFetchRow();
        if (! row.empty())
            return sqliteRowGetString (row, 0);
    }
    return {};
}

boost::shared_ptr<juce::MemoryBlock> QLPreScanner::artworkForFolder (const juce::String& folder)
{
    if (selectArtwork == nullptr)
        return {};
    // The folder has to be spelled as getFullPathName gave it to scanFolder; a parent folder's
    // picture is not used.
    selectArtwork->bindString (1, folder);
    const auto row = selectArtwork->executeAndFetchRow();
    return row.empty() ? boost::shared_ptr<juce::MemoryBlock>() : sqliteRowGetBlob (row, 0);
}

juce::String QLPreScanner::unquoted (const juce::String& value)
{
    if (value.length() >= 2 && value.startsWithChar ('"') && value.endsWithChar ('"'))
        return value.substring (1, value.length() - 1);
    return value;
}

juce::String QLPreScanner::joinFolderAndName (const juce::String& folder, const juce::String& name)
{
    // Disk:FX and boom.wav give Disk:FX:boom.wav, while C:\FX gives C:\FX\boom.wav; a slash
    // anywhere in the folder decides for POSIX.
    if (folder.contains ("/"))
        return folder + "/" + name;
    if (preScanIsWindowsPath (folder))
        return folder + "\\" + name;
    return folder + ":" + name;
}

juce::String QLPreScanner::localPathFor (const juce::String& path)
{
    if (path.contains ("/"))
        return QLCFURL (path, 0).getPOSIXPath();

    auto& linker = fileLinkOptionsInstance();
    if (preScanIsWindowsPath (path))
        return linker.locateFile (QLCFURL (path, 2).getFileSystemPath());

    // HFS: "Volume:Folder:file.wav" names the file on the volume of that label.
    const auto hfs = QLCFURL (path, 1).getPOSIXPath();
    if (hfs.isEmpty() || ! hfs.startsWithChar ('/'))
        return {};
    // Where the conversion gives /Disk/FX/boom.wav, the linker is asked for
    // /Volumes/Disk/FX/boom.wav.
    return linker.locateFile ("/Volumes" + hfs);
}

bool QLPreScanner::storedPathOf (const boost::shared_ptr<QLCFDictionary>& record, juce::String& path)
{
    const auto keys = record->getAllKeys();
    // The key decides, not its value: an empty FilePath still returns true with an empty path, so
    // neither Pathname nor the index is tried.
    if (keys.contains ("FilePath"))
    {
        path = preScanRecordText (record, "FilePath");
        return true;
    }
    if (keys.contains ("Pathname"))
    {
        const auto folder = preScanRecordText (record, "Pathname");
        // An empty folder leaves path untouched, so callers pass in an empty string.
        if (folder.isNotEmpty())
            path = joinFolderAndName (folder, preScanRecordText (record, "Filename"));
        return true;
    }
    return false;
}

juce::String QLPreScanner::findFileForRecord (boost::shared_ptr<QLCFDictionary> record)
{
    if (record == nullptr)
        return {};

    juce::String path;
    if (! storedPathOf (record, path))
    {
        const auto name = preScanRecordText (record, "Filename");
        if (name.isNotEmpty())
        {
            // After the index finds a file in FX/A, the next row's two.wav is tried as
            // FX/A/two.wav, ahead of a namesake the index holds elsewhere. Until a first find the
            // root folder is tried.
            const auto besideLast = juce::File (lastFolder).getChildFile (name);
            if (besideLast.existsAsFile())
                return besideLast.getFullPathName();

            const auto indexed = findFileByName (name);
            if (indexed.isNotEmpty() && juce::File (indexed).existsAsFile())
            {
                lastFolder = juce::File (indexed).getParentDirectory().getFullPathName();
                return indexed;
            }
        }
        return {};
    }

    if (path.isEmpty())
        return {};
    const auto local = localPathFor (path);
    if (local.isEmpty())
        preScannerAssertion ("no local path for " + path, __LINE__);
    // This path is not checked for existence; readRow does that.
    return local;
}

juce::String QLPreScanner::fileForRecord (boost::shared_ptr<QLCFDictionary> record)
{
    if (record == nullptr)
        return {};

    juce::String path;
    if (! storedPathOf (record, path))
    {
        preScannerAssertion ("no FilePath or Pathname", __LINE__);
        return {};
    }

    // Unlike in localPathFor, a path with a slash goes through the linker here.
    if (path.contains ("/"))
        return fileLinkOptionsInstance().locateFile (path);
    return localPathFor (path);
}
