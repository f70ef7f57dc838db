#include "scripting/stdlib/LuaStandardLibrary.h"

#include "scripting/services/LuaModules.h"
#include "scripting/stdlib/LuaBigInteger.h"
#include "scripting/stdlib/LuaRegex.h"
#include "scripting/stdlib/LuaSha.h"
#include "scripting/stdlib/LuaStringUtilities.h"

void installLuaStandardLibrary()
{
    setLuaCommonModuleRegistrar ("qlregex", registerLuaRegex);
    setLuaCommonModuleRegistrar ("qlsha", registerLuaSha);
    setLuaCommonModuleRegistrar ("strutil", registerLuaStringUtilities);
    setLuaCommonModuleRegistrar ("qlbigint", LuaBigInteger::registerType);
}
