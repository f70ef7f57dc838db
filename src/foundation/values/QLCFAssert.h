#pragma once
// Assertions that mark unexpected value kinds while developing. Unlike jassert (which the
// program keeps logging in release builds), these vanish from release builds: the value
// classes carry on with the documented fallback, and a release log must not fill with them.

#include "QLJuce.h"

#if JUCE_DEBUG
 #define QL_DEBUG_ASSERT(condition) jassert (condition)
#else
 #define QL_DEBUG_ASSERT(condition) do {} while (false)
#endif

#define QL_DEBUG_ASSERT_FALSE QL_DEBUG_ASSERT (false)
