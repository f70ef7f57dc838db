/*
 * Holds the process's one permission object and answers permission questions from its flags and
 * table. The object is made on demand under a lock.
 */
#include "network/services/QLUserPerms.h"

namespace
{
juce::CriticalSection qlUserPermsLock;
QLUserPerms::Ptr& qlUserPermsInstance()
{
    static QLUserPerms::Ptr instance;
    return instance;
}
}

QLUserPerms::Ptr QLUserPerms::getInstance()
{
    const juce::ScopedLock sl (qlUserPermsLock);
    auto& instance = qlUserPermsInstance();

    if (instance == nullptr)
        instance = new QLUserPerms();

    return instance;
}

void QLUserPerms::resetInstance()
{
    const juce::ScopedLock sl (qlUserPermsLock);
    // Drops only this reference; whoever still holds a Ptr keeps the old object with its old
    // rights.
    qlUserPermsInstance() = nullptr;
}

bool QLUserPerms::checkPermission (const juce::String& name) const
{
    if (name == "librarianAccess")
        return librarianAccess;

    if (librarianAccess || ! restricted)
        return true;

    if (! hasTable)
        return false;

    return (bool) permissionTable.getWithDefault (juce::Identifier (name), false);
}

juce::StringArray QLUserPerms::filterFields (const juce::StringArray& names) const
{
    juce::StringArray kept;
    // Only the presence of an entry counts, so a name stored as false is kept too.
    for (auto& name : names)
        if (name.isNotEmpty() && permissionTable.contains (juce::Identifier (name)))
            kept.add (name);
    return kept;
}
