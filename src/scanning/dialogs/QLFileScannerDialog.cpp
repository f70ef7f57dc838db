/*
 * Turns the chosen paths into scan work, one after another. run has resolvePath turn each into a
 * local path, then walks it if it is a folder or queues one job if it is a file. A path that
 * cannot be resolved is logged and passed over, so the remaining ones are still scanned. The jobs
 * queued here share one collector.
 */
#include "scanning/dialogs/QLFileScannerDialog.h"

#include "platform/volumes/QLFileSystemRoots.h"
#include "platform/volumes/QLVolumeTable.h"
#include "scanning/dialogs/QLScanJob.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "platform/text/QLUTF8Text.h"

#include <cerrno>
#include <cstring>

QLFileScannerDialog::QLFileScannerDialog (QLDatabaseController* database, const juce::StringArray& chosen, bool logScans)
    : QLScannerDialog (database, logScans), paths (chosen)
{
}

QLFileScannerDialog::~QLFileScannerDialog()
{
    // Waits without limit for run to end. This has to happen here, because run uses paths and
    // resolvePath, which are gone once this destructor has finished.
    stopThread (-1);
}

juce::String QLFileScannerDialog::resolvePath (const juce::String& path)
{
    const auto roots = QLFileSystemRoots::list();
    for (auto& root : roots)
        juce::Logger::writeToLog ("DriveVolume:" + QLUTF8Text::toString (root.label.c_str()).toLowerCase()
                                  + " Drive Letter:" + QLUTF8Text::toString (root.mountPoint.c_str())
                                  + " Serial:" + juce::String (root.serial));

    juce::String resolved = path;
    // A path that is not a network path skips this block and is only checked for its volume below.
    if (QLFileSystemRoots::isNetworkPath (path.toStdString()))
    {
        juce::Logger::writeToLog ("Converting unc to local drive:" + path);
        const auto serverRoot = QLUTF8Text::toString (QLFileSystemRoots::networkShareRoot (path.toStdString()).c_str());
        if (serverRoot.isEmpty())
        {
            logFailureLines ({ "PathStripToRoot failed. Drives need to have a drive name associated with them. (Right click on the drive in explorer and assign a label/name.)" });
            return {};
        }
        // The volume name logged is what follows the last slash: a root of "//nas/sfx" gives
        // "sfx".
        juce::Logger::writeToLog ("looking up volume name in known mapped drives. Volume Name:" + serverRoot.fromLastOccurrenceOf ("/", false, false)
                                  + " ServerPath:" + serverRoot);
        // Searches the roots listed above, so a share that is not among them yields an empty
        // string and the path is given up.
        const auto local = QLFileSystemRoots::mapNetworkPath (path.toStdString(), roots);
        if (local.empty())
        {
            logFailureLines ({ "Unable to convert unc to a drive letter. Make sure network shares are mapped to a drive letter.)" });
            return {};
        }
        resolved = QLUTF8Text::toString (local.c_str());
        juce::Logger::writeToLog ("Assigning new filePath:" + resolved);
    }

    const auto volume = QLVolumeTable::volumeForPath (juce::File (resolved).getFullPathName().toStdString());
    // All three conditions must hold to refuse the path: a portable volume without a label but
    // with serial 7 is accepted, as is any volume that is not portable.
    if (volume.portable && volume.label.empty() && volume.serial == 0)
    {
        const int error = errno;
        logFailureLines ({ "Drives need to have a drive name or a serial # associated with them. (Right click on the drive in explorer and assign a label/name.)",
                           "FilePath:" + resolved,
                           "Windows LastError:" + juce::String (error) });
        return {};
    }
    return resolved;
}

void QLFileScannerDialog::run()
{
    auto collector = makeCollector();
    for (auto& chosen : paths)
    {
        if (threadShouldExit())
            break;

        const auto path = resolvePath (chosen);
        // Empty means the reason is already in the import log, so nothing more is reported here.
        if (path.isEmpty())
            continue;

        const juce::File file (path);
        if (file.isDirectory())
        {
            scanFolder (file);
            noteMissingFilesBelow (file);
        }
        else if (file.getFileExtension() != ".aaf" && ! QLAudioScanner::shouldSkipFile (file, true))
        {
            // A FIFO or device is never opened: reading one blocks for as long as nobody writes.
            if (! QLAudioScanner::isRegularFile (file))
            {
                reportUnreadable (file.getFullPathName());
                continue;
            }
            // A chosen file is queued whatever its type: the job reports what it cannot read.
            getPool().addJob (new QLScanJob (*this, file, {}, true, collector), true);
        }
    }
}
