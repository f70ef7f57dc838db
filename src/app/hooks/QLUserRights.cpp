/*
 * Fetches the current permissions through the hook at each question and caches nothing.
 */
#include "app/hooks/QLUserRights.h"

#include "app/hooks/TrellisContentHooks.h"
#include "network/daemon/QLUserPerms.h"

bool QLUserRights::check (const QLUserPerms* permissions, const juce::String& right)
{
    return permissions != nullptr && permissions->checkPermission (right);
}

bool QLUserRights::current (const juce::String& right)
{
    auto& hook = TrellisContentHooks::get().userPermissions;
    // Calling an empty std::function would throw, so an unset hook becomes null, which check
    // refuses.
    return check (hook ? hook() : nullptr, right);
}

bool QLUserRights::haveCurrent()
{
    auto& hook = TrellisContentHooks::get().userPermissions;
    return hook && hook() != nullptr;
}
