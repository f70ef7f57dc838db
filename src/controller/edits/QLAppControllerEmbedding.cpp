#include "controller/QLAppController.h"

#include "app/preferences/QLApplication.h"
#include "controller/messages/ShowResultsCallBack.h"
#include "database/controller/QLDatabaseController.h"
#include "foundation/threads/QLFlexiProgressThread.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "scripting/host/LuaScriptingInit.h"
#include "scripting/modules/LuaModules.h"
#include "scripting/modules/LuaSearchPaths.h"
#include "tags/filelookup/QLAutoLookup.h"
#include "transfer/embedding/QLEmbedQueue.h"
#include "transfer/relink/QLFileLinker.h"

#include <boost/make_shared.hpp>
#include <lua.hpp>

/*
    Embed Selected: each selected record's database metadata written into its sound file, through
    the user's "embedscript" module when there is one. A broken module stops the job before any
    file is touched;
    single files that fail are collected and offered as a result list at the end.
*/

namespace
{
int embeddingRegisterModules (lua_State* L)
{
    registerLuaModules (L);
    return runLuaEmbedSupportRegistrar (L);
}

struct EmbeddingLuaStateCloser
{
    void operator() (lua_State* L) const  { if (L != nullptr) lua_close (L); }
};
}

juce::File QLAppController::resolveRecordFile (const juce::String& storedPath)
{
    auto file = QLAutoLookup::locateFile (storedPath);
    if (! file.existsAsFile())
        file = fileLinkOptionsInstance().resolveFile (storedPath);
    return file;
}

void QLAppController::embedSelectedJob (QLFlexiProgressThread* thread)
{
    // Without a library there is nothing to embed, and nothing to check the script for.
    auto database = currentDatabase;
    if (database == nullptr)
        return;

    std::unique_ptr<lua_State, EmbeddingLuaStateCloser> state (newLuaState (nullptr, embeddingRegisterModules));
    if (state == nullptr)
        return;

    // The module is the user's: without one each record goes in as the library holds it.
    lua_State* L = state.get();
    juce::String message;
    const auto loaded = requireUserModule (L, "embedscript", message);
    if (loaded == LuaUserModule::failed)
    {
        QLAlertPresenter::showMessage ("ERROR", "[ ERROR ] 1:" + message);
        return;
    }
    const bool useScript = loaded == LuaUserModule::loaded;

    const bool mp3Unicode = QLApplication::getInstance()->v5Prefs.getProperty ("mp3Unicode", false);
    const auto rows = getSelectedRows();
    const int n = rows.size();
    auto failures = boost::make_shared<std::vector<int>>();

    for (int i = 0; i < n; ++i)
    {
        if (thread != nullptr)
            thread->setProgress ((double) (i + 1) / n);

        const int recID = database->recIDAtIndex (rows[i]);

        if (recID < 1)
        {
            juce::Logger::writeToLog ("Unable to get recid");
        }
        else
        {
            const auto file = resolveRecordFile (database->filePathForRecID (recID));

            if (file.existsAsFile())
            {
                auto metadata = database->getMetadataForRecID (recID, false, false);
                const auto result = metadata != nullptr
                                  ? embedMetadataInFiles (file, *metadata, useScript ? 1 : 0, L, 0, 0, mp3Unicode ? 1 : 0)
                                  : juce::Result::fail ("no metadata");

                if (result.wasOk())
                    database->setDirtyFlag (recID, false);
                else if (result.getErrorMessage() == "script error")
                    break;
                else
                    failures->push_back (recID);
            }
            else
            {
                failures->push_back (recID);
            }
        }

        if (thread != nullptr && thread->threadShouldExit())
            break;
    }

    state.reset();

    if (! failures->empty())
        (new ShowResultsCallBack (failures, database.get()))->post();
}
