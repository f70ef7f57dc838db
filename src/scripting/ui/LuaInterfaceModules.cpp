#include "scripting/ui/LuaInterfaceModules.h"

#include "scripting/services/LuaModules.h"
#include "scripting/ui/LuaAlertWindow.h"
#include "scripting/ui/LuaTreeViewItem.h"

void installLuaInterfaceModuleHooks()
{
    setLuaTreeViewItemRegistrar (LuaTreeViewItem::registerType);
    setLuaAlertWindowRegistrar (LuaAlertWindow::registerType);
}
