#include "app/content/TrellisContent.h"

#include "app/results/QLListboxModel.h"
#include "app/hooks/TrellisContentHooks.h"
#include "app/results/QLTableListBox.h"
#include "app/preferences/QLApplication.h"
#include "controller/delegates/AppDelegate.h"
#include "controller/loadedsound/playerAttributes.h"
#include "database/controller/DatabaseProvider.h"
#include "foundation/files/FileNameHelpers.h"
#include "spotting/connectors/QLDAWSpot.h"
#include "tags/filelookup/QLAutoLookup.h"
#include "transfer/views/QLTransferViewerModel.h"
#include "widgets/native/WindowsHelpers.h"

/*
    Files dragged onto the window go to the controller unchanged; rows dragged out of the results
    table or the transfer history become an external drag of file copies (never moves), each
    file with its split-channel companions, so that a DAW receives the whole multi-mono set.
*/

namespace
{
/** Appends the file and the other members of its split set (the file alone when it has none). */
void appendWithSplitCompanions (const juce::File& file, juce::StringArray& files)
{
    juce::StringArray members, channels;
    findSplitChannelSiblings (file, members, channels);
    files.addArray (members);
}

bool isTakenAsSingleFile (const juce::String& path)
{
    for (auto* extension : { "ptf", "ptx", "jpg", "jpeg", "png" })
        if (path.endsWithIgnoreCase (extension))
            return true;

    return false;
}
}

bool TrellisContent::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Our own rows leaving and coming back over the window are no drop.
    if (isDragAndDropActive())
        return false;

    // Scripts are always taken, as are a single picture (artwork) or Pro Tools session.
    if (files[0].endsWithIgnoreCase ("lua"))
        return true;

    if (files.size() == 1 && isTakenAsSingleFile (files[0]))
        return true;

    // Nothing may be imported into the spot database; the window should never offer it.
    auto& hooks = TrellisContentHooks::get();
    if (hooks.isSpotDatabaseCurrent && hooks.isSpotDatabaseCurrent())
    {
        jassertfalse;
        return false;
    }

    return true;
}

void TrellisContent::filesDropped (const juce::StringArray& files, int, int)
{
    juce::Logger::writeToLog ("Content:Files Dropped:" + files[0]);

    if (auto* delegate = resultsModel != nullptr ? resultsModel->getDelegate() : nullptr)
        delegate->filesDropped (files);
}

bool TrellisContent::leavesAsFiles (const juce::DragAndDropTarget::SourceDetails& source)
{
    const auto description = source.description.toString();
    return description == "ListboxDrag" || description == "transferViewerDrag";
}

bool TrellisContent::shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails& source,
                                                          juce::StringArray& files, bool& canMoveFiles)
{
    const auto description = source.description.toString();
    auto* sourceComponent = source.sourceComponent.get();
    auto& hooks = TrellisContentHooks::get();

    // The DAW the files go to is brought forward once they are on their way.
    auto dawChoice = QLApplication::getInstance()->valuePrefs.getPropertyAsValue ("daw", nullptr);
    selectRunningDAW (dawChoice);
    const auto spotter = QLDAWSpot::createSpotter (dawChoice.toString());

    canMoveFiles = false;

    if (description == "ListboxDrag")
    {
        if (sourceComponent == nullptr || sourceComponent != resultsTable.get())
            return false;

        files.addArray (getDraggedResultFiles());

        // The player lets go of the file, which the receiving program may want to open.
        if (hooks.clearPlayer)
            hooks.clearPlayer();
        if (hooks.markFilesDraggedOut)
            hooks.markFilesDraggedOut();

        if (! files.isEmpty() && (bool) QLApplication::getInstance()->valuePrefs.getProperty ("minimizeOnDrag", false))
            minimiseWindow (*this);

        return true;
    }

    if (description == "transferViewerDrag")
    {
        // Only the transfer history's own list says where its rows' files are.
        auto* list = dynamic_cast<juce::ListBox*> (sourceComponent);
        auto* model = list != nullptr ? dynamic_cast<QLTransferViewerModel*> (list->getModel()) : nullptr;
        if (model == nullptr)
        {
            juce::Logger::writeToLog ("Content: a transfer history drag from another component is not dragged out");
            return false;
        }

        const auto selected = list->getSelectedRows();
        int missing = 0;

        for (int i = 0; i < selected.size(); ++i)
        {
            const auto row = selected[i];
            const auto path = model->getPathAt (row);
            if (path.isEmpty())
                continue;

            const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
            if (file.existsAsFile())
            {
                appendWithSplitCompanions (file, files);
                model->setUsed (true, row);
            }
            else
            {
                ++missing;
            }
        }

        if (missing > 0 && bubbleMessage != nullptr)
        {
            dragBubbleText = "Some files that you tried to drag could no longer be found...";
            juce::AttributedString text;
            text.append (dragBubbleText);
            bubbleMessage->showAt (list, text, 0, true, false);
        }

        if (files.isEmpty())
            return false;

        spotter->activate();
        list->repaint();
        return true;
    }

    return false;
}

juce::StringArray TrellisContent::getDraggedResultFiles()
{
    juce::StringArray files;

    jassert (resultsModel != nullptr && resultsModel->getProvider() != nullptr);
    auto* provider = resultsModel != nullptr ? resultsModel->getProvider() : nullptr;
    if (provider == nullptr || resultsTable == nullptr)
        return files;

    auto& hooks = TrellisContentHooks::get();
    const auto selected = resultsTable->getSelectedRows();

    if (selected.isEmpty())
    {
        // A sound loaded from outside the results (a spot item, a file, a handed-over sound)
        // drags its own file.
        if (hooks.currentSound)
        {
            const auto sound = hooks.currentSound();
            if (sound.sourceType == 5 || sound.sourceType == 6 || sound.sourceType == 7)
                files.add (sound.sourcePath);
        }
        return files;
    }

    bool noticeShown = false;

    for (int i = 0; i < selected.size(); ++i)
    {
        const auto recID = provider->recIDAtIndex (selected[i]);
        if (recID < 1)
            continue;

        const auto file = QLAutoLookup::locateFile (provider->filePathForRecID (recID));
        if (file.existsAsFile())
        {
            appendWithSplitCompanions (file, files);
        }
        else if (! noticeShown)
        {
            noticeShown = true;
            const auto centre = getScreenBounds().getCentre();
            if (hooks.showBubbleMessage)
                hooks.showBubbleMessage ("Some files weren't found on disk", centre.x, centre.y, true);
        }
    }

    return files;
}
