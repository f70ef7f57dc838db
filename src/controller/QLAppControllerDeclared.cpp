#include "controller/QLAppController.h"

#include "database/controller/QLDatabaseController.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"

#include <boost/make_shared.hpp>

/*
    The operations of controller areas whose work has not arrived yet. Each one only says in the
    log that it was asked for and answers an empty value, so that the content, the commands and
    the scripts can already call them; the area that builds one replaces its body here by a call
    into its own file (or moves it there).
*/

namespace
{
void qlDeclaredNotBuilt (const char* operation)
{
    juce::Logger::writeToLog (juce::String (operation) + " not built yet");
}
}

void QLAppController::embedSelectedJob (QLFlexiProgressThread* thread)
{
    juce::ignoreUnused (thread);
    qlDeclaredNotBuilt ("embedSelectedJob");
}

void QLAppController::exportResults (std::shared_ptr<juce::StringArray> columnNames)
{
    juce::ignoreUnused (columnNames);
    qlDeclaredNotBuilt ("exportResults");
}

void QLAppController::checkForUpdate (bool silent, UpdateCallback onNewVersion)
{
    juce::ignoreUnused (silent, onNewVersion);
    qlDeclaredNotBuilt ("checkForUpdate");
}

void QLAppController::offerUpdate (const juce::String& version, const juce::String& url, const juce::String& notes,
                                   const juce::var& response)
{
    juce::ignoreUnused (version, url, notes, response);
    qlDeclaredNotBuilt ("offerUpdate");
}

void QLAppController::openWebPage (const juce::String& pagePath, int validity)
{
    juce::ignoreUnused (pagePath, validity);
    qlDeclaredNotBuilt ("openWebPage");
}

void QLAppController::spellCheckSelection (const juce::Array<int>& rows, const juce::String& field)
{
    juce::ignoreUnused (rows, field);
    qlDeclaredNotBuilt ("spellCheckSelection");
}

bool QLAppController::removeSelectionFromPlaylist()
{
    qlDeclaredNotBuilt ("removeSelectionFromPlaylist");
    return false;
}

void QLAppController::matchColumnWidths()  { qlDeclaredNotBuilt ("matchColumnWidths"); }

void QLAppController::addRecordsToSpotPath (const juce::String& folderPath, boost::shared_ptr<QLCFArray> records)
{
    juce::ignoreUnused (folderPath, records);
    qlDeclaredNotBuilt ("addRecordsToSpotPath");
}

void QLAppController::uploadSelectionMetadata() { qlDeclaredNotBuilt ("uploadSelectionMetadata"); }
void QLAppController::lookupSelectionMetadata() { qlDeclaredNotBuilt ("lookupSelectionMetadata"); }

void QLAppController::buildSelectionOverviews (bool rebuild)
{
    juce::ignoreUnused (rebuild);
    qlDeclaredNotBuilt ("buildSelectionOverviews");
}

void QLAppController::buildServerOverviews()    { qlDeclaredNotBuilt ("buildServerOverviews"); }
void QLAppController::showMetatagEditor()       { qlDeclaredNotBuilt ("showMetatagEditor"); }
void QLAppController::showUCSTagger()           { qlDeclaredNotBuilt ("showUCSTagger"); }
void QLAppController::showCombineWindow()       { qlDeclaredNotBuilt ("showCombineWindow"); }

void QLAppController::saveMetatags (juce::ValueTree metatags)
{
    juce::ignoreUnused (metatags);
    qlDeclaredNotBuilt ("saveMetatags");
}

void QLAppController::assignUCSToSelection (boost::shared_ptr<QLCFDictionary> category)
{
    juce::ignoreUnused (category);
    qlDeclaredNotBuilt ("assignUCSToSelection");
}

juce::Array<playerAttributes> QLAppController::getSelectedSounds()
{
    qlDeclaredNotBuilt ("getSelectedSounds");
    return {};
}

void QLAppController::combinedFileReady (bool succeeded, const juce::File& file)
{
    juce::ignoreUnused (succeeded, file);
    qlDeclaredNotBuilt ("combinedFileReady");
}

void QLAppController::assignImageToSelection (const juce::Image& image, const juce::File& imageFile)
{
    juce::ignoreUnused (image, imageFile);
    qlDeclaredNotBuilt ("assignImageToSelection");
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

void QLAppController::showTagToDatabaseWindow()  { qlDeclaredNotBuilt ("showTagToDatabaseWindow"); }

std::shared_ptr<juce::StringArray> QLAppController::getTagTargetDatabases()
{
    qlDeclaredNotBuilt ("getTagTargetDatabases");
    return {};
}

void QLAppController::tagToDatabase (QLFlexiProgressThread* thread, boost::shared_ptr<juce::BigInteger> selection)
{
    juce::ignoreUnused (thread, selection);
    qlDeclaredNotBuilt ("tagToDatabase");
}

void QLAppController::connectToDaemon()           { qlDeclaredNotBuilt ("connectToDaemon"); }
void QLAppController::toggleSpotDatabase()        { qlDeclaredNotBuilt ("toggleSpotDatabase"); }
void QLAppController::showSpotDatabase()          { qlDeclaredNotBuilt ("showSpotDatabase"); }
void QLAppController::switchToSpotDatabase()      { qlDeclaredNotBuilt ("switchToSpotDatabase"); }
void QLAppController::restoreStashedDatabase()    { qlDeclaredNotBuilt ("restoreStashedDatabase"); }

void QLAppController::addSpotTreeToDatabase (QLSQLiteController& spotDatabaseController, juce::ValueTree node)
{
    juce::ignoreUnused (spotDatabaseController, node);
    qlDeclaredNotBuilt ("addSpotTreeToDatabase");
}

bool QLAppController::isSpotDatabaseActive() const
{
    return currentDatabase != nullptr && currentDatabase == spotDatabase;
}

boost::shared_ptr<QLCFDictionary> QLAppController::metadataForSpotItem (juce::ValueTree node)
{
    juce::ignoreUnused (node);
    qlDeclaredNotBuilt ("metadataForSpotItem");
    return {};
}

boost::shared_ptr<juce::BigInteger> QLAppController::getSelectedRecIDs() const
{
    auto ids = boost::make_shared<juce::BigInteger>();
    forEachSelectedRecID ([&ids] (int recID) { ids->setBit (recID); });

    if (ids->isZero())
        return {};

    return ids;
}

void QLAppController::assignMetadataToSelection (const juce::String& field, const juce::String& value)
{
    juce::ignoreUnused (field, value);
    qlDeclaredNotBuilt ("assignMetadataToSelection");
}

void QLAppController::openLink (const juce::String& text)
{
    juce::ignoreUnused (text);
    qlDeclaredNotBuilt ("openLink");
}

void QLAppController::clearArtworkOfSelection (QLFlexiProgressThread* thread)
{
    juce::ignoreUnused (thread);
    qlDeclaredNotBuilt ("clearArtworkOfSelection");
}

void QLAppController::clearArtworkFromSelected()  { qlDeclaredNotBuilt ("clearArtworkFromSelected"); }

void QLAppController::runScriptOnSelection (const juce::String& scriptName)
{
    juce::ignoreUnused (scriptName);
    qlDeclaredNotBuilt ("runScriptOnSelection");
}

void QLAppController::updateWorkflowFields()  { qlDeclaredNotBuilt ("updateWorkflowFields"); }

void QLAppController::renameScreenset (int slotIndex)
{
    juce::ignoreUnused (slotIndex);
    qlDeclaredNotBuilt ("renameScreenset");
}

void QLAppController::revealRecordFile (int row)
{
    juce::ignoreUnused (row);
    qlDeclaredNotBuilt ("revealRecordFile");
}

void QLAppController::runTestScan (const juce::String& folder, bool repeat)
{
    juce::ignoreUnused (folder, repeat);
    qlDeclaredNotBuilt ("runTestScan");
}

void QLAppController::showSpotSelectionArtwork (boost::shared_ptr<QLCFArray> records)
{
    // The records are released here in every case, as the spotting panel expects.
    records.reset();
    qlDeclaredNotBuilt ("showSpotSelectionArtwork");
}
