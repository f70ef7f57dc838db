/*
 * Answers permission questions from two separate sources. checkPermission looks at currentEntry
 * under the restricted flag, while filterFields and checkField look at permissionTable under
 * unrestricted and hasDocument. setPermissions builds the table from the groups held at that
 * moment, so setGroups has to come first. selectEntry then carries one database's entry over to
 * currentEntry, and must be called again after the table is rebuilt.
 */
#include "network/daemon/QLUserPerms.h"

#include "foundation/values/QLCFArray.h"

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
    // The lock covers only the process's pointer, not the object's fields. Whoever still holds a
    // Ptr after resetInstance keeps the old object, while new callers get another.
    const juce::ScopedLock sl (qlUserPermsLock);
    auto& instance = qlUserPermsInstance();

    if (instance == nullptr)
        instance = new QLUserPerms();

    return instance;
}

void QLUserPerms::resetInstance()
{
    const juce::ScopedLock sl (qlUserPermsLock);
    qlUserPermsInstance() = nullptr;
}

bool QLUserPerms::checkPermission (const juce::String& name) const
{
    // Answered before the general rule, which would otherwise report full access whenever no
    // restrictions are in force.
    if (name == "librarianAccess")
        return librarianAccess;

    if (librarianAccess || ! restricted)
        return true;

    if (auto* entry = currentEntry.getDynamicObject())
        return name.isNotEmpty() && (bool) entry->getProperty (juce::Identifier (name));

    return false;
}

void QLUserPerms::setPermissionTable (const juce::NamedValueSet& entry)
{
    auto* object = new juce::DynamicObject();
    for (const auto& permission : entry)
        object->setProperty (permission.name, permission.value);
    // The set becomes the current entry; the table of server databases is not touched. The var
    // takes over the ownership of the new object.
    setEntry (juce::var (object));
}

void QLUserPerms::setGroups (boost::shared_ptr<QLCFArray> userGroups)
{
    if (userGroups != nullptr)
        groups = userGroups->toStringArray();
}

juce::StringArray QLUserPerms::filterFields (const juce::StringArray& names) const
{
    if (unrestricted || ! hasDocument)
        return names;

    juce::StringArray kept;
    // Having an entry is enough here, even one that grants nothing.
    for (auto& name : names)
        if (name.isNotEmpty() && permissionTable.contains (juce::Identifier (name)))
            kept.add (name);
    return kept;
}

void QLUserPerms::selectEntry (const juce::String& databaseName)
{
    const auto* entry = databaseName.isNotEmpty() ? permissionTable.getVarPointer (juce::Identifier (databaseName)) : nullptr;
    currentEntry = entry != nullptr ? *entry : juce::var();
}

bool QLUserPerms::checkField (const juce::String& permission, const juce::String& databaseName) const
{
    // The marker and its space, as database lists write it: "Ωmega" is a local library.
    const juce::String marker (juce::CharPointer_UTF8 ("\xce\xa9 "));

    if (unrestricted || ! databaseName.startsWith (marker) || ! hasDocument)
        return true;

    // The table is keyed by the bare name: "Ω Drums" is looked up as "Drums".
    const auto name = databaseName.substring (marker.length());
    const auto* entry = name.isNotEmpty() ? permissionTable.getVarPointer (juce::Identifier (name)) : nullptr;

    if (entry == nullptr || permission.isEmpty())
        return false;

    if (const auto* listed = entry->getArray())
        return listed->contains (permission);

    return entry->isObject() && (bool) entry->getProperty (juce::Identifier (permission), false);
}

void QLUserPerms::setPermissions (const juce::var& databaseGroups)
{
    clearPermissionTable();

    auto* databases = databaseGroups.getDynamicObject();
    if (databases == nullptr)
        return;

    // A document that names databases but none of the user's groups still restricts: it
    // leaves the table empty, which then grants no server database.
    hasDocument = ! databases->getProperties().isEmpty();

    for (const auto& database : databases->getProperties())
    {
        juce::DynamicObject::Ptr granted;

        for (auto& group : groups)
        {
            if (group.isEmpty())
                continue;

            const auto grants = database.value.getProperty (juce::Identifier (group), {});
            auto* grantObject = grants.getDynamicObject();
            if (grantObject == nullptr)
                continue;

            // Created as soon as one group is named, even if all its values are false. Such a
            // database is then listed by filterFields, but checkField refuses every permission on
            // it.
            if (granted == nullptr)
                granted = new juce::DynamicObject();

            // Only true values are copied, so the order of the groups does not matter: if one
            // group grants editRecords and another sets it to false, the entry holds it as true.
            for (const auto& permission : grantObject->getProperties())
                if ((bool) permission.value)
                    granted->setProperty (permission.name, true);
        }

        if (granted != nullptr)
            permissionTable.set (database.name, juce::var (granted.get()));
    }
}
