#pragma once

#include "QLJuce.h"

/**
    What the framework's key handling misses of the X keyboard.

    The framework names a key pressed with Shift by the character it types ("!" for Shift+1 on
    most layouts), so a command key written with its plain key (Ctrl+Shift+1) never matches;
    `unshiftedKey` answers the plain key of the same physical key, through the display's keyboard
    map.

    The framework follows the modifier keys only through their own presses and releases: a
    release that reaches no window of the program (Alt let go of after the window manager closed
    a window on Alt+F4, before it handed the focus on) leaves the modifier held for the program
    until it is pressed again, and every key typed meanwhile comes with it. `syncModifierKeys`
    reads the keys held from the server; `startModifierSync` does so whenever the keyboard focus
    changes (a window of the program getting the focus back, for one) and then, while a modifier
    is still held, a few times a second until it is let go of.

    The X server repeats a held key, by default each repeat as a release followed by a press;
    the framework drops such a release only when the press already waits behind it, so now and
    then a held key is let go and pressed again (the sampler's keyboard starts its note anew).
    `makeRepeatsDetectable` asks the server for detectable auto-repeat on the framework's
    connection: a held key then sends presses only, and one release when it is let go.

    All of it is message-thread only and does nothing without an X display.
*/
namespace QLXKeyboard
{
/** The key code of the same key without Shift, when `keyCode` is a printable character that the
    display's keyboard types on a shifted level of a key whose plain level is another printable
    character ('1' for '!' on a US layout); otherwise `keyCode` itself. Letters come back as they
    were (the framework names them by their lower case already). */
int unshiftedKey (int keyCode);

/** Sets the framework's Shift, Ctrl and Alt to what the server says is held now. */
void syncModifierKeys();

/** Asks the server to send a held key's repeats as presses alone (at start-up); false when it
    offers no detectable auto-repeat. */
bool makeRepeatsDetectable();

/** Syncs the modifier keys at every change of the keyboard focus and while one stays held
    after it, from now until shutdown (later calls do nothing). */
void startModifierSync();
}
