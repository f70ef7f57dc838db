#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

class QLCFArray;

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

    /** For "librarianAccess" the full-access flag alone; otherwise full access or no
        restrictions in force grant everything, else the current database's entry decides (a
        true property of the name). Restricted without an entry grants nothing. Callers test the
        librarian flag first. */
    bool checkPermission (const juce::String& name) const;

    /** The daemon's word that the user is a librarian: every server database and item passes. */
    void setLibrarian (bool isLibrarian)  { unrestricted = isLibrarian; }
    bool isLibrarian() const noexcept     { return unrestricted; }
    /** The user's groups from the daemon, in its order; an empty pointer changes nothing. */
    void setGroups (boost::shared_ptr<QLCFArray> userGroups);
    /** The open database's permissions as a permission script gave them. */
    void setEntry (const juce::var& entry)  { currentEntry = entry; }
    /** The same from a set of permission names and values. */
    void setPermissionTable (const juce::NamedValueSet& entry);
    /** The server databases' entries (database name -> entry), as setPermissions leaves them
        for the user's groups; the table then restricts as a permission document does. */
    void setDatabaseEntries (const juce::NamedValueSet& table)  { permissionTable = table; hasDocument = true; }

    /** The administrator flag or full access. */
    bool isAdministrator() const noexcept  { return administrator || librarianAccess; }

    /** The server database names a user may see: all of them for a librarian or when the
        server has no permission document; otherwise those that have an entry in the table, in
        order (none when the document names none of the user's groups). */
    juce::StringArray filterFields (const juce::StringArray& names) const;

    /** Builds the table from the server's permission document (database -> group -> permission
        -> bool, as MySQLHandler::readPermissions gives it): each database gets the union of what
        the user's groups grant (a false never removes a true); a database none of the groups
        names gets no entry. A void value (no document on the server) clears the table and the
        document with it. */
    void setPermissions (const juce::var& databaseGroups);

    void clearPermissionTable()  { permissionTable.clear(); hasDocument = false; }
    /** Whether the table holds entries (read from the server's permission groups). */
    bool hasPermissionEntries() const noexcept  { return ! permissionTable.isEmpty(); }
    /** Whether the server gave a permission document naming at least one database. */
    bool hasPermissionDocument() const noexcept  { return hasDocument; }
    /** The table's entry of the server database becomes the current entry (void when the table
        has none for it). */
    void selectEntry (const juce::String& databaseName);
    /** The right over a database of a database list: granted for a librarian and for every
        local name (one without the marker "Ω "), and for every server database while the server
        has no permission document (sites without one rely on that); otherwise only when the
        table's entry of that database lists the permission (a true property, or a name in a
        list). A document that names none of the user's groups grants no server database. */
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
    bool hasDocument = false;

    JUCE_DECLARE_NON_COPYABLE (QLUserPerms)
};
