#pragma once

#include "QLJuce.h"

/**
    The one connection to a MySQL server that the program shares (the server database
    controllers, the keep-alive timer, the directory daemon). Counted: getInstance makes it on
    first use and hands out references. The MySQL issue gives it its client handle; until then
    it never connects, so the server commands stay disabled.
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

    virtual ~MySQLConnection() = default;

    virtual bool isConnected() const  { return false; }
    /** True when the server answered. */
    virtual bool ping()  { return false; }
    virtual void close() {}

    /** Connects to the host's port 3306 (the socket name, when set, names the local socket);
        answers the client's error text, empty on success. Without a client handle it answers
        "Unable to init connection". */
    virtual juce::String connect (const juce::String& host, const juce::String& user,
                                  const juce::String& password, const juce::String& socketName);

    /** Held while the client handle is used. */
    juce::CriticalSection lock;

protected:
    MySQLConnection() = default;

private:
    JUCE_DECLARE_NON_COPYABLE (MySQLConnection)
};
