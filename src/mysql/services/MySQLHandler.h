#pragma once

#include "database/controller/QLDatabaseController.h"
#include "mysql/services/MySQLConnection.h"

#include <boost/shared_ptr.hpp>
#include <boost/signals2.hpp>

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

    /** Writes one row of the server's transfer log (making its database and table when
        missing): the transfer's umid, the destination file and name, the metadata and the user
        ("<logon>-<computer>"). This base writes nothing. */
    virtual void logTransfer (const juce::String& umid, const juce::File& destination, const juce::String& destinationName,
                              boost::shared_ptr<QLCFDictionary> metadata, const juce::String& userName)
    {
        juce::ignoreUnused (umid, destination, destinationName, metadata, userName);
    }

    /** Whether the overviews this controller builds are stored on the server too (the owner
        sets it from valuePrefs "uploadWaveforms" when it makes the controller). */
    void setUploadWaveforms (bool shouldUpload) noexcept  { uploadWaveforms = shouldUpload; }
    bool getUploadWaveforms() const noexcept  { return uploadWaveforms; }

    /** Fired with the error text of a server operation that failed after the controller was
        made (a lost connection, a refused statement); the owner shows it in a message box. */
    boost::signals2::signal<void (const juce::String&)> serverError;

    using Maker = std::function<boost::shared_ptr<MySQLHandler> (MySQLConnection::Ptr)>;
    /** A server controller on the connection, made by the installed maker; null while none is
        installed (the server controller installs its own; tests install doubles). */
    static boost::shared_ptr<MySQLHandler> create (MySQLConnection::Ptr connection);
    static void setMaker (Maker maker);

private:
    MySQLConnection::Ptr connection;
    bool uploadWaveforms = true;

    JUCE_DECLARE_NON_COPYABLE (MySQLHandler)
};
