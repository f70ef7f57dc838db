#include "controller/QLAppController.h"

#include "app/content/TrellisContent.h"
#include "app/preferences/QLApplication.h"
#include "database/controller/QLDatabaseController.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/cflite/CFLite.h"
#include "platform/displays/QLDialogPlacement.h"
#include "platform/launcher/QLLauncher.h"
#include "transfer/relink/QLFileLinker.h"
#include "widgets/pickers/RenameScreenset.h"

#include <boost/make_shared.hpp>

/*
    What the main content asks of the controller beyond searching and playing: renaming a
    screenset slot, revealing a result's file and the spotting panel's artwork. The test scan
    is with the database update job (QLAppControllerDatabaseUpdate.cpp).
*/

void QLAppController::renameScreenset (int slotIndex)
{
    auto screensets = QLApplication::getInstance()->v5Prefs.getOrCreateChildWithName ("screensets", nullptr);

    // The slots exist up to the one named before its name is asked for.
    while (slotIndex >= screensets.getNumChildren())
        screensets.appendChild (juce::ValueTree ("col"), nullptr);

    const auto slot = slotIndex >= 0 ? screensets.getChild (slotIndex) : juce::ValueTree();
    const auto label = slot.isValid() ? slot["label"].toString() : juce::String();

    auto rename = std::make_unique<RenameScreenset> (label);
    rename->setSize (300, 100);

    juce::AlertWindow window (TRANS ("Rename Screenset"), {}, juce::MessageBoxIconType::NoIcon, content);
    window.addCustomComponent (rename.get());

    rename->onResult = [&window, screensets, slotIndex] (bool ok, const juce::String& name) mutable
    {
        // A negative index names no slot: the dialog shows and confirming changes nothing.
        if (ok && slotIndex >= 0 && slotIndex < screensets.getNumChildren())
            screensets.getChild (slotIndex).setProperty ("label", name, nullptr);

        window.exitModalState (0);
    };

    // Laid out on the stack, at the screen's corner first: made where its layout puts it.
    QLDialogPlacement::keepWhereLaidOut (window, false);
    window.runModalLoop();
    window.removeCustomComponent (0);
}

void QLAppController::revealRecordFile (int row)
{
    if (currentDatabase == nullptr)
        return;

    const int recID = currentDatabase->recIDAtIndex (row);

    if (recID < 1)
        return;

    const auto path = currentDatabase->filePathForRecID (recID);
    auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

    // A file that moved is looked for where the linker would find it now.
    if (! file.existsAsFile())
        file = fileLinkOptionsInstance().resolveFile (path);

    if (file != juce::File() && file.existsAsFile())
        QLLauncher::current().revealFile (file);
}

void QLAppController::showSpotSelectionArtwork (boost::shared_ptr<QLCFArray> records)
{
    // The display shows one record: the first of the selection (none for an empty one).
    if (content != nullptr)
    {
        boost::shared_ptr<QLCFDictionary> first;
        const auto value = records != nullptr && records->count() > 0 ? records->getValueAt (0) : nullptr;

        if (value != nullptr && CFGetTypeID (value) == CFDictionaryGetTypeID())
            first = boost::make_shared<QLCFDictionary> ((CFDictionaryRef) CFRetain (value));

        content->showArtworkOrLyrics (first);
    }

    records.reset();
}
