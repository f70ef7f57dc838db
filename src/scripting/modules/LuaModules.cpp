/*
 * Installs the program's script modules in a Lua state by walking one fixed table of rows, each
 * pairing a globals' name with a registrar. Rows implemented here point straight at their
 * function, while the others go through a numbered hook that looks up an atomic slot when it runs.
 * The setters fill those slots by name, so a slot has to be filled before a state is set up for
 * that state to get the module. Both installers pass each registrar through one helper that checks
 * its result and restores the stack. Two further hooks stand outside the table and have their own
 * run functions.
 */
#include "scripting/modules/LuaModules.h"

#include "QLJuce.h"
#include "scripting/modules/LuaMemoryBlock.h"
#include "scripting/modules/LuaValueTree.h"
#include "scripting/modules/LuaYajl.h"

#include <atomic>
#include <cstring>

namespace
{
// Atomic, so one thread may set a hook while another reads it to set up a state.
std::atomic<LuaModuleRegistrar> embedSupportRegistrar { nullptr };
std::atomic<LuaModuleRegistrar> scriptFoldersRegistrar { nullptr };

int nullToString (lua_State* L)
{
    lua_pushstring (L, "null");
    return 1;
}

// These wrappers give registerClass the int result that the table's registrar type asks for.
int registerMemoryBlock (lua_State* L)  { LuaMemoryBlock::registerClass (L); return 1; }
int registerValueTree (lua_State* L)    { LuaValueTree::registerClass (L); return 1; }

// Every module the program installs in a state, by its globals' name: the common set in its
// fixed order first, then the modules that only some states' own sets take. A place whose module
// stands on a library above this one runs the registrar that library gives at start-up
// (setLuaModuleRegistrar); until then it installs nothing and reports success.
constexpr int numCommonModulePlaces = 29;
// 29 + 6 = 35 places. The extra six sit at 29 to 34, so a loop that stops at 29 never reaches
// them.
constexpr int numModulePlaces = numCommonModulePlaces + 6;
// Runs parallel to luaModules: slot n belongs to row n. Slots 4, 5, 11 and 28 stay null, because
// those rows hold their registrar directly.
std::atomic<LuaModuleRegistrar> placeRegistrars[numModulePlaces] {};

// A registrar is a plain function pointer and carries no data, so the place number is compiled in
// as a template argument.
template <int place>
int hookedModulePlace (lua_State* L)
{
    // Loaded once into a local, so the pointer tested is the one called even if the slot is
    // emptied in between.
    if (auto registrar = placeRegistrars[place].load())
        return registrar (L);
    return 1;
}

// A row's position must equal the number in its hookedModulePlace, since setters store by position
// and the hook reads by number. Inserting or moving a row means renumbering those after it.
const LuaModuleSlot luaModules[] = {
    { "qlregex",                              hookedModulePlace<0> },
    { "qlscanner",                            hookedModulePlace<1> },
    { "findStems",                            hookedModulePlace<2> },
    { "qlspellcheck",                         hookedModulePlace<3> },
    { "qlmemoryblock",                        registerMemoryBlock },
    { "qlvaluetree",                          registerValueTree },
    { "qltreeviewitem",                       hookedModulePlace<6> },
    { "qlstring",                             hookedModulePlace<7> },
    { "qlstringarray",                        hookedModulePlace<8> },
    { "qltime",                               hookedModulePlace<9> },
    { "curlnetwork",                          hookedModulePlace<10> },
    { "yajl",                                 registerLuaYajl },
    { "qlimage",                              hookedModulePlace<12> },
    { "qlname",                               hookedModulePlace<13> },
    { "qlsha",                                hookedModulePlace<14> },
    { "qlfilereader",                         hookedModulePlace<15> },
    { "qlfilewriter",                         hookedModulePlace<16> },
    { "qldiriterator",                        hookedModulePlace<17> },
    { "qlfile",                               hookedModulePlace<18> },
    { "qlencrypt qldecrypt",                  hookedModulePlace<19> },
    { "qlfilechooser",                        hookedModulePlace<20> },
    { "qllogger",                             hookedModulePlace<21> },
    { "strutil",                              hookedModulePlace<22> },
    { "qlalertwindow",                        hookedModulePlace<23> },
    { "qlbigint",                             hookedModulePlace<24> },
    { "qlfileconverter",                      hookedModulePlace<25> },
    { "decryptXMLString decryptXMLFunction",  hookedModulePlace<26> },
    { "qlvariant",                            hookedModulePlace<27> },
    { "ql",                                   registerQLNull },
    // Not in the common set.
    { "qlimporttext",                         hookedModulePlace<29> },
    { "qlpopupmenu",                          hookedModulePlace<30> },
    { "ucol getLangCode",                     hookedModulePlace<31> },
    { "qlrenamer",                            hookedModulePlace<32> },
    { "qlbuilder",                            hookedModulePlace<33> },
    { "Flexbox",                              hookedModulePlace<34> },
};
// Catches a row added or dropped without changing the count, but not a hook number that differs
// from its row.
static_assert (juce::numElementsInArray (luaModules) == numModulePlaces);

// Compares the whole string: "qlencrypt qldecrypt" gives 19, while "qlencrypt" alone gives -1.
int findLuaModule (const char* globals)
{
    for (int i = 0; i < numModulePlaces; ++i)
        if (std::strcmp (luaModules[i].globals, globals) == 0)
            return i;
    return -1;
}

/** The places whose module this library holds; no other library fills them. */
bool installedHere (int place)
{
    // A further module with its own registrar in the table must be listed here too. Otherwise
    // setLuaModuleRegistrar would accept a registrar for it that no row ever runs.
    const auto registrar = luaModules[place].registrar;
    return registrar == registerMemoryBlock || registrar == registerValueTree || registrar == registerLuaYajl
           || registrar == registerQLNull;
}

/** Runs one registrar; a failure is logged as an assertion, and the stack is left as it was. */
void runLuaModuleRegistrar (lua_State* L, LuaModuleRegistrar registrar)
{
    const int top = lua_gettop (L);
    if (registrar (L) != 1)
        jassertfalse;   // logged; the other modules are still installed
    jassert (lua_gettop (L) == top);
    // Where the assertion above is compiled out, this still drops whatever a registrar left
    // behind, so one module cannot shift the stack for the next.
    lua_settop (L, top);
}
}

const LuaModuleSlot* getCommonLuaModules (int& numSlots)
{
    // The pointer returned leads to the full table of 35 rows, so the caller has to stop at
    // numSlots.
    numSlots = numCommonModulePlaces;
    return luaModules;
}

bool setLuaModuleRegistrar (const char* globals, LuaModuleRegistrar registrar)
{
    const auto place = findLuaModule (globals);
    if (place < 0 || installedHere (place))
    {
        jassertfalse;
        return false;
    }
    // Takes effect for later set-ups only; a state that already ran its registrars is not changed.
    placeRegistrars[place] = registrar;
    return true;
}

void setLuaCipherFunctionsRegistrar (LuaModuleRegistrar registrar)
{
    // The name must match the table's row letter for letter, with both globals in one string.
    setLuaModuleRegistrar ("qlencrypt qldecrypt", registrar);
}

void setLuaXMLDecryptionRegistrar (LuaModuleRegistrar registrar)
{
    setLuaModuleRegistrar ("decryptXMLString decryptXMLFunction", registrar);
}

int registerQLNull (lua_State* L)
{
    lua_newtable (L);                          // ql
    lua_newtable (L);                          // the null value
    // On a second run in the same state this pushes the metatable already in the registry, and the
    // field is simply set again. The null table itself is new each time, so a null kept from
    // before no longer equals ql.null.
    luaL_newmetatable (L, "ql.null.meta");
    lua_pushcfunction (L, nullToString);
    lua_setfield (L, -2, "__tostring");
    // The stack now holds ql, the null table and the metatable. This call and the two after it
    // each pop one, which leaves the stack as it was.
    lua_setmetatable (L, -2);
    lua_setfield (L, -2, "null");
    lua_setglobal (L, "ql");
    return 1;
}

int registerLuaModuleSet (lua_State* L, const char* const* globals, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // An unknown name is passed over after the assertion, and a name given twice runs its
        // registrar twice.
        const auto place = findLuaModule (globals[i]);
        jassert (place >= 0);   // a set names only modules of the table
        if (place >= 0)
            runLuaModuleRegistrar (L, luaModules[place].registrar);
    }
    return 1;
}

int registerLuaModules (lua_State* L)
{
    for (int i = 0; i < numCommonModulePlaces; ++i)
        runLuaModuleRegistrar (L, luaModules[i].registrar);
    return 1;
}

void setLuaFindStemsRegistrar (LuaModuleRegistrar registrar)
{
    setLuaModuleRegistrar ("findStems", registrar);
}

void setLuaEmbedSupportRegistrar (LuaModuleRegistrar registrar)
{
    embedSupportRegistrar = registrar;
}

int runLuaEmbedSupportRegistrar (lua_State* L)
{
    if (auto registrar = embedSupportRegistrar.load())
        return registrar (L);
    // Unlike an empty place in the table, which reports 1, an empty hook here reports 0, so the
    // caller can tell that nothing was installed.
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
    setLuaModuleRegistrar ("qlimage", registrar);
}

void setLuaScannerRegistrar (LuaModuleRegistrar registrar)
{
    setLuaModuleRegistrar ("qlscanner", registrar);
}

void setLuaFileConverterRegistrar (LuaModuleRegistrar registrar)
{
    setLuaModuleRegistrar ("qlfileconverter", registrar);
}
