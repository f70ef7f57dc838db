#include "scripting/ui/LuaInterfaceModules.h"

#include "scripting/host/QLHQExecuteScript.h"
#include "scripting/modules/LuaModules.h"
#include "scripting/ui/dialogs/LuaAlertWindow.h"
#include "scripting/ui/dialogs/LuaPopupMenu.h"
#include "scripting/ui/tree/LuaTreeViewItem.h"

void installLuaInterfaceModuleHooks()
{
    setLuaCommonModuleRegistrar ("qltreeviewitem", LuaTreeViewItem::registerType);
    setLuaCommonModuleRegistrar ("qlalertwindow", LuaAlertWindow::registerType);
    QLHQExecuteScript::setPopupMenuRegistrar (LuaPopupMenu::registerType);
}
