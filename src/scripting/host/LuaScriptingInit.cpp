/*
 * Builds Lua states for jobs and hands the libraries below this one the registration functions
 * they reach through hooks. newLuaState installs those hooks, makes a bare state through a
 * replaceable factory and gives it to initLuaState, which opens the libraries, runs the caller's
 * init function and then adds the script folders. The hooks and the factory are shared by the
 * whole process; the rest works on the state passed in. addLuaScriptFolders is reached both from
 * initLuaState and through the script-folders hook, so both routes give a state the same search
 * path.
 */
#include "scripting/host/LuaScriptingInit.h"

#include "app/preferences/QLApplication.h"
#include "scripting/host/LuaEmbedSupport.h"
#include "scripting/host/LuaFileConverter.h"
#include "scripting/host/LuaImage.h"
#include "scripting/host/LuaScanner.h"
#include "foundation/stores/jobs/CopyThreadPoolJob.h"
#include "foundation/stores/jobs/TransferThreadPoolJob.h"

#include "app/preferences/QLApplication.h"
#include "foundation/crypto/QLLuaCipherFunctions.h"
#include "foundation/crypto/QLLuaXMLDecryption.h"
#include "scripting/curl/LuaCurlNetwork.h"
#include "scripting/curl/QLLuaCurl.h"
#include "scripting/modules/LuaModules.h"
#include "scripting/modules/LuaPrint.h"
#include "scripting/modules/LuaSearchPaths.h"
#include "scripting/stdlib/text/LuaCollator.h"
#include "scripting/stdlib/files/LuaImportText.h"
#include "scripting/stdlib/LuaStandardLibrary.h"
#include "scripting/stdlib/text/LuaStringUtilities.h"
#include "scripting/stdlib/LuaUserPrefs.h"
#include "scripting/stores/LuaProcessLoggerFunctions.h"
#include "tags/categories/QLMasterCategoryLuaList.h"
#include "transfer/conversion/QLConversionHooks.h"

#include <lua.hpp>

#include <atomic>

namespace
{
// Null stands for luaL_newstate. Atomic, so one thread can replace the factory while another makes
// a state; states that already exist are not affected.
std::atomic<LuaStateFactory> luaStateFactory { nullptr };

// The program's folder: the executable's, unless the preferences model was given another (as
// the tests give the build's program folder with its Resources).
juce::File executableFolder()
{
    return QLApplication::getProgramFolder();
}

// The modules the category list's states read their rows and collation through.
int registerCategoryListModules (lua_State* L)
{
    int ok = LuaImportText::registerType (L);
    // Combined bitwise rather than with &&, so the later registrars run even after one has
    // returned 0. 1 & 1 & 1 stays 1, and a single 0 makes the result 0.
    ok &= registerLuaStringUtilities (L);
    ok &= registerLuaCollator (L);
    return ok;
}

int categoryListHttpGet (const juce::String& url, juce::MemoryBlock& body)
{
    QLLuaCurl request;
    // Body and response code are read straight after start(), so the request has to be over when
    // that call returns.
    request.setAsynchronous (false);
    request.open (url);
    request.setMethod ("GET");
    request.start();
    body = request.copyResponseData();
    return request.getResponseCode();
}
}

juce::File getLuaHelpersFolder()    { return executableFolder().getChildFile ("Helpers"); }
juce::File getLuaResourcesFolder()  { return executableFolder().getChildFile ("Resources"); }

void installLuaModuleHooks()
{
    setLuaCipherFunctionsRegistrar (registerLuaCipherFunctions);
    setLuaXMLDecryptionRegistrar (registerLuaXMLDecryptionFunctions);
    setLuaFindStemsRegistrar (registerFindStems);
    setLuaImageRegistrar (LuaImage::registerType);
    setLuaScannerRegistrar (LuaScanner::registerType);
    setLuaFileConverterRegistrar (LuaFileConverter::registerType);
    setLuaEmbedSupportRegistrar (registerLuaEmbedSupport);
    setLuaScriptFoldersRegistrar ([] (lua_State* L)
                                  {
                                      // With no list from a caller, the path gets just the support
                                      // folder, Helpers and Resources. The 1 reports success, as
                                      // addLuaScriptFolders has no result of its own.
                                      addLuaScriptFolders (L, nullptr);
                                      return 1;
                                  });
    QLConversionHooks::setUserPrefsRegistrar ([] (lua_State* L, const juce::ValueTree& tree)
                                              { return LuaUserPrefs::registerUserPrefs (L, tree); });
    installLuaStandardLibrary();
    setLuaModuleRegistrar ("curlnetwork", registerLuaCurlNetwork);
    QLMasterCategoryLuaList::setScriptModulesRegistrar (registerCategoryListModules);
    QLMasterCategoryLuaList::setHttpGet (categoryListHttpGet);
}

void setLuaStateFactory (LuaStateFactory factory)
{
    luaStateFactory = factory;
}

lua_State* newLuaState (LuaFolderList folders, const LuaStateInitFunction& init)
{
    installLuaModuleHooks();

    // Loaded once, so that the null test and the call see the same pointer even if the factory is
    // replaced in between.
    auto factory = luaStateFactory.load();
    lua_State* L = factory != nullptr ? factory() : luaL_newstate();
    if (L == nullptr)
        return nullptr;

    initLuaState (L, folders, init);
    return L;
}

void initLuaState (lua_State* L, LuaFolderList folders, const LuaStateInitFunction& init)
{
    jassert (L != nullptr);
    if (L == nullptr)
        return;

    openLuaLibraries (L);

    if (init && init (L) != 1)
        jassertfalse;   // logged only: the state is still usable

    // Both steps come after init, so they overwrite a qlprint or supportPath it set, and the
    // folders go in front of whatever path it left.
    registerLuaPrint (L);
    addLuaScriptFolders (L, folders);
}

void addLuaScriptFolders (lua_State* L, LuaFolderList folders)
{
    // The parameter is a copy of the pointer: a null one is replaced here alone, while a list that
    // was passed in grows for its owner too.
    if (folders == nullptr)
        folders = boost::shared_ptr<juce::StringArray> (new juce::StringArray());

    const auto supportFolder = QLApplication::getInstance()->getSupportFolder().getFullPathName();
    // A folder already listed keeps its place: { A, Resources } becomes { A, Resources, support,
    // Helpers }, so the caller's order decides which folder is searched first.
    folders->addIfNotAlreadyThere (supportFolder);
    folders->addIfNotAlreadyThere (getLuaHelpersFolder().getFullPathName());
    folders->addIfNotAlreadyThere (getLuaResourcesFolder().getFullPathName());

    juce::String entries;
    // Joined first and prepended in one go; prepending folder by folder would reverse the search
    // order.
    for (const auto& folder : *folders)
        entries << luaPathEntry (folder);
    prependToPackageField (L, "path", entries);

    const auto supportPath = supportFolder.replaceCharacter ('\\', '/');
    lua_pushstring (L, supportPath.toRawUTF8());
    lua_setglobal (L, "supportPath");
}

int registerFileCopierFunctions (lua_State* L)
{
    LuaClassBinder<CopyThreadPoolJob>::registerClass (L);
    LuaClassBinder<TransferThreadPoolJob>::registerClass (L);
    return registerProcessLoggerFunctions (L);
}
