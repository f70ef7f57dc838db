/*
 * Runs one file conversion on its own thread and collects the written paths by polling.
 * startTransfer checks the folder, source and settings, then creates the conversion and starts its
 * thread and the timer; the timer callback takes over the paths once the thread has ended and
 * drops the conversion. A non-null conversion therefore blocks a new start until it is collected
 * or cancelled. The lock guards conversion and files, and being re-entrant it allows nested use on
 * one thread.
 */
#include "waveform/drag/QLOverviewBridgeTransfer.h"

#include "app/preferences/QLApplication.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "rack/controller/QLVSTHQController.h"
#include "transfer/conversion/QLFileConversion.h"

namespace
{
    void bridgeDeleteFiles (const juce::StringArray& paths)
    {
        // juce::File expects an absolute path, so other entries are skipped.
        for (const auto& path : paths)
            if (juce::File::isAbsolutePath (path))
                juce::File (path).deleteFile();
    }
}

QLOverviewBridgeTransfer::QLOverviewBridgeTransfer() = default;

QLOverviewBridgeTransfer::~QLOverviewBridgeTransfer()
{
    stopTimer();
    cancel();
}

void QLOverviewBridgeTransfer::postError (const juce::String& text)
{
    // The text is captured by copy, as the box opens after the caller has returned and released
    // the lock.
    juce::MessageManager::callAsync ([text] { QLAlertPresenter::showMessage ("ERROR", text, QLAlert::Icon::none); });
}

void QLOverviewBridgeTransfer::startTransfer (const playerAttributes& toConvert)
{
    clearFiles();
    const juce::ScopedLock held (lock);
    if (conversion != nullptr)
        return;

    auto app = QLApplication::getInstance();
    auto& valuePrefs = app->valuePrefs;

    sound = toConvert;
    transferPath = valuePrefs.getProperty ("xferPath").toString();

    if (! juce::File::isAbsolutePath (transferPath) || ! juce::File (transferPath).isDirectory())
    {
        QLChooserRequest request;
        request.title = "Invalid Transfer Path.  Please choose your new transfer path and then try again.";
        request.mode = QLChooserRequest::Mode::openFolders;
        request.native = true;
        const auto chosen = QLChooserPresenter::chooseOne (request);
        if (chosen != juce::File())
        {
            valuePrefs.setProperty ("xferPath", chosen.getFullPathName(), nullptr);
            transferPath = chosen.getFullPathName();
        }
        // Even with a new folder stored, nothing is converted now; the next call uses it.
        return;
    }

    // The two overrides go into a copy, so the user's preferences stay as they are.
    auto options = valuePrefs.createCopy();
    options.setProperty ("spotAsRegion", false, nullptr);
    options.setProperty ("handleSize", 0, nullptr);

    if (sound.sourceFile == juce::File() && sound.sourcePath.isNotEmpty() && ! sound.sourcePath.startsWith ("http")
        && juce::File::isAbsolutePath (sound.sourcePath))
        sound.sourceFile = juce::File (sound.sourcePath);

    if (sound.url.isEmpty() && ! sound.sourceFile.existsAsFile())
    {
        postError ("File not found error\rThe file you have tried to transfer does not exist.");
        return;
    }

    if ((bool) options.getProperty ("referenceOriginal", false))
    {
        postError ("Program Error\rThis function isn't designed to be used with Reference Original turned on.");
        return;
    }

    conversion = std::make_shared<QLFileConversion> (true, options);
    if (auto rack = QLVSTHQController::getInstanceIfCreated())
        conversion->setPlugIns (rack->makePlugInSupport());

    const auto source = sound.url.isNotEmpty() ? sound.url : sound.sourceFile.getFullPathName();
    const auto setup = conversion->setupSound (source, sound.metadata, transferPath, (int) options.getProperty ("xferOption", 0));

    // An empty string means the setup succeeded; other text is shown, and the conversion is
    // dropped so that it does not block the next start.
    if (setup.isEmpty())
    {
        conversion->startThread (juce::Thread::Priority::highest);   // the old scale's 10
        startTimer (pollMilliseconds);
    }
    else
    {
        postError (setup);
        conversion.reset();
    }
}

void QLOverviewBridgeTransfer::cancel()
{
    {
        const juce::ScopedLock held (lock);
        if (conversion != nullptr)
        {
            stopTimer();
            conversion->cancelled = true;
            // The lock is held during this wait, so code on the conversion's thread must not call
            // into this object.
            while (conversion->isThreadRunning())
                juce::Thread::sleep (0);

            const auto written = conversion->getTransferredFiles();
            conversion.reset();
            bridgeDeleteFiles (written);
        }
    }
    clearFiles();
}

// Turns false as soon as the thread ends, up to a poll (about 33 ms) before files is filled; the
// button therefore tests both.
bool QLOverviewBridgeTransfer::isRunning() const
{
    const juce::ScopedLock held (lock);
    return conversion != nullptr && conversion->isThreadRunning();
}

juce::StringArray QLOverviewBridgeTransfer::getFiles() const
{
    const juce::ScopedLock held (lock);
    return files;
}

float QLOverviewBridgeTransfer::getProgress() const
{
    const juce::ScopedLock held (lock);
    return conversion != nullptr ? conversion->progress.load() : 0.0f;
}

// Forgets the paths only; the files stay on disk.
void QLOverviewBridgeTransfer::clearFiles()
{
    const juce::ScopedLock held (lock);
    files.clear();
}

std::shared_ptr<QLFileConversion> QLOverviewBridgeTransfer::getConversion() const
{
    const juce::ScopedLock held (lock);
    return conversion;
}

void QLOverviewBridgeTransfer::timerCallback()
{
    const juce::ScopedLock held (lock);
    if (conversion == nullptr || conversion->isThreadRunning())
        return;

    stopTimer();
    files = conversion->getTransferredFiles();
    // cancel() drops its conversion itself, so this branch meets one flagged elsewhere, for
    // example through getConversion(). A cancelled flag with another result keeps the files.
    if (conversion->cancelled && conversion->result == -1)
    {
        bridgeDeleteFiles (files);
        files.clear();
    }
    conversion.reset();
}
