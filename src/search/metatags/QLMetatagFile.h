#pragma once

#include "QLJuce.h"

#include <functional>

/** Writes the metatag tree to "metatags.json" through the checked writer: only a complete file
    replaces the old one, so a failed write (a full disk, a read-only folder) keeps every metatag
    the user had, and the first of a run of failed saves is shown as "Write Error". The application controller installs
    `makeChangeHandler` as the metatag editor's `onChange`. */
class QLMetatagFile
{
public:
    /** "metatags.json" in the given support folder. */
    static juce::File inFolder (const juce::File& supportFolder);

    /** Writes the tree (UTF-8, no byte-order mark); false, with the old file untouched, on failure. */
    static bool save (const juce::ValueTree& metatags, const juce::File& target);

    /** Whether the last save failed: the tree it was given is still to be written (at the quit). */
    static bool lastSaveFailed();

    /** A change handler that saves every tree it is given to the target, logging failures. */
    static std::function<void (const juce::ValueTree&)> makeChangeHandler (const juce::File& target);
};
