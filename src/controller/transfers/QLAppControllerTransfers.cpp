#include "controller/QLAppController.h"

#include "app/content/TrellisContent.h"
#include "app/preferences/QLApplication.h"
#include "audition/player/QLAudioPlayerInterface.h"
#include "database/controller/QLDatabaseController.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "mysql/handler/MySQLHandler.h"
#include "network/metrics/QLMetrics.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/system/QLTransferUserName.h"
#include "spotting/connectors/QLDAWSpot.h"
#include "spotting/connectors/QLProcess.h"
#include "spotting/spotlists/QLSpotManager.h"
#include "spotting/views/QLTreeView.h"
#include "rack/controller/QLVSTHQController.h"
#include "transfer/views/QLFileXfer.h"

#include <boost/make_shared.hpp>

// "Spot To DAW" and "Bring Into DAW": the loaded sound or the selected rows go through the
// transfer window into the transfer folder and are spotted into the DAW of the preferences.
// Each transfer works on a copy of valuePrefs, so what one transfer changes ("spotOntoTrack"
// for Bring Into DAW) never reaches the preferences.

namespace
{
/** The spotter for the options' DAW, its name validated first (which may rewrite it). */
std::unique_ptr<QLDAWSpot> xferSpotterFor (juce::ValueTree options)
{
    juce::Value daw (options.getPropertyAsValue ("daw", nullptr));
    QLProcess::validateDAWChoice (daw);
    return QLDAWSpot::createSpotter (daw.toString());
}

/** Whether the DAW is brought forward after a transfer: "activateDAW" (default on), except for
    AAF files going to Media Composer, which imports them itself. */
bool xferShouldActivate (const juce::ValueTree& options)
{
    if (! (bool) options.getProperty ("activateDAW", true))
        return false;

    return ! (options.getProperty ("daw").toString().containsIgnoreCase ("Avid Media Composer")
              && options.getProperty ("fileType").toString() == "aaf");
}

/** Tells the user, in a notice and the log, where the files went when no DAW took them: no DAW
    is chosen, or the one chosen has no connector answering (the fallback spotter places
    nothing). Nothing is said when a connector took them or nothing was written. */
void xferTellWhenNotSpotted (QLAppController& controller, const QLDAWSpot& spotter, const juce::ValueTree& options,
                             int written)
{
    if (written < 1 || ! spotter.isDummy())
        return;

    const auto text = QLDAWSpot::notSpottedText (options.getProperty ("daw").toString(), written,
                                                 options.getProperty ("xferPath").toString());
    juce::Logger::writeToLog (text);
    controller.showBubbleMessage (text);
}
}

bool QLAppController::prepareTransferPath()
{
    auto& prefs = QLApplication::getInstance()->valuePrefs;
    const auto path = prefs.getProperty ("xferPath").toString();

    if (juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
        return true;

    QLChooserRequest request;
    request.title = TRANS ("Invalid Transfer Path.  Please choose your new transfer path.");
    request.mode = QLChooserRequest::Mode::openFolders;
    request.native = true;

    const auto chosen = QLChooserPresenter::chooseOne (request);
    if (chosen == juce::File())
        return false;

    prefs.setProperty ("xferPath", chosen.getFullPathName(), nullptr);
    return true;
}

boost::shared_ptr<QLFileXfer> QLAppController::makeTransferWindow (juce::ValueTree options)
{
    if (content != nullptr)
        content->refreshTransferViewer();

    auto window = QLFileXfer::create (true, options);
    if (player != nullptr)
        window->setPlugIns (QLVSTHQController::getInstance()->makePlugInSupport (false));
    return window;
}

void QLAppController::addMonitorMatrix (QLCFDictionary& metadata) const
{
    const auto matrix = getMonitorMatrix();
    if (matrix.isEmpty())
        metadata.removeValue ("_monitormatrix");
    else
        metadata.setString (matrix, "_monitormatrix");
}

int QLAppController::transferFile (const juce::String& sourcePath, boost::shared_ptr<QLCFDictionary> metadata, int spotIndex,
                                   juce::ValueTree options, boost::shared_ptr<QLFileXfer> transferWindow, QLDAWSpot* spotter)
{
    const auto lookup = lookupSourcePath (sourcePath, true);
    juce::Logger::writeToLog ("Src Path:" + sourcePath + " Lookup Path:" + lookup);

    if (lookup.isEmpty())
    {
        juce::Logger::writeToLog ("file not found error:" + sourcePath);
        return 0;
    }

    if (! options.isValid())
        options = QLApplication::getInstance()->valuePrefs;

    const auto folder = options.getProperty ("xferPath").toString();
    if (! juce::File::isAbsolutePath (folder) || ! juce::File (folder).isDirectory())
    {
        juce::Logger::writeToLog ("xferDir does not exist");
        return 0;
    }

    if (transferWindow == nullptr)
        transferWindow = QLFileXfer::create (true, options);

    const auto frames = transferWindow->transferFile (lookup, metadata, folder, (int) options.getProperty ("xferOption", 0));
    if (frames <= 0)
        return 0;

    // The window answers frames; what the spot index and the callers count is files, so a
    // source split into channels moves the next spot by as many files as it wrote.
    const int files = juce::jmax (1, transferWindow->getWrittenFiles().size());

    QLMetrics::getInstance()->logTransfer (lookup, folder);

    if (spotIndex != -1)
    {
        std::unique_ptr<QLDAWSpot> own;
        if (spotter == nullptr)
        {
            own = xferSpotterFor (options);
            spotter = own.get();
        }

        transferWindow->spotTransferredFiles (spotIndex, *spotter);
    }

    return files;
}

int QLAppController::transferLoadedSound (bool importOnly)
{
    stopPlayback();

    if (! prepareTransferPath())
        return 0;

    auto options = QLApplication::getInstance()->valuePrefs.createCopy();

    if (! currentSound.sourceFile.existsAsFile())
    {
        QLAlertPresenter::showMessage (TRANS ("File not found Error"), TRANS ("The file you have tried to transfer does not exist."));
        return 0;
    }

    auto spotter = xferSpotterFor (options);
    const bool aaf = options.getProperty ("fileType").toString() == "aaf";

    int spotIndex = -1;
    if (! aaf)
    {
        spotter->beginSpotting (importOnly ? 1 : 0);
        spotIndex = 0;
    }

    if (importOnly)
        options.setProperty ("spotOntoTrack", false, nullptr);

    auto window = makeTransferWindow (options);

    if (currentSound.metadata != nullptr)
    {
        addMonitorMatrix (*currentSound.metadata);
        currentSound.metadata->setFloat (getPitchRatio(), "Pitch");
    }

    const int written = transferFile (currentSound.sourceFile.getFullPathName(), currentSound.metadata, spotIndex, options,
                                      window, spotter.get());

    // The transfer is over: its window goes before the DAW is brought forward, which may take
    // a while and is no part of it.
    window->setVisible (false);

    if (! aaf)
    {
        spotter->endSpotting (xferShouldActivate (options));
        xferTellWhenNotSpotted (*this, *spotter, options, written);
    }

    if (written > 0 && currentSound.sourceType == 1 && spotTreeView != nullptr)
    {
        auto item = spotTreeView->findItemByRecId (currentSound.currentRecID);
        if (item.isValid())
        {
            item.setProperty ("flag", true, nullptr);
            QLSpotManager::getInstance()->setTransferred (item);
        }
        spotTreeView->repaint();
    }

    return written;
}

void QLAppController::transferSelection (juce::SparseSet<int>& rows, bool importOnly)
{
    if (! prepareTransferPath() || currentDatabase == nullptr)
    {
        rows.clear();
        return;
    }

    auto options = QLApplication::getInstance()->valuePrefs.createCopy();
    auto spotter = xferSpotterFor (options);
    spotter->beginSpotting (importOnly ? 1 : 0);
    stopPlayback();

    if (importOnly)
        options.setProperty ("spotOntoTrack", false, nullptr);

    const bool loadedSoundOnly = rows.isEmpty();
    const int count = loadedSoundOnly ? 1 : rows.size();
    auto window = makeTransferWindow (options);

    if (auto xml = options.createXml())
        juce::Logger::writeToLog ("Transfer Settings:" + xml->toString());

    int spotIndex = 0;
    const bool libraryLoaded = currentSound.sourceType == 0 || currentSound.sourceType == 4;

    for (int i = 0; i < count; ++i)
    {
        window->setProgress (i + 1, count);
        int written = 0;

        if (loadedSoundOnly)
        {
            juce::Logger::writeToLog ("using desktop dropped");

            juce::String path;
            if (currentSound.sourceType == 1)
                path = currentSound.url.isNotEmpty() ? currentSound.url : currentSound.sourceFile.getFullPathName();
            else
                path = currentSound.sourcePath;

            if (currentSound.metadata != nullptr)
                currentSound.metadata->setFloat (getPitchRatio(), "Pitch");

            written = transferFile (path, currentSound.metadata, spotIndex, options, window, spotter.get());

            if (currentSound.sourceType == 1 && spotTreeView != nullptr)
                if (auto item = spotTreeView->findItemByRecId (currentSound.currentRecID); item.isValid())
                    item.setProperty ("flag", true, nullptr);
        }
        else
        {
            const int recID = currentDatabase->recIDAtIndex (rows[i]);
            if (recID <= 0)
                continue;

            const auto path = currentDatabase->filePathForRecID (recID);
            auto metadata = currentDatabase->getMetadataForRecID (recID, false, false);

            if (libraryLoaded)
            {
                // The monitor matrix belongs to the sound in the player; the pitch the user
                // set there goes with every record of the selection.
                if (recID == currentSound.currentRecID && currentSound.metadata != nullptr)
                {
                    metadata = currentSound.metadata;
                    addMonitorMatrix (*metadata);
                }

                if (metadata != nullptr)
                    metadata->setFloat (getPitchRatio(), "Pitch");
            }

            written = transferFile (path, metadata, spotIndex, options, window, spotter.get());
            currentDatabase->incrementPopularity (recID);
        }

        if (written < 1)
            break;

        spotIndex += written;
    }

    window->setVisible (false);

    if (spotTreeView != nullptr)
        spotTreeView->refreshSelectedFolder();

    spotter->endSpotting (xferShouldActivate (options));
    xferTellWhenNotSpotted (*this, *spotter, options, spotIndex);
    rows.clear();
}

juce::String QLAppController::getMonitorMatrix() const
{
    return player != nullptr ? player->getMonitorMatrixText() : juce::String();
}

float QLAppController::getPitchRatio() const
{
    return player != nullptr ? player->getPitch() : 1.0f;
}

void QLAppController::setMonitorMatrix (const juce::BigInteger& channels)
{
    if (player != nullptr)
    {
        const int set = channels.countNumberOfSetBits();
        if (set == 0)
            player->resetMonitorMatrix();
        else if (set == 1)
            player->soloMonitorOutput (channels.findNextSetBit (0));
        else
            player->setMonitorOutputs (channels);
    }

    if (currentSound.metadata == nullptr)
        return;

    addMonitorMatrix (*currentSound.metadata);
    const auto matrix = getMonitorMatrix();

    if (currentSound.sourceType == 4 && currentSound.currentRecID >= 1 && spotDatabase != nullptr)
    {
        auto change = boost::make_shared<QLCFDictionary>();
        if (matrix.isEmpty())
            change->setVar (juce::var(), "_monitormatrix");
        else
            change->setString (matrix, "_monitormatrix");
        spotDatabase->updateRecord (currentSound.currentRecID, change);
    }
    else if (currentSound.sourceType == 1 && spotTreeView != nullptr)
    {
        auto item = spotTreeView->findItemByRecId (currentSound.currentRecID);
        if (item.isValid())
            QLSpotManager::getInstance()->updateAssetMetadata (item.getProperty ("mduuid").toString(), currentSound.metadata, false);
    }
}

void QLAppController::logServerTransfer (const juce::String& umid, const juce::File& destination,
                                         const juce::String& destinationName, boost::shared_ptr<QLCFDictionary> metadata)
{
    if (mysqlConnection == nullptr || ! mysqlConnection->isConnected())
        return;

    // The open server library's controller, else the one of the server connection: a transfer
    // out of a local library is logged on the connected server too.
    auto* server = dynamic_cast<MySQLHandler*> (currentDatabase.get());
    if (server == nullptr)
        server = serverDatabase.get();

    if (server != nullptr)
        server->logTransfer (umid, destination, destinationName, metadata, qlTransferUserName());
}

void QLAppController::spotRows (const juce::Array<int>& rows, bool bringOnly)
{
    // The content hands row numbers; the transfer walks them as a row set.
    juce::SparseSet<int> set;
    for (auto row : rows)
        set.addRange ({ row, row + 1 });

    transferSelection (set, bringOnly);
}

void QLAppController::spotPlayerSound (bool bringOnly)
{
    transferLoadedSound (bringOnly);
}
