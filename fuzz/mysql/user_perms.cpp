// The permission documents of a shared library: the server's "xmlPermissions" row read into the
// database -> group -> permission table (MySQLHandler::permissionsFromDocument), built for the
// user's groups the directory daemon named (QLUserPerms::setGroups, setPermissions), and asked
// what the user may do: each database's entry selected, permissions checked, the database list
// filtered. The first line of the input names the user's groups (comma-separated); the rest is
// the document. The first byte: bit 0 a librarian, bit 1 an administrator.
#include "FuzzSupport.h"

#include "foundation/values/QLCFArray.h"
#include "mysql/handler/MySQLHandler.h"
#include "network/daemon/QLUserPerms.h"

#include <boost/make_shared.hpp>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);
    const auto text = qlfuzz::text (input.bytes, input.length);
    const auto groupLine = text.upToFirstOccurrenceOf ("\n", false, false);
    const auto document = text.fromFirstOccurrenceOf ("\n", false, false);

    const auto table = MySQLHandler::permissionsFromDocument (document);

    QLUserPerms::resetInstance();
    auto perms = QLUserPerms::getInstance();
    auto groups = boost::make_shared<QLCFArray>();
    for (const auto& group : juce::StringArray::fromTokens (groupLine, ",", ""))
        groups->appendString (group);
    perms->setGroups (groups);
    perms->setLibrarian ((input.selector & 1) != 0);
    perms->administrator = (input.selector & 2) != 0;
    perms->setPermissions (table);

    juce::StringArray databases { "Local library", juce::String::fromUTF8 ("\xce\xa9 Shared") };
    if (auto* object = table.getDynamicObject())
        for (const auto& entry : object->getProperties())
            databases.add (juce::String::fromUTF8 ("\xce\xa9 ") + entry.name.toString());

    static const char* const permissions[] = { "editRecords", "deleteRecords", "addRecords", "transfer", "export", "" };
    for (const auto& database : databases)
    {
        perms->selectEntry (database.fromFirstOccurrenceOf (juce::String::fromUTF8 ("\xce\xa9 "), false, false));
        for (auto* permission : permissions)
        {
            perms->checkPermission (permission);
            perms->checkField (permission, database);
        }
    }
    perms->filterFields (databases);
    perms->hasPermissionEntries();
    perms->isAdministrator();
    QLUserPerms::resetInstance();
    return 0;
}
