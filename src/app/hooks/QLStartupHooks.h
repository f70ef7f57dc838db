#pragma once

#include "QLJuce.h"

#include <functional>

/** What start-up asks of the application controller, which sits in a library above this one.
    The executable's main fills these in with the controller's own calls; empty ones mean "no
    controller": a forwarded command line is then dropped, as it is before the controller exists. */
struct QLStartupHooks
{
    /** Whether the controller exists (never creates it). */
    std::function<bool()> controllerExists;
    /** Loads into the player the source file that a transferred file was made from. */
    std::function<void (const juce::String& path)> recallSourceFile;
    /** Deletes the controller at shut-down, after the main window went. */
    std::function<void()> deleteController;
    /** Opens the local library of that name (no extension) as the current one; true when it
        is open. */
    std::function<bool (const juce::String& name)> openLocalDatabase;
    /** Runs the user's start-up script (failures are only logged). */
    std::function<void()> runStartupScript;
    /** The main window's command target (its content), for commands that no focused component
        leads to; null or empty while there is none. */
    std::function<juce::ApplicationCommandTarget*()> mainCommandTarget;

    static QLStartupHooks& get();
};
