#include "controller/QLAppController.h"

#include "app/content/TrellisContent.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/activation/QLWindowActivation.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "rack/state/QLPlugInRecall.h"
#include "scanning/gateway/QLAudioScanner.h"

// A transferred file handed back (by a second start of the program with its path) is recalled:
// its embedded _Xfer keys name the source it came from and how it was cut, and its rack state
// the plug-in chain it went through. The source is loaded with that region, pitch and rack.

namespace
{
/** The three rack keys travel as stored, also when missing (an older key of the signature is
    kept for files written before racks were signed into "_vstv4Signature"). */
void recallCopyRackKeys (const QLCFDictionary& from, QLCFDictionary& to)
{
    for (auto* key : { "_vstPropData", "_vstSignature", "_vstv4Signature", "_vstProps" })
    {
        if (auto value = from.getValue (key))
            to.setValue (value, key);
        else
            to.removeValue (key);
    }
}
}

boost::shared_ptr<QLCFDictionary> QLAppController::readFileMetadata (const juce::File& file)
{
    if (fileMetadataReader)
        return fileMetadataReader (file);

    return QLAudioScanner (file).getMetadata();
}

void QLAppController::loadSoundLater (const playerAttributes& sound)
{
    juce::WeakReference<QLAppController> weakThis (this);
    juce::MessageManager::callAsync ([weakThis, sound]
    {
        if (auto* controller = weakThis.get())
            controller->setPlayerAttributes (sound);
    });
}

void QLAppController::activateMainWindow()
{
    auto* top = content != nullptr ? content->getTopLevelComponent() : nullptr;
    if (top == nullptr || top->getPeer() == nullptr)
    {
        jassertfalse;
        return;
    }

    if (QLWindowActivation::activate (*top) && content->isShowing())
        content->grabKeyboardFocus();
}

void QLAppController::recallSourceFile (const juce::String& path)
{
    juce::Logger::writeToLog ("Recall Source File:" + path);

    const juce::File handedBack (path);
    if (! juce::File::isAbsolutePath (path) || ! handedBack.existsAsFile())
    {
        juce::Logger::writeToLog ("Unable to find source file(recallSourceFile:" + path);
        return;
    }

    activateMainWindow();

    auto fileMetadata = readFileMetadata (handedBack);
    if (fileMetadata == nullptr)
        return;

    juce::Logger::writeToLog (fileMetadata->toText());

    const auto sourcePath = fileMetadata->getString ("_OrigFilePath");

    playerAttributes sound;
    sound.sourceType = 7;

    if (sourcePath.isEmpty())
    {
        juce::Logger::writeToLog ("Recall: No Original FilePath or missing metadata inside file");
        sound.metadata = fileMetadata;
        sound.sourcePath = path;
        loadSoundLater (sound);
        return;
    }

    boost::shared_ptr<QLCFDictionary> metadata;
    const auto resolved = lookupSourcePath (sourcePath, false);
    if (resolved.isNotEmpty() && ! resolved.contains ("http"))
        metadata = readFileMetadata (juce::File (resolved));

    if (metadata == nullptr)
        metadata = fileMetadata;

    metadata->setFloat (fileMetadata->getFloat ("_XferPitch", 1.0f), "Pitch");
    metadata->setFloat (fileMetadata->getFloat ("_XferRegionIn", 0.0f), "InPoint");
    metadata->setFloat (fileMetadata->getFloat ("_XferRegionOut", 1.0f), "OutPoint");
    if (metadata != fileMetadata)
        recallCopyRackKeys (*fileMetadata, *metadata);

    sound.metadata = metadata;
    sound.sourcePath = sourcePath;
    loadSoundLater (sound);

    juce::Logger::writeToLog ("Recall: Looking for VST Props");

    QLPlugInRecall::verifyRackState (metadata,
        [this] (boost::shared_ptr<QLCFArray> state) { applyRecalledRack (state); },
        []
        {
            QLAlertPresenter::showMessage (TRANS ("Unable to recall VST"),
                                           TRANS ("To protect intellectual property, to recall an embedded VST process, a matching "
                                                  "signature must be provided.  The signature does not match.  All other settings "
                                                  "are recalled where possible"));
        });
}
