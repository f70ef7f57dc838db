#pragma once

#include "QLJuce.h"

/** The metatag tree and its file "metatags.json": a tree of type "metatags" whose children
    "tag" (property "name") hold children "entry" (property "name").

    Read: the tree loses its children, then either an array with one element per tag (the
    element's first member names the tag and that member's array gives the entries; an element
    that is no object, or has no members, gives a tag with an empty name) or an object whose
    members are the tags. A member value that is no array gives a tag without entries; entries
    are taken in their text form. False, with a logged assertion and the tree left empty, when
    the text is not JSON; true otherwise (a scalar adds nothing). */
bool metatagsFromJSON (const juce::String& json, juce::ValueTree& tree);

/** The written form: an array with one single-member object per tag, in tree order, the member
    named after the tag holding the array of its entry names (JUCE's multi-line JSON). */
juce::String metatagsToJSON (const juce::ValueTree& tree);
