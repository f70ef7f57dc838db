#pragma once

#include "QLJuce.h"

class QLUserPerms;

/**
    The one test of the user's rights for the main content's commands and the results list's
    editing and context menu. A right is the permission object's answer
    (`QLUserPerms::checkPermission`); without the controller's permission object every right is
    refused, so a content that runs before the controller made one, or without a controller,
    grants nothing. Message thread only.
*/
class QLUserRights
{
public:
    /** The answer of the given permissions; false without them. */
    static bool check (const QLUserPerms* permissions, const juce::String& right);
    /** The answer of the controller's permissions (TrellisContentHooks::userPermissions). */
    static bool current (const juce::String& right);
    /** Whether the controller has a permission object at all. */
    static bool haveCurrent();
};
