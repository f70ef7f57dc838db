#include "controller/QLAppController.h"

#include "app/results/QLListboxModel.h"
#include "app/results/QLPreciseDuration.h"
#include "app/content/TrellisContent.h"
#include "app/preferences/QLApplication.h"
#include "database/controller/QLDatabaseController.h"
#include "database/library/ChangeMetadataAction.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "mysql/handler/MySQLHandler.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "network/http/QLURLGenerator.h"

#include <boost/make_shared.hpp>

//==============================================================================
QLAppController::DatabaseType QLAppController::getDatabaseType() const
{
    if (currentDatabase == nullptr)
        return NoDatabase;

    if (dynamic_cast<QLSQLiteController*> (currentDatabase.get()) != nullptr)
        return SQLiteDatabase;

    if (dynamic_cast<MySQLHandler*> (currentDatabase.get()) != nullptr)
        return MySQLDatabase;

    return NoDatabase;
}

void QLAppController::handleNotification (const juce::String& name, CFDictionaryRef)
{
    if (name == "MetadataChange")
    {
        if (content != nullptr)
            content->refreshResults();

        // The panels beside the list show the chosen record as the library now holds it; the
        // player keeps what it has loaded.
        showStoredRecordAgain();
    }
    else if (name == "DuplicateTag")
    {
        showBubbleMessage (TRANS ("Some items already tagged(skipping those duplicates)"));
    }
}

void QLAppController::showBubbleMessage (const juce::String& text)
{
    const auto target = content != nullptr ? content->getSideTabsScreenBounds()
                                           : juce::Rectangle<int> (100, 100, 10, 10);
    showBubbleAt (text, target, true);
}

void QLAppController::showBubbleMessage (const juce::String& text, int screenX, int screenY, bool removeOnClick)
{
    // A short notice at a point (the session bubbles at the "Transfer Path:" label): gone after
    // two seconds; the controller keeps the component until the next bubble replaces it.
    showBubbleAt (text, { screenX, screenY, 100, 100 }, removeOnClick, 2000);
}

void QLAppController::showBubbleAt (const juce::String& text, juce::Rectangle<int> target, bool removeOnClick,
                                    int milliseconds)
{
    bubbleText = text;

    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return;

    bubble = std::make_unique<juce::BubbleMessageComponent>();
    bubble->setName ("Notice");
    // A notice never takes the keyboard: a window the window manager keeps would be given the
    // focus as it maps, and the keys typed meanwhile would go nowhere.
    bubble->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);

    juce::AttributedString message;
    message.append (text, juce::Font (14.0f));
    bubble->showAt (target, message, milliseconds, removeOnClick, false);
    bubble->toFront (false);
}

bool QLAppController::dismissBubbleMessage()
{
    if (bubble == nullptr || ! bubble->isVisible())
        return false;
    bubble->setVisible (false);
    return true;
}

//==============================================================================
bool QLAppController::assignFieldsToSelection (const juce::StringArray& names, const juce::StringArray& values)
{
    jassert (userPermissions != nullptr);

    if (userPermissions == nullptr || ! userPermissions->checkPermission ("editRecords"))
        return false;

    // The arrays come from an HTTP request: a shorter value list would be read past its end.
    if (names.size() != values.size())
        return false;

    auto application = QLApplication::getInstance();
    const auto& fileProperties = application->getSystemFieldNames();

    // What may be written from outside: no empty name, no program-internal "_" key and no file
    // property (a "Filename" would rename the file on disk).
    juce::StringArray fields, texts;
    for (int j = 0; j < names.size(); ++j)
    {
        const auto& field = names[j];
        if (field.isEmpty() || field.startsWith ("_") || fileProperties.contains (field))
            continue;

        fields.add (field);
        texts.add (values[j]);
    }

    auto* table = content != nullptr ? content->getResultsTable() : nullptr;

    if (table != nullptr && currentDatabase != nullptr && resultsListModel != nullptr && ! fields.isEmpty())
    {
        auto& undoManager = resultsListModel->getUndoManager();
        undoManager.beginNewTransaction ("Assign Fields");

        forEachSelectedRecID ([&] (int recID)
        {
            auto current = currentDatabase->getMetadataForRecID (recID, false, true);
            if (current == nullptr)
                return;

            auto changes = boost::make_shared<QLCFDictionary>();
            for (int j = 0; j < fields.size(); ++j)
                changes->setString (texts[j], fields[j]);

            undoManager.perform (new ChangeMetadataAction (recID, makeUndoValues (current, changes), changes,
                                                           currentDatabase.get()));
        });
    }

    if (resultsListModel != nullptr)
        resultsListModel->cancelPendingWork();

    if (content != nullptr)
        content->refreshResults();
    showStoredRecordAgain();

    return true;
}

void QLAppController::forEachSelectedRecID (const std::function<void (int recID)>& callback) const
{
    auto* table = content != nullptr ? content->getResultsTable() : nullptr;
    if (table == nullptr || currentDatabase == nullptr)
        return;

    const auto selection = table->getSelectedRows();
    for (int r = 0; r < selection.getNumRanges(); ++r)
    {
        const auto range = selection.getRange (r);
        for (int row = range.getStart(); row < range.getEnd(); ++row)
            if (const int recID = currentDatabase->recIDAtIndex (row); recID > 0)
                callback (recID);
    }
}

boost::shared_ptr<QLCFArray> QLAppController::getSelectedMetadata()
{
    auto records = boost::make_shared<QLCFArray>();
    auto* table = content != nullptr ? content->getResultsTable() : nullptr;
    const int selected = countSelectedRows();

    if (selected > 0 && currentDatabase != nullptr && table != nullptr)
    {
        forEachSelectedRecID ([&] (int recID)
        {
            if (auto metadata = currentDatabase->getMetadataForRecID (recID, false, false))
                records->append (*metadata);
        });
    }
    else if (selected == 0 && currentSound.metadata != nullptr)
    {
        records->append (*currentSound.metadata);
    }

    return records->count() > 0 ? records : boost::shared_ptr<QLCFArray>();
}

void QLAppController::showAlertCallback (const juce::String& title, const juce::String& text)
{
    QLAlertPresenter::showMessage (title, text);
}

void QLAppController::pingServerConnection()
{
    if (mysqlConnection == nullptr)
        return;

    const juce::ScopedLock sl (mysqlConnection->lock);
    mysqlConnection->ping();
}

juce::ValueTree QLAppController::getTouchedParameters()
{
    // What the player would do with the rack's touched parameters is not settled: it is always
    // answered with an empty tree.
    return {};
}

void QLAppController::toggleMetadataTab()
{
    if (content != nullptr)
        content->toggleMetadataTab();
}

bool QLAppController::playlistPillActive()
{
    return content != nullptr && content->hasPlaylistFilter();
}

//==============================================================================
// Callbacks whose behaviour the search, playback, drop and preference work adds; until then
// they keep only the state this class owns.

void QLAppController::creationDateQuery (const juce::String&) {}
void QLAppController::entryDateQuery (int) {}

std::vector<boost::shared_ptr<juce::MemoryBlock>> QLAppController::fetchRemoteOverview (const juce::String& path)
{
    const auto blocks = QLURLGenerator::current().fetchOverviews (path, streamUserName, streamPassword);
    return { blocks.begin(), blocks.end() };
}

juce::Array<boost::shared_ptr<juce::MemoryBlock>> QLAppController::getServerWaveformData (const juce::String& path)
{
    // A server library keeps every file's channel overviews on its server.
    if (auto* server = dynamic_cast<MySQLHandler*> (currentDatabase.get()))
        return server->getMultiOverviews (path);
    return {};
}
