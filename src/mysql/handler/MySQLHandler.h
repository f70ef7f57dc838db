#pragma once

#include "database/controller/QLDatabaseController.h"
#include "mysql/client/MySQLConnection.h"
#include "mysql/handler/QLDBBinLogger.h"

#include <boost/shared_ptr.hpp>
#include <boost/signals2.hpp>

#include <functional>

/**
    The database controller over a shared MySQL server, as the application controller tells it
    apart from a local library (the database type, the administrator conditions of commands).
    This base keeps the connection it was made on, the transfer log and the permission reader;
    the controller library's QLMySQLController holds the operations over a library database
    and is what `create` makes once start-up has installed its maker.
*/
class MySQLHandler : public QLDBBinLogger,
                     public QLDatabaseController,
                     public juce::ValueTree::Listener
{
public:
    explicit MySQLHandler (MySQLConnection::Ptr connectionToUse) : connection (std::move (connectionToUse)) {}
    ~MySQLHandler() override = default;

    MySQLConnection::Ptr getConnection() const  { return connection; }

    /** After a failing statement: logs "Error Number:<n> Error String:<text> Passed
        String:<caption, first 100 characters>", fires serverError when called on the message
        thread (a lost link once, until the server answers again), and pings after a lost link
        so that the client reconnects. The message, empty
        when the connection's last call succeeded. */
    juce::String checkError (const juce::String& caption);

    /** The library databases on the server. */
    virtual juce::StringArray getDatabaseNames()  { return {}; }
    /** Drops the named library database on the server (Delete Database); this base drops
        nothing. */
    virtual void dropDatabase (const juce::String& name)  { juce::ignoreUnused (name); }

    /** Writes one row of the server's transfer log `ql_logs`.`newxferlog` (making the database,
        the table and its `xferschema` row when missing): the transfer's umid, the destination
        file and name, the metadata (its text, with the source library's "_XferDBUUID",
        "_XferRecID", "_Time" and "_XferSourceFilePath") and the user ("<logon>-<computer>").
        Failures are only logged (the table creation through checkError, "Create Logs"): a
        transfer never fails or waits on its log row. */
    virtual void logTransfer (const juce::String& umid, const juce::File& destination, const juce::String& destinationName,
                              boost::shared_ptr<QLCFDictionary> metadata, const juce::String& userName)
    {
        writeTransferLog (*this, umid, destination, destinationName, std::move (metadata), userName);
    }

    /** The channel overviews stored on the server for the file (empty when none); this base
        stores none. The application controller reads a server library's overviews here. */
    virtual juce::Array<boost::shared_ptr<juce::MemoryBlock>> getMultiOverviews (const juce::String& path)
    {
        juce::ignoreUnused (path);
        return {};
    }

    /** The server's permission document (the one `xmlPermissions` row of
        `ql_permissions`.`permissions`) as an object: database name -> group name -> permission
        name -> bool (the text "true" grants). Void when the table, the row or its text is
        missing, or the text is no XML. Errors of the statement go to `serverError`. */
    virtual juce::var readPermissions()  { return readPermissionDocument (*this); }
    /** The server's permission document (the text of its one row) as readPermissions
        gives it: database -> group -> permission -> bool; void when it does not parse. */
    static juce::var permissionsFromDocument (const juce::String& xmlText);

    /** Whether the overviews this controller builds are stored on the server too (the owner
        sets it from valuePrefs "uploadWaveforms" when it makes the controller). */
    void setUploadWaveforms (bool shouldUpload) noexcept  { uploadWaveforms = shouldUpload; }
    bool getUploadWaveforms() const noexcept  { return uploadWaveforms; }

    /** Fired with the error text of a server operation that failed after the controller was
        made (a lost connection, a refused statement); the owner shows it in a message box. */
    boost::signals2::signal<void (const juce::String&)> serverError;
    /** Fired on the message thread with what the server is busy with for the library, when it
        takes long enough for the user to wonder (a repair of a crashed table). */
    boost::signals2::signal<void (const juce::String&)> serverNotice;

    using Maker = std::function<boost::shared_ptr<MySQLHandler> (MySQLConnection::Ptr)>;
    /** A server controller on the connection, made by the installed maker; null while none is
        installed (the server controller installs its own; tests install doubles). */
    static boost::shared_ptr<MySQLHandler> create (MySQLConnection::Ptr connection);
    static void setMaker (Maker maker);

private:
    // The bodies of the two operations above. Static, so that this library emits no table of
    // the virtual operations, which belong to the database controller's library.
    static void writeTransferLog (MySQLHandler& handler, const juce::String& umid, const juce::File& destination,
                                  const juce::String& destinationName, boost::shared_ptr<QLCFDictionary> metadata,
                                  const juce::String& userName);
    static juce::var readPermissionDocument (MySQLHandler& handler);

    MySQLConnection::Ptr connection;
    bool uploadWaveforms = true;
    /** The transfer log is brought to utf8mb4 before the first row this handler writes. */
    bool transferLogWidened = false;

    JUCE_DECLARE_NON_COPYABLE (MySQLHandler)
};
