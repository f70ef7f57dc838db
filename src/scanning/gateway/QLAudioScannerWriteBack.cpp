#include "scanning/gateway/QLAudioScanner.h"

#include "app/identity/QLApplicationName.h"
#include "app/identity/QLApplicationVersion.h"
#include "foundation/values/QLCFDictionary.h"

/*  The rules under which an edited record is merged into the record a file's reader has just
    read, before the merged record is written back into the file. They protect the technical and
    identity fields that only the file itself can say, keep a file's persistent identifier stable
    across embeds, and keep a short history of the identifiers a file has been written with. */

namespace
{
constexpr int writeBackHistoryLimit = 10;
}

juce::StringArray QLAudioScanner::getProtectedFieldNames()
{
    return { "Filename", "Pathname", "CreationDate", "Channels", "ModificationDate", "BitDepth", "SampleRate",
             "FilePath", "_FilePathHash", "FileType", "AudioFileType", "_Time", "Duration", "TotalFrames",
             "TransferredFrames", "FileSize", "ScannedDate", "Pitch", "OutPoint", "InPoint", "SyncPoint",
             "SpottingFolderPath", "_Dirty", "RecID", "recid" };
}

void QLAudioScanner::removeProtectedFields (boost::shared_ptr<QLCFDictionary> record)
{
    if (record == nullptr)
        return;
    for (auto& key : getProtectedFieldNames())
        if (record->hasKey (key))
            record->removeValue (key);
}

juce::String QLAudioScanner::getVersionText()
{
    // Composed once: the name and version do not change while the program runs.
    static const juce::String text = getQLApplicationName() + " Linux - " + getQLApplicationVersion();
    return text;
}

juce::String QLAudioScanner::makeRandomIdentifier()
{
    juce::uint8 bytes[16];
    juce::Random random;
    random.setSeedRandomly();
    for (auto& b : bytes)
        b = (juce::uint8) random.nextInt (256);
    bytes[6] = (juce::uint8) (0x40 | (bytes[6] & 0x0F));
    bytes[8] = (juce::uint8) (0x80 | (bytes[8] & 0x3F));
    return juce::String::toHexString (bytes, 16, 0).toLowerCase();
}

void QLAudioScanner::buildScanRecord (boost::shared_ptr<QLCFDictionary> record, boost::shared_ptr<QLCFDictionary> fileRecord,
                                      bool keepAll, const juce::StringArray* fieldList, bool keepMarkers, bool takeGPS)
{
    if (record == nullptr || fileRecord == nullptr)
    {
        juce::Logger::writeToLog ("JUCE Assertion failure in core/QLAudioScanner: buildScanRecord needs both records");
        return;
    }

    if (! record->hasKey ("_PersistentUMID"))
    {
        const auto umid = record->getString ("_UMID");
        if (umid.isNotEmpty())
            record->setString (umid, "_PersistentUMID");
        else if (fileRecord->hasKey ("_PersistentUMID"))
            record->setValue (fileRecord->getValue ("_PersistentUMID"), "_PersistentUMID");
        else
            record->setString (makeRandomIdentifier(), "_PersistentUMID");
    }

    if (! takeGPS)
        for (auto* key : { "GPSLat", "GPSLon", "GPSAlt" })
            record->removeValue (key);

    // A listed field the record lacks is set to null, so the merge clears it in the file.
    if (fieldList != nullptr)
        for (auto& key : *fieldList)
            if (! record->hasKey (key))
                record->setNull (key);

    record->setString (record->getString ("FilePath"), "_OrigFilePath");

    removeProtectedFields (record);

    record->removeValue ("_CueMarkerList");
    record->removeValue ("_ListMarkerList");
    if (! keepMarkers)
        record->removeValue ("_MarkerList");

    const auto umid = record->getString ("_UMID");
    auto history = fileRecord->getStringArray ("_UMIDHistory");
    if (umid.isNotEmpty() && ! history.contains (umid))
    {
        history.add (umid);
        if (history.size() > writeBackHistoryLimit)
            history.removeRange (0, history.size() - writeBackHistoryLimit);
        record->setStringArray (history, "_UMIDHistory");
    }

    record->removeValue ("_UpVotes");
    record->removeValue ("_DownVotes");

    if (! keepAll)
    {
        const auto keys = record->getAllKeys();
        for (int i = keys.size(); --i >= 0;)
            if (! keys[i].startsWith ("_Xfer") && keys[i] != "_PersistentUMID")
                record->removeValue (keys[i]);
    }

    fileRecord->setString (getVersionText(), "QLVersion");

    for (auto& key : record->getAllKeys())
        fileRecord->setValue (record->getValue (key), key);
}
