#pragma once

#include "QLJuce.h"

#include <memory>

class QLKeyboardFocusKeeper;
class TrellisContent;

/**
    The program's one top-level window. Start-up makes it through the Lua constructor `MW.new`
    and the main Lua state keeps it as the global "mainw"; collecting that value deletes it.

    Construction places the window from the stored bounds (fitted onto the displays), makes
    and owns the main content, opens a library (the customisation's, else the last one, else
    the first in the Databases folder, else asks for a new one once start-up is done), applies
    the stored key mappings and runs the user's start-up script, in that order. Destruction
    stores the bounds; the content it owns stores its own state as it goes. Message thread only.
*/
class MainWindow : public juce::DocumentWindow
{
public:
    /** The controller's "Create a New Database" command, asked for when there is no library. */
    static constexpr juce::CommandID createNewDatabaseCommand = 8240;

    MainWindow();
    ~MainWindow() override;

    /** The content component, or null when the window has none or another kind. */
    TrellisContent* getContent() const;

    /** Asks the program to quit; the window goes with the shut-down that follows. */
    void closeButtonPressed() override;

    /** "<program name> - build <version>". */
    static juce::String getWindowTitle();
    /** The customisation's "MainWindowBGColour", by default red 92, green 104, blue 110. */
    static juce::Colour getBackgroundColour();

private:
    void openStartupDatabase();

    // Gives the keyboard back to the content whenever a dialog, chooser, callout or menu has
    // closed: the command keys are heard inside the content, never by the bare window.
    std::unique_ptr<QLKeyboardFocusKeeper> focusKeeper;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
