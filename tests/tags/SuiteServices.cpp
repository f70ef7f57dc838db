#include "QLTestSupport.h"

#include "scripting/host/LuaScriptingInit.h"

// What the program's start-up hands to the lower libraries' hooks, for this suite's tests: the
// category list's script modules and its HTTP request.
void qltest::installSuiteServices()
{
    installLuaModuleHooks();
}
