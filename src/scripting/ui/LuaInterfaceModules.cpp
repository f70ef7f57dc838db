#include "scripting/ui/LuaInterfaceModules.h"

#include "scripting/host/QLHQExecuteScript.h"
#include "scripting/services/LuaModules.h"
#include "scripting/ui/LuaAlertWindow.h"
#include "scripting/ui/LuaPopupMenu.h"
#include "scripting/ui/LuaTreeViewItem.h"

void installLuaInterfaceModuleHooks()
{
    setLuaCommonModuleRegistrar ("qltreeviewitem", LuaTreeViewItem::registerType);
    setLuaCommonModuleRegistrar ("qlalertwindow", LuaAlertWindow::registerType);
    QLHQExecuteScript::setPopupMenuRegistrar (LuaPopupMenu::registerType);
}
