#pragma once

/** Fills the places of the module table whose modules live in this library (`qltreeviewitem`
    and `qlalertwindow` of the common set; `qlpopupmenu`, `qlbuilder` and `Flexbox`, which only
    some states' own sets take), so that every state made afterwards gets them. Start-up calls it
    once, before the main state is made. */
void installLuaInterfaceModuleHooks();
