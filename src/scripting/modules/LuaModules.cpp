#include "scripting/modules/LuaModules.h"

#include "QLJuce.h"
#include "scripting/modules/LuaMemoryBlock.h"
#include "scripting/modules/LuaValueTree.h"
#include "scripting/modules/LuaYajl.h"

#include <atomic>
#include <cstring>

namespace
{
std::atomic<LuaModuleRegistrar> cipherFunctionsRegistrar { nullptr };
std::atomic<LuaModuleRegistrar> xmlDecryptionRegistrar { nullptr };
std::atomic<LuaModuleRegistrar> findStemsRegistrar { nullptr };
std::atomic<LuaModuleRegistrar> embedSupportRegistrar { nullptr };
std::atomic<LuaModuleRegistrar> scriptFoldersRegistrar { nullptr };
std::atomic<LuaModuleRegistrar> imageRegistrar { nullptr };
std::atomic<LuaModuleRegistrar> scannerRegistrar { nullptr };
std::atomic<LuaModuleRegistrar> fileConverterRegistrar { nullptr };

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

// The places that a library above this one fills through setLuaCommonModuleRegistrar; until it
// does, the place installs nothing and reports success.
constexpr int numCommonModulePlaces = 29;
std::atomic<LuaModuleRegistrar> placeRegistrars[numCommonModulePlaces] {};

template <int place>
int hookedModulePlace (lua_State* L)
{
    if (auto registrar = placeRegistrars[place].load())
        return registrar (L);
    return 1;
}

const LuaModuleSlot commonLuaModules[] = {
    { "qlregex",                              hookedModulePlace<0> },
    { "qlscanner",                            registerScannerPlace },
    { "findStems",                            registerFindStemsPlace },
    { "qlspellcheck",                         hookedModulePlace<3> },
    { "qlmemoryblock",                        registerMemoryBlock },
    { "qlvaluetree",                          registerValueTree },
    { "qltreeviewitem",                       hookedModulePlace<6> },
    { "qlstring",                             hookedModulePlace<7> },
    { "qlstringarray",                        hookedModulePlace<8> },
    { "qltime",                               hookedModulePlace<9> },
    { "curlnetwork",                          hookedModulePlace<10> },
    { "yajl",                                 registerLuaYajl },
    { "qlimage",                              registerImagePlace },
    { "qlname",                               hookedModulePlace<13> },
    { "qlsha",                                hookedModulePlace<14> },
    { "qlfilereader",                         hookedModulePlace<15> },
    { "qlfilewriter",                         hookedModulePlace<16> },
    { "qldiriterator",                        hookedModulePlace<17> },
    { "qlfile",                               hookedModulePlace<18> },
    { "qlencrypt qldecrypt",                  registerCipherFunctions },
    { "qlfilechooser",                        hookedModulePlace<20> },
    { "qllogger",                             hookedModulePlace<21> },
    { "strutil",                              hookedModulePlace<22> },
    { "qlalertwindow",                        hookedModulePlace<23> },
    { "qlbigint",                             hookedModulePlace<24> },
    { "qlfileconverter",                      registerFileConverterPlace },
    { "decryptXMLString decryptXMLFunction",  registerXMLDecryption },
    { "qlvariant",                            hookedModulePlace<27> },
    { "ql",                                   registerQLNull },
};
}

const LuaModuleSlot* getCommonLuaModules (int& numSlots)
{
    numSlots = (int) juce::numElementsInArray (commonLuaModules);
    return commonLuaModules;
}

bool setLuaCommonModuleRegistrar (const char* globals, LuaModuleRegistrar registrar)
{
    static_assert (juce::numElementsInArray (commonLuaModules) == numCommonModulePlaces);
    for (int i = 0; i < numCommonModulePlaces; ++i)
    {
        if (std::strcmp (commonLuaModules[i].globals, globals) == 0)
        {
            placeRegistrars[i] = registrar;
            return true;
        }
    }
    jassertfalse;
    return false;
}

void setLuaCipherFunctionsRegistrar (LuaModuleRegistrar registrar)
{
    cipherFunctionsRegistrar = registrar;
}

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

int registerLuaModuleSlots (lua_State* L, const LuaModuleSlot* slots, int numSlots)
{
    const int top = lua_gettop (L);
    for (int i = 0; i < numSlots; ++i)
        if (slots[i].registrar (L) != 1)
            jassertfalse;   // logged; the rest still go in
    lua_settop (L, top);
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

void setLuaScriptFoldersRegistrar (LuaModuleRegistrar registrar)
{
    scriptFoldersRegistrar = registrar;
}

int runLuaScriptFoldersRegistrar (lua_State* L)
{
    if (auto registrar = scriptFoldersRegistrar.load())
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
