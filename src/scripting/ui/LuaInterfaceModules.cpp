/*
 * Ties five module names to the functions that install them in a Lua state. No state is passed
 * here: the functions are only handed over, so this must run before a state that needs them is
 * made.
 */
#include "scripting/ui/LuaInterfaceModules.h"

#include "scripting/modules/LuaModules.h"
#include "scripting/ui/dialogs/LuaAlertWindow.h"
#include "scripting/ui/dialogs/LuaPopupMenu.h"
#include "scripting/ui/LuaFlexbox.h"
#include "scripting/ui/builder/LuaComponentBuilder.h"
#include "scripting/ui/tree/LuaTreeViewItem.h"

void installLuaInterfaceModuleHooks()
{
    setLuaModuleRegistrar ("qltreeviewitem", LuaTreeViewItem::registerType);
    setLuaModuleRegistrar ("qlalertwindow", LuaAlertWindow::registerType);
    setLuaModuleRegistrar ("qlpopupmenu", LuaPopupMenu::registerType);
    setLuaModuleRegistrar ("qlbuilder", LuaComponentBuilder::registerType);
    setLuaModuleRegistrar ("Flexbox", registerLuaFlexbox);
}
