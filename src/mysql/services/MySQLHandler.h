#pragma once

#include "database/controller/QLDatabaseController.h"
#include "mysql/services/MySQLConnection.h"

/**
    The database controller over a shared MySQL server, as the application controller tells it
    apart from a local library (the database type, the administrator conditions of commands).
    The MySQL issue builds its operations; this base keeps the connection it was made on.
*/
class MySQLHandler : public QLDatabaseController
{
public:
    explicit MySQLHandler (MySQLConnection::Ptr connectionToUse) : connection (std::move (connectionToUse)) {}
    ~MySQLHandler() override = default;

    MySQLConnection::Ptr getConnection() const  { return connection; }

    /** The library databases on the server. */
    virtual juce::StringArray getDatabaseNames()  { return {}; }

private:
    MySQLConnection::Ptr connection;

    JUCE_DECLARE_NON_COPYABLE (MySQLHandler)
};
