/*
 * Matches by substring, so "userPassword" and "AccessToken" both count.
 */
#include "foundation/util/QLSecretKeys.h"

bool qlIsSecretKey (const juce::String& key)
{
    return key.containsIgnoreCase ("pass") || key.containsIgnoreCase ("secret") || key.containsIgnoreCase ("token");
}
