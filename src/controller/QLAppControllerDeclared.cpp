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
