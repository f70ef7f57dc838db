#pragma once

#include "QLJuce.h"

/**
    Where widgets below the application find the program's global command manager. The start-up
    code that creates the manager registers it here and clears it before deleting it; widgets
    that bind buttons to commands (the mini tools) read it when they are built. Null while no
    manager exists (in tests that make none).
*/
class QLGlobalCommandManager
{
public:
    static juce::ApplicationCommandManager* get() noexcept  { return current(); }
    static void set (juce::ApplicationCommandManager* manager) noexcept  { current() = manager; }

private:
    static juce::ApplicationCommandManager*& current() noexcept
    {
        static juce::ApplicationCommandManager* manager = nullptr;
        return manager;
    }
};
