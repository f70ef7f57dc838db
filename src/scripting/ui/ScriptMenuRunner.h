#pragma once

#include "QLJuce.h"

#include <functional>

/** Shows the popup menus of script-built panels and script menus and waits for the choice (the
    chosen item id, 0 when dismissed). The program shows them modally at the mouse; tests install
    a chooser that answers instead (ScopedChooser), so menu handling runs without a user. */
class ScriptMenuRunner
{
public:
    using Chooser = std::function<int (const juce::PopupMenu&)>;

    static int show (const juce::PopupMenu& menu);

    /** Replaces the modal menu for its lifetime; the chooser sees each menu and answers. */
    struct ScopedChooser
    {
        explicit ScopedChooser (Chooser chooser);
        ~ScopedChooser();

        Chooser previous;
    };
};
