#include "mysql/services/MySQLConnection.h"

namespace
{
juce::CriticalSection qlMySQLConnectionLock;
MySQLConnection::Ptr& qlMySQLConnectionInstance()
{
    static MySQLConnection::Ptr instance;
    return instance;
}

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

juce::String MySQLConnection::connect (const juce::String&, const juce::String&, const juce::String&, const juce::String&)
{
    const juce::ScopedLock sl (lock);
    return "Unable to init connection";
}
