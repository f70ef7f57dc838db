#pragma once

/** Installs the registrars of the common module set that live in this library (`qltreeviewitem`
    and `qlalertwindow`), so that every state made afterwards gets them. Start-up calls it once,
    before the main state is made. */
void installLuaInterfaceModuleHooks();
