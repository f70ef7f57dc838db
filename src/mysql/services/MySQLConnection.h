#pragma once

#include "QLJuce.h"

struct st_mysql;

/**
    The one connection to a MySQL server that the program shares (the server database
    controllers, the keep-alive timer, the directory daemon). Counted: getInstance makes it on
    first use and hands out references. It holds one MariaDB client handle; every use of the
    handle goes through `lock`, because the client library serialises nothing itself.
*/
class MySQLConnection : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<MySQLConnection>;

    static Ptr getInstance();
    /** Forgets the process's connection (tests); holders keep theirs. */
    static void resetInstance();
    /** Makes this the process's connection (tests put a double in place). */
    static void setInstance (Ptr connection);

    virtual ~MySQLConnection();

    virtual bool isConnected() const;
    /** True when the server answered (mysql_ping under the lock). */
    virtual bool ping();
    virtual void close();

    /** (Re)initialises the client handle and connects to the host's port 3306 with compression,
        character set "utf8", automatic reconnection and no default database (the socket name,
        when set, names the local socket); answers the client's error text, empty on success,
        "Unable to init connection" when no handle can be made. */
    virtual juce::String connect (const juce::String& host, const juce::String& user,
                                  const juce::String& password, const juce::String& socketName);

    /** The client handle, null while not connected; use it only while holding `lock`. */
    st_mysql* getHandle() const noexcept  { return handle; }

    /** Held while the client handle is used. */
    juce::CriticalSection lock;

protected:
    MySQLConnection() = default;

private:
    st_mysql* handle = nullptr;
    bool connected = false;

    JUCE_DECLARE_NON_COPYABLE (MySQLConnection)
};
