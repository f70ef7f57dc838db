#pragma once

#include "database/controller/QLDatabaseController.h"
#include "mysql/services/MySQLConnection.h"

#include <boost/shared_ptr.hpp>

#include <functional>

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
    /** Drops the named library database on the server (Delete Database); this base drops
        nothing. */
    virtual void dropDatabase (const juce::String& name)  { juce::ignoreUnused (name); }

    using Maker = std::function<boost::shared_ptr<MySQLHandler> (MySQLConnection::Ptr)>;
    /** A server controller on the connection, made by the installed maker; null while none is
        installed (the server controller installs its own; tests install doubles). */
    static boost::shared_ptr<MySQLHandler> create (MySQLConnection::Ptr connection);
    static void setMaker (Maker maker);

private:
    MySQLConnection::Ptr connection;

    JUCE_DECLARE_NON_COPYABLE (MySQLHandler)
};
