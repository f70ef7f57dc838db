#pragma once

/** Puts the registrars of the script standard library (text, regular expressions, hashing and
    their kin) into their places of the module table (LuaModules). The host calls it with its other
    module hooks, before any state is made; calling it again changes nothing. */
void installLuaStandardLibrary();
