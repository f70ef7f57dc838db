#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <functional>

class QLCFArray;

/**
    What the HTTP command server asks of the application, always on the message thread. The
    application controller and the main content sit above this library: the controller fills
    the hooks at start-up (tests fill them with doubles). An empty hook answers "nothing": no
    command target, no records, no assignment.
*/
struct QLHTTPCommandDelegate
{
    struct Hooks
    {
        /** The command target that handles the command id (the controller for play and stop,
            the main content for spot), or null. */
        std::function<juce::ApplicationCommandTarget* (int commandId)> commandTarget;
        /** The selected records (the current one when none is selected); null when empty. */
        std::function<boost::shared_ptr<QLCFArray>()> collectSelectedRecords;
        /** Applies the field/value pairs to every selected record as one undoable change. */
        std::function<bool (const juce::StringPairArray& fields)> applyMetadataToSelection;
        /** The "Category" node of the master category list's tag presets: one `tag` child (with
            `name`) per category, one grandchild per subcategory. */
        std::function<juce::ValueTree()> categoryTree;
        /** The field/value pairs that assign a category ("AIR") or a category and subcategory
            ("AIR/WIND") from the master category list, on the main Lua state. */
        std::function<juce::StringPairArray (const juce::String& choice)> assignmentForChoice;
    };

    static Hooks& hooks();

    /** Invokes the command asynchronously on its target; nothing without one. */
    static void invokeCommand (int commandId);
    /** The selection's records as JSON-ready objects (recordToJson). */
    static juce::var getSelectedMetadata();
    /** Void for a null array; else one object per record without keys that begin with "_",
        without "Picture", and without "recid" beside "RecID". */
    static juce::var recordToJson (boost::shared_ptr<QLCFArray> records);
    static bool assignUcsCategory (const juce::StringPairArray& fields);
    /** The sampler route's slot assignment: not built, it only reports itself. */
    static void assignToFerriteSlot();
};
