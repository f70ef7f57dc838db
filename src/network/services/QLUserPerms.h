#pragma once

#include "QLJuce.h"

/**
    What the signed-in user may do: the full-access flag ("librarianAccess"), the administrator
    flag, whether server-database restrictions are in force, and the permission table that the
    server's permission groups give (a name such as "editRecords" is granted when the table
    holds it as a true property).

    One object per process, counted (getInstance); the application controller keeps a reference
    from its initialisation on. Without restrictions every permission is granted, which is the
    state of a local database. Used on the message thread.
*/
class QLUserPerms : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QLUserPerms>;

    static Ptr getInstance();
    /** Drops the process's object; the next getInstance makes a fresh one (tests, sign-out). */
    static void resetInstance();

    /** For "librarianAccess" the full-access flag alone; otherwise full access, no restrictions
        in force, the current database's entry (when one is selected) or a table that grants the
        name. Restricted without either grants nothing. */
    bool checkPermission (const juce::String& name) const;

    /** The administrator flag or full access. */
    bool isAdministrator() const noexcept  { return administrator || librarianAccess; }

    void setPermissionTable (const juce::NamedValueSet& table)  { permissionTable = table; hasTable = true; }
    /** The names that have an entry in the permission table, in order (server database names
        for a restricted user). */
    juce::StringArray filterFields (const juce::StringArray& names) const;

    /** Builds the table from the server's permission document (database -> group -> permission
        -> bool, as MySQLHandler::readPermissions gives it): each database gets the union of what
        the user's groups grant (a false never removes a true); a database none of the groups
        names gets no entry. With no entry at all the table is cleared. */
    void setPermissions (const juce::var& databaseGroups);

    void clearPermissionTable()  { permissionTable.clear(); hasTable = false; }
    /** Whether the table holds entries (read from the server's permission groups). */
    bool hasPermissionEntries() const noexcept  { return hasTable && ! permissionTable.isEmpty(); }
    /** The table's entry of the server database becomes the current entry (void when the table
        has none for it). */
    void selectEntry (const juce::String& databaseName);
    /** The right over a database of a database list: granted for an unrestricted user and for
        every local name (one without the marker "Ω "); for a server database only when the
        table's entry of that database lists the permission (a true property, or a name in a
        list). */
    bool checkField (const juce::String& permission, const juce::String& databaseName) const;

    bool librarianAccess = false;
    bool administrator = false;
    bool restricted = false;
    /** No server restriction applies to this user (the directory daemon's word). */
    bool unrestricted = false;
    juce::StringArray groups;
    juce::var currentEntry;

private:
    QLUserPerms() = default;

    juce::NamedValueSet permissionTable;
    bool hasTable = false;

    JUCE_DECLARE_NON_COPYABLE (QLUserPerms)
};
