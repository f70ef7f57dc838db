#pragma once

#include "QLJuce.h"

/** Names made from text for ValueTrees and DynamicObjects, without the queue of JUCE's one pool of
    names. A juce::Identifier made from text looks its name up in that pool under a lock, which
    every thread reading files at once queues for; the names a reader meets are mostly the same
    few (frame identifiers, a document's member names), so each thread keeps the last names it
    made (up to 256, then it starts afresh) and hands out copies. Names fixed in the code are
    better made once, as static Identifiers. */
class QLIdentifierNames
{
public:
    /** The Identifier of the text, which must be a name an Identifier takes (not empty): the
        thread's own copy, valid until this thread's next call. Its name is shared by every thread
        that made the same name, so a copy counts references that they all count: pass it on
        (setProperty copies it once), and copy it only to keep it. */
    static const juce::Identifier& named (const juce::String& text);
};
