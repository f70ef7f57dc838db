#include "controller/QLAppController.h"

#include "app/preferences/CantarMode.h"
#include "app/preferences/QLApplication.h"
#include "controller/messages/QLGenericModalDocumentWindow.h"
#include "database/controller/QLDatabaseController.h"
#include "foundation/threads/QLFlexiProgressThread.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/displays/QLDialogPlacement.h"
#include "scripting/host/LuaScriptingInit.h"
#include "scripting/stores/QLLuaProcessLogger.h"
#include "transfer/conversion/NamingScheme.h"
#include "transfer/mirror/QLCopyFilesLoggerViewer.h"
#include "transfer/mirror/QLMirrorComponent.h"
#include "widgets/copier/QLFileCopierProgressWindow.h"

// Mirror (batch convert): the user sets format and naming in the mirror panel, then every
// selected record is converted into a chosen folder by the Lua module "mirror", with the
// failures collected in "mirror.sqlite" and shown at the end.

void QLAppController::showMirrorWindow()
{
    auto application = QLApplication::getInstance();
    const juce::String chunk ("require 'mirror'");

    juce::ValueTree stored;
    if (auto xml = application->getXmlPreference ("mirrorSettings"))
        stored = juce::ValueTree::fromXml (*xml);

    // The panel's state finds the module through the script folders the scripting host hands
    // the module set (start-up has installed them already; installing again changes nothing).
    installLuaModuleHooks();
    auto panel = std::make_unique<QLMirrorComponent> (chunk, stored);
    panel->setName (TRANS ("Mirror Settings"));
    panel->setSize (600, 530);

    int result = 0;
    if (modalWindowHook)
    {
        result = modalWindowHook ({ *panel, panel->getSettingsTree(), {} });
    }
    else
    {
        // Over the window it was asked from, not at the screen's corner, its title bar counted.
        auto* opener = QLDialogPlacement::dialogParent();
        panel->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasDropShadow);
        QLDialogPlacement::centreOver (*panel, opener);
        panel->setVisible (true);
        result = panel->runModalLoop();
    }

    if (result == 0)
        return;

    if (panel->getFileTypeChoice() == 0)
    {
        QLAlertPresenter::showMessage (TRANS ("Internal Error"), TRANS ("Unable to validate the mirror file format"));
        return;
    }

    // The stored settings hold the scheme in its quoted form, as the batch reads it.
    auto settings = panel->getSettingsTree();
    settings.setProperty ("autoFadeOut", 0, nullptr);
    settings.setProperty ("filenameScheme", namingSchemeToExpression (settings.getProperty ("filenameScheme", "").toString()),
                          nullptr);
    if (auto xml = settings.createXml())
        application->setXmlPreference ("mirrorSettings", xml.get());
    panel.reset();

    auto selection = getSelectedRecIDs();
    auto database = currentDatabase;
    if (selection == nullptr || database == nullptr)
        return;

    QLChooserRequest request;
    request.title = TRANS ("Choose where you would like the files transferred.");
    request.mode = QLChooserRequest::Mode::openFolders;
    request.native = true;
    const auto folder = QLChooserPresenter::chooseOne (request);
    if (folder == juce::File())
        return;

    // Each run starts with an empty log, so that the viewer shows this run's failures alone.
    const auto logFile = application->getSupportFolder().getChildFile ("mirror.sqlite");
    logFile.deleteFile();
    auto log = QLLuaProcessLogger::getOrCreate (logFile);

    // The file copier runs the module's processFile for each record and the conversion jobs it
    // hands back on its pool; the settings reach the module as defaultTransferPrefs.
    const auto copy = settings.createCopy();
    QLFlexiProgressThread thread (TRANS ("Processing Records"), true);
    thread.body = [chunk, database, selection, folder, copy, log] (QLFlexiProgressThread* job)
    {
        QLFileCopierProgressWindow::Callbacks callbacks;
        callbacks.getFilePath = [database] (int recID) { return database->filePathForRecID (recID); };
        callbacks.getMetadata = [database] (int recID, bool flag) { return database->getMetadataForRecID (recID, flag, false); };
        QLFileCopierProgressWindow::run (*job, chunk, callbacks, *selection, folder, false, true, copy);
    };

    isBatchRunning = true;
    const bool wasCantar = cantarMode.exchange (false);
    bool finished = true;
    if (batchRunHook)
        batchRunHook (thread);
    else
        finished = thread.runThread (juce::Thread::Priority::low);
    cantarMode = wasCantar;
    isBatchRunning = false;

    // The progress window closes either way: the user hears what became of the run, and sees
    // its failures in the viewer below.
    const auto records = selection->countNumberOfSetBits();
    const auto failures = log != nullptr ? log->getErrorCount() : 0;
    showBubbleMessage (finished ? TRANS ("Mirror finished:") + " " + juce::String (juce::jmax (0, records - failures)) + " "
                                      + TRANS ("of") + " " + juce::String (records) + " " + TRANS ("files into") + " "
                                      + folder.getFullPathName()
                                : TRANS ("Mirror stopped before its end; the files made so far are in") + " "
                                      + folder.getFullPathName());

    if (log != nullptr && log->getErrorCount() > 0)
    {
        auto window = std::make_unique<QLGenericModalDocumentWindow> (TRANS ("Mirror Log Viewer"), juce::Colours::darkgrey,
                                                                       juce::DocumentWindow::closeButton);
        window->setContentOwned (new QLCopyFilesLoggerViewer (log), true);
        window->setSize (600, 600);

        if (modalWindowHook)
        {
            modalWindowHook ({ *window, {}, {} });
        }
        else
        {
            window->setUsingNativeTitleBar (true);
            QLDialogPlacement::centreOver (*window, QLDialogPlacement::dialogParent());
            window->setVisible (true);
            window->runModalLoop();
        }
    }
}
