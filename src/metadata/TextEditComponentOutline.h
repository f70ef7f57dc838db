#pragma once

/** Puts the speech-bubble outline of the floating field editor (TextEditComponent, tags services)
    into place: the editor's layout lives below this library and reaches the shape through a hook.
    The application calls install() once at start-up, tests before they lay an editor out; calling
    it again changes nothing. */
class TextEditComponentOutline
{
public:
    static void install();
};
