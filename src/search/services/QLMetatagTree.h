#pragma once

#include "QLJuce.h"

/** Fills a tree with the metatag lists of a JSON document (the support folder's metatags.json):
    the tree loses its children, then an object gives one child `tag` (property `name`) per member
    with one child `entry` (property `name`) per element of the member's array; an array gives one
    `tag` per element, named by the first member of the element's object, with that member's array
    as entries. True when the text is JSON (a scalar adds nothing), false otherwise. */
bool loadMetatagTree (const juce::String& json, juce::ValueTree& tree);
