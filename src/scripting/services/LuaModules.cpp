#include "scripting/services/LuaModules.h"

#include "QLJuce.h"
#include "scripting/services/LuaMemoryBlock.h"
#include "scripting/services/LuaValueTree.h"
#include "scripting/services/LuaYajl.h"

#include <atomic>

namespace
{
std::atomic<LuaModuleRegistrar> cipherFunctionsRegistrar { nullptr };
std::atomic<LuaModuleRegistrar> xmlDecryptionRegistrar { nullptr };
std::atomic<LuaModuleRegistrar> findStemsRegistrar { nullptr };
std::atomic<LuaModuleRegistrar> embedSupportRegistrar { nullptr };
std::atomic<LuaModuleRegistrar> imageRegistrar { nullptr };
std::atomic<LuaModuleRegistrar> scannerRegistrar { nullptr };
std::atomic<LuaModuleRegistrar> fileConverterRegistrar { nullptr };
std::atomic<LuaModuleRegistrar> treeViewItemRegistrar { nullptr };
std::atomic<LuaModuleRegistrar> alertWindowRegistrar { nullptr };

int nullToString (lua_State* L)
{
    lua_pushstring (L, "null");
    return 1;
}

int registerMemoryBlock (lua_State* L)  { LuaMemoryBlock::registerClass (L); return 1; }
int registerValueTree (lua_State* L)    { LuaValueTree::registerClass (L); return 1; }

int registerCipherFunctions (lua_State* L)
{
    if (auto registrar = cipherFunctionsRegistrar.load())
        return registrar (L);
    return 1;
}

int registerXMLDecryption (lua_State* L)
{
    if (auto registrar = xmlDecryptionRegistrar.load())
        return registrar (L);
    return 1;
}

int registerFindStemsPlace (lua_State* L)
{
    if (auto registrar = findStemsRegistrar.load())
        return registrar (L);
    return 1;
}

int registerImagePlace (lua_State* L)
{
    if (auto registrar = imageRegistrar.load())
        return registrar (L);
    return 1;
}

int registerScannerPlace (lua_State* L)
{
    if (auto registrar = scannerRegistrar.load())
        return registrar (L);
    return 1;
}

int registerFileConverterPlace (lua_State* L)
{
    if (auto registrar = fileConverterRegistrar.load())
        return registrar (L);
    return 1;
}

int registerTreeViewItemPlace (lua_State* L)
{
    if (auto registrar = treeViewItemRegistrar.load())
        return registrar (L);
    return 1;
}

int registerAlertWindowPlace (lua_State* L)
{
    if (auto registrar = alertWindowRegistrar.load())
        return registrar (L);
    return 1;
}

// The place of a module whose script area has not been built yet.
int reservedModulePlace (lua_State*)  { return 1; }

const LuaModuleSlot commonLuaModules[] = {
    { "qlregex",                              reservedModulePlace },
    { "qlscanner",                            registerScannerPlace },
    { "findStems",                            registerFindStemsPlace },
    { "qlspellcheck",                         reservedModulePlace },
    { "qlmemoryblock",                        registerMemoryBlock },
    { "qlvaluetree",                          registerValueTree },
    { "qltreeviewitem",                       registerTreeViewItemPlace },
    { "qlstring",                             reservedModulePlace },
    { "qlstringarray",                        reservedModulePlace },
    { "qltime",                               reservedModulePlace },
    { "curlnetwork",                          reservedModulePlace },
    { "yajl",                                 registerLuaYajl },
    { "qlimage",                              registerImagePlace },
    { "qlname",                               reservedModulePlace },
    { "qlsha",                                reservedModulePlace },
    { "qlfilereader",                         reservedModulePlace },
    { "qlfilewriter",                         reservedModulePlace },
    { "qldiriterator",                        reservedModulePlace },
    { "qlfile",                               reservedModulePlace },
    { "qlencrypt qldecrypt",                  registerCipherFunctions },
    { "qlfilechooser",                        reservedModulePlace },
    { "qllogger",                             reservedModulePlace },
    { "strutil",                              reservedModulePlace },
    { "qlalertwindow",                        registerAlertWindowPlace },
    { "qlbigint",                             reservedModulePlace },
    { "qlfileconverter",                      registerFileConverterPlace },
    { "decryptXMLString decryptXMLFunction",  registerXMLDecryption },
    { "qlvariant",                            reservedModulePlace },
    { "ql",                                   registerQLNull },
};
}

const LuaModuleSlot* getCommonLuaModules (int& numSlots)
{
    numSlots = (int) juce::numElementsInArray (commonLuaModules);
    return commonLuaModules;
}

void setLuaCipherFunctionsRegistrar (LuaModuleRegistrar registrar)
{
    cipherFunctionsRegistrar = registrar;
}

void setLuaTreeViewItemRegistrar (LuaModuleRegistrar registrar)  { treeViewItemRegistrar = registrar; }
void setLuaAlertWindowRegistrar (LuaModuleRegistrar registrar)   { alertWindowRegistrar = registrar; }

void setLuaXMLDecryptionRegistrar (LuaModuleRegistrar registrar)
{
    xmlDecryptionRegistrar = registrar;
}

int registerQLNull (lua_State* L)
{
    lua_newtable (L);                          // ql
    lua_newtable (L);                          // the null value
    luaL_newmetatable (L, "ql.null.meta");
    lua_pushcfunction (L, nullToString);
    lua_setfield (L, -2, "__tostring");
    lua_setmetatable (L, -2);
    lua_setfield (L, -2, "null");
    lua_setglobal (L, "ql");
    return 1;
}

int registerLuaModules (lua_State* L)
{
    for (const auto& slot : commonLuaModules)
    {
        const int top = lua_gettop (L);
        if (slot.registrar (L) != 1)
            jassertfalse;   // logged; the other modules are still installed
        jassert (lua_gettop (L) == top);
        lua_settop (L, top);
    }
    return 1;
}

void setLuaFindStemsRegistrar (LuaModuleRegistrar registrar)
{
    findStemsRegistrar = registrar;
}

void setLuaEmbedSupportRegistrar (LuaModuleRegistrar registrar)
{
    embedSupportRegistrar = registrar;
}

int runLuaEmbedSupportRegistrar (lua_State* L)
{
    if (auto registrar = embedSupportRegistrar.load())
        return registrar (L);
    return 0;
}

void setLuaImageRegistrar (LuaModuleRegistrar registrar)
{
    imageRegistrar = registrar;
}

void setLuaScannerRegistrar (LuaModuleRegistrar registrar)
{
    scannerRegistrar = registrar;
}

void setLuaFileConverterRegistrar (LuaModuleRegistrar registrar)
{
    fileConverterRegistrar = registrar;
}
