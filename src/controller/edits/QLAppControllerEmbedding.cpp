#include "controller/QLAppController.h"

#include "app/preferences/QLApplication.h"
#include "controller/messages/ShowResultsCallBack.h"
#include "database/controller/QLDatabaseController.h"
#include "foundation/threads/QLFlexiProgressThread.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "scripting/host/LuaScriptingInit.h"
#include "scripting/modules/LuaModules.h"
#include "tags/filelookup/QLAutoLookup.h"
#include "transfer/embedding/QLEmbedQueue.h"
#include "transfer/relink/QLFileLinker.h"
#include "platform/text/QLUTF8Text.h"

#include <boost/make_shared.hpp>
#include <lua.hpp>

/*
    Embed Selected: each selected record's database metadata written into its sound file, through
    the user's "embedscript" module. A broken module stops the job before any file is touched;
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

    lua_State* L = state.get();
    lua_getglobal (L, "require");
    lua_pushstring (L, "embedscript");
    if (lua_pcall (L, 1, 0, 0) != 0)
    {
        const char* message = lua_tostring (L, -1);
        QLAlertPresenter::showMessage ("ERROR", "[ ERROR ] 1:" + QLUTF8Text::toString (message != nullptr ? message : ""));
        return;
    }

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
                                  ? embedMetadataInFiles (file, *metadata, 1, L, 0, 0, mp3Unicode ? 1 : 0)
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
