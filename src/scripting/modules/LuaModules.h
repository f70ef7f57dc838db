#pragma once

#include <lua.hpp>

/** A registrar installs one module or type in a state, leaves the stack as it found it and
    returns 1 for success. */
using LuaModuleRegistrar = int (*) (lua_State*);

/** One module: the globals it installs (its name in a set, for the reader and the log) and its
    registrar. */
struct LuaModuleSlot
{
    const char* globals;
    LuaModuleRegistrar registrar;
};

/** The common set in its fixed order (29 places). Modules whose script areas are not built yet
    keep their places with a registrar that installs nothing and reports success. */
const LuaModuleSlot* getCommonLuaModules (int& numSlots);

/** Installs the modules a state's own set names, in the order given: any module of the common
    set, and `qlimporttext`, `qlpopupmenu`, `ucol getLangCode`, `qlrenamer`, `qlbuilder` and
    `Flexbox`, which only such sets take. Each is named by its globals as the table lists them;
    a registrar that reports failure is logged as an assertion and the rest still run; the stack
    is left as it was. Returns 1. */
int registerLuaModuleSet (lua_State* L, const char* const* globals, int count);

template <int count>
int registerLuaModuleSet (lua_State* L, const char* const (&globals)[count])
{
    return registerLuaModuleSet (L, globals, count);
}

/** Installs the common set of modules in a state, in their fixed order. A registrar that reports
    failure is logged as an assertion and the rest still run; the stack is left as it was.
    Returns 1. */
int registerLuaModules (lua_State* L);

/** Creates the global table `ql` whose field `null` is an empty table with the registry
    metatable "ql.null.meta" (its __tostring gives "null"). Scripts and the record conversions
    use it as the explicit null. Returns 1. */
int registerQLNull (lua_State* L);

/** Fills a place whose module stands on a library above this one (strutil, qlregex, qlfile,
    qlpopupmenu, ...), found by its globals' name as the table lists them; null empties it again.
    False (and an assertion) for a name the table does not hold or a module this library holds. */
bool setLuaModuleRegistrar (const char* globals, LuaModuleRegistrar registrar);

/** The "qlencrypt"/"qldecrypt" globals come from the crypto helpers, which sit in a library that
    builds on this one; they install their registrar here at start-up. Until then, and with null,
    registerLuaModules skips that step. */
void setLuaCipherFunctionsRegistrar (LuaModuleRegistrar registrar);

/** The same for "decryptXMLString"/"decryptXMLFunction", which the foundation library gives. */
void setLuaXMLDecryptionRegistrar (LuaModuleRegistrar registrar);

/** The same for `findStems`, which stands on the foundation's file helpers. */
void setLuaFindStemsRegistrar (LuaModuleRegistrar registrar);

/** The same for the `qlimage` type, which stands on the image helpers over FreeImage. */
void setLuaImageRegistrar (LuaModuleRegistrar registrar);

/** The same for the `qlscanner` type, which stands on the scanner's metadata gateway. */
void setLuaScannerRegistrar (LuaModuleRegistrar registrar);

/** The same for the `qlfileconverter` type, which drives the conversion engine (transfer_conversion). */
void setLuaFileConverterRegistrar (LuaModuleRegistrar registrar);

/** The embedding functions of metadata scripts (registerLuaEmbedSupport of the scripting host)
    reach the embed queue's worker states, which live below the host, through this hook. */
void setLuaEmbedSupportRegistrar (LuaModuleRegistrar registrar);
/** Runs the installed embedding registrar; 0 (a failed set-up) when none is installed. */
int runLuaEmbedSupportRegistrar (lua_State* L);

/** The program's script folders (the support folder, Helpers and Resources beside the program)
    on a state's package.path and the global `supportPath`, as every job state has them: states
    made below the scripting host (the embed queue's workers, the mirror panel's) find the
    program's own modules through this hook, which the host fills at start-up. */
void setLuaScriptFoldersRegistrar (LuaModuleRegistrar registrar);
/** Runs the installed script-folders registrar; 0 when none is installed (the state then has
    Lua's own search path alone). */
int runLuaScriptFoldersRegistrar (lua_State* L);
