#pragma once

#include "QLJuce.h"

/** The tag tree the preset browser shows when the stored one ("tagpresets" of the temp
    preferences) is empty: "tagpresets" holding the read-only family "Category" and its
    categories, every node a "tag" with a "name". */
namespace QLDefaultTagPresets
{
const char* getXmlText() noexcept;
/** A new tree parsed from the XML text. */
juce::ValueTree createTree();
}
