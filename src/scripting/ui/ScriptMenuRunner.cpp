/*
 * Answers a popup menu through an installed chooser or, without one, by running the menu modally.
 * The chooser is one static slot shared by the program, so nested replacements must end in reverse
 * order.
 */
#include "scripting/ui/ScriptMenuRunner.h"

namespace
{
ScriptMenuRunner::Chooser& scriptMenuChooser()
{
    static ScriptMenuRunner::Chooser chooser;
    return chooser;
}
}

int ScriptMenuRunner::show (const juce::PopupMenu& menu)
{
    if (auto& chooser = scriptMenuChooser())
        return chooser (menu);
   #if JUCE_MODAL_LOOPS_PERMITTED
    juce::PopupMenu shown (menu);
    return shown.show();
   #else
    // Without modal loops nothing can wait for a choice, so the menu counts as dismissed.
    return 0;
   #endif
}

ScriptMenuRunner::ScopedChooser::ScopedChooser (Chooser chooser)
    : previous (std::move (scriptMenuChooser()))
{
    scriptMenuChooser() = std::move (chooser);
}

ScriptMenuRunner::ScopedChooser::~ScopedChooser()
{
    scriptMenuChooser() = std::move (previous);
}
