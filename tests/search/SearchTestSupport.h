/*
 * Gives tests a preferences singleton that works from a throwaway folder, and turns UTF-8 JSON
 * text into juce::var values, singly or as an array.
 */
#pragma once

#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"

namespace searchtest
{
/** A preferences model over a temporary support folder, for the views that read preferences. */
struct TemporaryApplication
{
    TemporaryApplication()   { QLApplication::setSupportFolderOverride (folder.get()); app = QLApplication::getInstance(); }
    /* Lets go of the preferences before the override is lifted; the folder member is destroyed
       after both. */
    ~TemporaryApplication()  { app = nullptr; QLApplication::setSupportFolderOverride ({}); }

    qltest::TempFolder folder;
    QLApplication::Ptr app;
};

inline juce::var json (const char* text)
{
    return juce::JSON::parse (juce::String::fromUTF8 (text));
}

inline juce::var list (std::initializer_list<const char*> filters)
{
    juce::Array<juce::var> values;
    for (auto* text : filters)
        values.add (json (text));
    return values;
}
}
