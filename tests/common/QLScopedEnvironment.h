#pragma once

#include "QLJuce.h"

#include <cstdlib>
#include <string>

namespace qltest
{
/** Sets an environment variable (or, given no value, removes it) for the lifetime of the object,
    for what the test starts meanwhile, and puts back what was there. */
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* variableName, const char* value) : name (variableName)
    {
        if (const char* old = std::getenv (variableName))
        {
            hadValue = true;
            previous = old;
        }
        if (value != nullptr)
            ::setenv (variableName, value, 1);
        else
            ::unsetenv (variableName);
    }

    ScopedEnvironment (const char* variableName, const juce::String& value)
        : ScopedEnvironment (variableName, value.toRawUTF8()) {}

    ~ScopedEnvironment()
    {
        if (hadValue)
            ::setenv (name.c_str(), previous.c_str(), 1);
        else
            ::unsetenv (name.c_str());
    }

private:
    std::string name, previous;
    bool hadValue = false;
    JUCE_DECLARE_NON_COPYABLE (ScopedEnvironment)
};
}
