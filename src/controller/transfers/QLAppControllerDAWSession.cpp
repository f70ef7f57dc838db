#include "controller/QLAppController.h"

#include "app/content/TrellisContent.h"
#include "app/preferences/QLApplication.h"
#include "controller/platform/ForegroundWatcher.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "spotting/connectors/QLDAWConnections.h"
#include "spotting/connectors/QLDAWSpot.h"
#include "spotting/connectors/QLProToolsSession.h"
#include "spotting/connectors/QLProcess.h"
#include "waveform/helpers/ValueTreeModel.h"

#include <atomic>

// The transfer folder follows the session of the DAW chosen in the transfer preferences: each
// time the user comes back to this program, the DAW is asked where its session lies and that
// folder becomes "xferPath" (v5Prefs "autodetect" on). Pro Tools sessions are offered to the
// user first, with their audio attributes.

namespace
{
const char* const dawSessionNoDAW = "    No DAW    ";

juce::File dawSessionAudioFilesOf (const juce::File& session)
{
    return session.getSiblingFile ("Audio Files");
}
}

bool QLAppController::isProgramInFront() const
{
    return inFrontQuery ? inFrontQuery() : ForegroundWatcher::isThisProcessInFront();
}

void QLAppController::showTransferPathBubble (const juce::String& text)
{
    if (content == nullptr)
        return;

    if (auto* label = content->getTransferPathLabel())
    {
        const auto position = label->getScreenPosition();
        showBubbleMessage (text, position.x, position.y, false);
    }
}

void QLAppController::adoptSessionPath (const juce::String& path, const char* logLine)
{
    auto& prefs = QLApplication::getInstance()->valuePrefs;
    if (path.isEmpty() || path == prefs.getProperty ("xferPath").toString())
        return;

    juce::Logger::writeToLog (logLine);
    showTransferPathBubble (TRANS ("Transfer Path Changed:") + path);
    prefs.setProperty ("xferPath", path, nullptr);
}

void QLAppController::sessionPathChanged()
{
    auto application = QLApplication::getInstance();
    if (! (bool) application->v5Prefs.getProperty ("autodetect", false))
        return;

    // A detection can re-enter itself while it waits for a DAW's reply with the message loop
    // running; the flag and the time are shared by every call.
    static std::atomic<int> busy { 0 };
    static juce::int64 lastDetection = 0;

    int expected = 0;
    if (! busy.compare_exchange_strong (expected, 1))
        return;

    // On a steady clock: a wall clock set back would hold every detection off by as much.
    const auto now = (juce::int64) juce::Time::getMillisecondCounterHiRes();
    if (! isProgramInFront() || now <= lastDetection + 500)
    {
        busy = 0;
        return;
    }

    juce::Value daw (application->valuePrefs.getPropertyAsValue ("daw", nullptr));
    const auto name = daw.toString();

    if (name != dawSessionNoDAW
        && (name == "Quillon Reaper Extension" || name == "Quillon Steinberg SKI" || name == "Pro Tools"))
    {
        QLProcess::validateDAWChoice (daw);

        if (name == "Quillon Reaper Extension")
        {
            auto spotter = QLDAWSpot::createSpotter (name);
            adoptSessionPath (spotter->getSessionPath(), "Setting Session Path from Reaper");
        }
        else if (name == "Quillon Steinberg SKI")
        {
            auto spotter = QLDAWSpot::createSpotter (name);
            if (auto* steinberg = dynamic_cast<QLNuendoSKISpotter*> (spotter.get()))
            {
                juce::WeakReference<QLAppController> weakThis (this);
                steinberg->requestSessionPath ([weakThis] (float, int, const juce::String& path)
                {
                    if (auto* controller = weakThis.get())
                        controller->steinbergSessionPathReceived (path);
                });
            }
        }
        else
        {
            const auto session = QLProToolsSession::getProToolsRecentSession();
            if (session != juce::File())
            {
                const auto folder = dawSessionAudioFilesOf (session).getFullPathName();
                if (folder != application->valuePrefs.getProperty ("xferPath").toString())
                {
                    if (content != nullptr && content->getTransferPathLabel() != nullptr)
                    {
                        juce::Logger::writeToLog ("Setting Session Path from ProTools");
                        showTransferPathBubble (TRANS ("ProTools Session Detected:") + session.getFileNameWithoutExtension());
                    }

                    matchProToolsSession (session.getFullPathName());
                }
            }
        }
    }

    lastDetection = (juce::int64) juce::Time::getMillisecondCounterHiRes();
    busy = 0;
}

void QLAppController::steinbergSessionPathReceived (const juce::String& path)
{
    juce::Logger::writeToLog ("Nuendo Session Callback:" + path);
    adoptSessionPath (path, "Setting Session Path from Steinberg");
}

playerAttributes QLAppController::getReaperSelectedItem()
{
    auto spotter = QLDAWSpot::createSpotter ("Quillon Reaper Extension");
    auto* reaper = dynamic_cast<QLReaperSpot*> (spotter.get());
    if (reaper == nullptr)
        return {};

    const auto reply = reaper->getSelectedItem();
    if (! reply.isObject())
    {
        juce::MessageManager::callAsync ([]
        {
            QLAlertPresenter::showMessage (TRANS ("Reaper Error"),
                                           TRANS ("Make sure you are running the latest Quillon Reaper Extension.  "
                                                  "Re-Install it if necessary from the HELP menu"));
        });
        return {};
    }

    const juce::File file (reply.getProperty ("src", {}).toString());
    const auto start = (float) (double) reply.getProperty ("start", 0.0);
    const auto length = (float) (double) reply.getProperty ("len", 0.0);

    if (! juce::File::isAbsolutePath (file.getFullPathName()) || ! file.existsAsFile())
        return {};

    auto metadata = QLAudioScanner (file).getMetadata();
    if (metadata == nullptr)
        return {};

    const auto duration = metadata->getFloat ("_Time", 0.0f);
    if (duration <= 0.0f)
        return {};

    metadata->setFloat (start / duration, "InPoint");
    metadata->setFloat ((start + length) / duration, "OutPoint");

    playerAttributes item;
    item.sourceFile = file;
    item.sourcePath = file.getFullPathName();
    item.sourceType = 6;
    item.metadata = metadata;
    return item;
}

void QLAppController::matchProToolsSession (const juce::String& sessionPath)
{
    // The dialog runs a modal loop, during which a foreground change can ask again.
    static std::atomic<bool> matching { false };
    bool expected = false;
    if (! matching.compare_exchange_strong (expected, true))
        return;

    struct ClearOnExit
    {
        std::atomic<bool>& flag;
        ~ClearOnExit() { flag = false; }
    } clearOnExit { matching };

    juce::Logger::writeToLog ("Matching ProTools Session:" + sessionPath);

    juce::ValueTree session ("protools");
    auto reader = QLProToolsSession::makeReader();
    const auto loaded = reader->load (sessionPath);
    if (loaded != 0)
    {
        juce::Logger::writeToLog ("Unable to parse PT Session:" + juce::String (loaded));
    }
    else
    {
        session.setProperty ("sampleRate", reader->getSampleRate(), nullptr);
        session.setProperty ("bitDepth", reader->getBitDepth(), nullptr);
        session.setProperty ("fileType", reader->getAudioFileTypeCode() == 3 ? "wav" : "aif", nullptr);
    }

    if (session.getNumProperties() == 0)
    {
        juce::Logger::writeToLog ("No session attributes.");
        return;
    }

    const juce::File sessionFile (sessionPath);
    const auto audioFiles = dawSessionAudioFilesOf (sessionFile).getFullPathName();
    session.setProperty ("xferPath", audioFiles, nullptr);

    auto& prefs = QLApplication::getInstance()->valuePrefs;

    ValueTreeModel model (session);
    juce::ListBox list ("ProTools Settings:", &model);
    list.setSize (500, 100);
    list.updateContent();

    QLAlert alert;
    alert.title = TRANS ("ProTools Session Located");
    alert.text = TRANS ("Would you like to change your Transfer Path &\rTransfer Attributes to match this session?\r\r"
                        + sessionPath + "\r\r");
    alert.icon = QLAlert::Icon::none;
    alert.buttons = { TRANS ("OK"), TRANS ("Cancel") };
    alert.component = &list;

    // The toggle is offered for ".ptx" exactly: the caller matched the extension without
    // regard to case, this test is the session format's own.
    const bool offerInterleaved = sessionFile.getFileExtension() == ".ptx";
    if (offerInterleaved)
        alert.fields.push_back (QLAlertField::toggle ("interleaved", TRANS ("Interleaved Audio"),
                                                      (bool) prefs.getProperty ("interleaved", false), 300, 30));

    const auto answer = QLAlertPresenter::current().askForm (alert);
    if (answer != 0)
        return;

    for (auto* key : { "bitDepth", "sampleRate", "fileType" })
        if (session.hasProperty (key))
            prefs.setProperty (key, session.getProperty (key), nullptr);

    const auto* toggle = alert.field ("interleaved");
    prefs.setProperty ("interleaved", offerInterleaved && toggle != nullptr && toggle->on, nullptr);
    prefs.setProperty ("xferPath", audioFiles, nullptr);
    prefs.setProperty ("daw", "Pro Tools", nullptr);
}
