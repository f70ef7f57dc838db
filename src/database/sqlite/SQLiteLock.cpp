#include "database/sqlite/SQLiteLock.h"

namespace
{
// Constructed during static initialisation so that no thread can race to create it.
juce::CriticalSection sqliteLock;
}

juce::CriticalSection& getSQLiteLock() noexcept
{
    return sqliteLock;
}
