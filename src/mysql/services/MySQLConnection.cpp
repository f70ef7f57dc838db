/*
 * Keeps the process's shared connection and wraps one client handle together with a connected
 * flag. Two locks split the work: the file-level one guards which instance is shared, the member
 * lock guards the handle and the flag. A repeated connect closes the old handle and starts on a
 * new one. After a failed connect or a close the handle is null, and isConnected and ping then
 * answer false.
 */
#include "mysql/services/MySQLConnection.h"

#include <mysql.h>

namespace
{
juce::CriticalSection qlMySQLConnectionLock;
MySQLConnection::Ptr& qlMySQLConnectionInstance()
{
    static MySQLConnection::Ptr instance;
    return instance;
}

// The base constructor is protected, so getInstance needs this empty subclass to make an object.
class QLPlainMySQLConnection final : public MySQLConnection {};
}

MySQLConnection::Ptr MySQLConnection::getInstance()
{
    const juce::ScopedLock sl (qlMySQLConnectionLock);
    auto& instance = qlMySQLConnectionInstance();

    if (instance == nullptr)
        instance = new QLPlainMySQLConnection();

    return instance;
}

void MySQLConnection::resetInstance()
{
    const juce::ScopedLock sl (qlMySQLConnectionLock);
    qlMySQLConnectionInstance() = nullptr;
}

void MySQLConnection::setInstance (Ptr connection)
{
    const juce::ScopedLock sl (qlMySQLConnectionLock);
    qlMySQLConnectionInstance() = std::move (connection);
}

MySQLConnection::~MySQLConnection()
{
    // Inside the destructor this virtual call runs this class's own close, not a subclass's
    // override.
    close();
}

// Tells how the last connect or close ended, not whether the link is alive now; ping asks the
// server.
bool MySQLConnection::isConnected() const
{
    const juce::ScopedLock sl (lock);
    return handle != nullptr && connected;
}

bool MySQLConnection::ping()
{
    const juce::ScopedLock sl (lock);
    return handle != nullptr && mysql_ping (handle) == 0;
}

void MySQLConnection::close()
{
    const juce::ScopedLock sl (lock);

    if (handle != nullptr)
        mysql_close (handle);

    handle = nullptr;
    connected = false;
}

juce::String MySQLConnection::connect (const juce::String& host, const juce::String& user,
                                       const juce::String& password, const juce::String& socketName)
{
    const juce::ScopedLock sl (lock);

    if (handle != nullptr)
        mysql_close (handle);

    connected = false;
    handle = mysql_init (nullptr);

    if (handle == nullptr)
        return "Unable to init connection";

    my_bool reconnect = 1;
    mysql_options (handle, MYSQL_SET_CHARSET_NAME, "utf8");
    mysql_options (handle, MYSQL_OPT_RECONNECT, &reconnect);

    // The local keeps c_str valid during the call; an empty name is passed as null, the client's
    // default.
    const auto socket = socketName.toStdString();

    if (mysql_real_connect (handle, host.toRawUTF8(), user.toRawUTF8(), password.toRawUTF8(), nullptr, 3306,
                            socket.empty() ? nullptr : socket.c_str(), CLIENT_COMPRESS) == nullptr)
    {
        // The error text belongs to the handle, so it is copied before mysql_close frees it.
        const auto error = juce::String::fromUTF8 (mysql_error (handle));
        mysql_close (handle);
        handle = nullptr;
        return error.isNotEmpty() ? error : juce::String ("Unable to connect");
    }

    // mysql_real_connect may reset the option; a dropped link must come back by itself.
    mysql_options (handle, MYSQL_OPT_RECONNECT, &reconnect);
    connected = true;

    MY_CHARSET_INFO charset {};
    mysql_get_character_set_info (handle, &charset);
    juce::Logger::writeToLog ("MySQL Server: " + juce::String::fromUTF8 (mysql_get_server_info (handle)) + " "
                              + juce::String::fromUTF8 (mysql_get_host_info (handle))
                              + " charset " + juce::String::fromUTF8 (charset.csname != nullptr ? charset.csname : ""));
    return {};
}
