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

void QLAppController::connectToDaemon()           { qlDeclaredNotBuilt ("connectToDaemon"); }
