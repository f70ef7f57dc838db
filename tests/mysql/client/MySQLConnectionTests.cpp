/*
 * Runs the program's MySQL connection against a real server, through a good connect, refused ones
 * and calls made with no connection. The fixture creates and drops the account over a separate
 * administrator connection, so the tests can close or reset the one under test freely. That one is
 * a shared instance, so each test takes a new one through the fixture and resets it at the end.
 */
#include "QLTestMariaDB.h"

#include "mysql/client/MySQLConnection.h"

namespace
{
/** A user of the test's own with a password on the throwaway server, dropped at the end. */
struct ServerAccount : public ::testing::Test
{
    // Declared first, so it is still alive when the destructor body drops the user.
    qltest::MariaDBTestDatabase admin;
    juce::String user = "qlconn_" + juce::String ((int) getpid());
    juce::String socket = qltest::mariaDBSocket();

    ServerAccount()
    {
        // Process ids are reused, and an account left by an earlier run would make CREATE USER
        // fail.
        admin.execute ("DROP USER IF EXISTS '" + user + "'@'localhost'");
        admin.execute ("CREATE USER '" + user + "'@'localhost' IDENTIFIED BY 'right'");
    }

    ~ServerAccount() override  { admin.execute ("DROP USER IF EXISTS '" + user + "'@'localhost'"); }

    MySQLConnection::Ptr fresh()
    {
        // Without the reset, getInstance could hand over the connection an earlier test used, with
        // its state.
        MySQLConnection::resetInstance();
        return MySQLConnection::getInstance();
    }
};

TEST_F (ServerAccount, ConnectsOverTheSocketAndPingsUntilClosed)
{
    ASSERT_TRUE (admin.error().isEmpty()) << admin.error();
    auto connection = fresh();
    EXPECT_FALSE (connection->isConnected());
    EXPECT_FALSE (connection->ping());

    qltest::LogCapture log;
    EXPECT_EQ (connection->connect ("localhost", user, "right", socket), "");
    EXPECT_TRUE (connection->isConnected());
    EXPECT_TRUE (connection->ping());
    EXPECT_TRUE (log.contains ("MySQL Server:"));

    connection->close();
    EXPECT_FALSE (connection->isConnected());
    EXPECT_FALSE (connection->ping());
    MySQLConnection::resetInstance();
}

TEST_F (ServerAccount, AWrongPasswordOrAMissingSocketGivesTheClientsTextAndNoConnection)
{
    ASSERT_TRUE (admin.error().isEmpty()) << admin.error();
    auto connection = fresh();

    const auto refused = connection->connect ("localhost", user, "wrong", socket);
    EXPECT_TRUE (refused.contains ("Access denied")) << refused;
    EXPECT_FALSE (connection->isConnected());

    // The password is right here, so only the socket path can make this connect fail.
    const auto missing = connection->connect ("localhost", user, "right", socket + ".gone");
    EXPECT_TRUE (missing.isNotEmpty());
    EXPECT_FALSE (connection->isConnected());

    // A failed attempt leaves nothing behind that keeps a later one from working.
    EXPECT_EQ (connection->connect ("localhost", user, "right", socket), "");
    EXPECT_TRUE (connection->isConnected());
    MySQLConnection::resetInstance();
}
}

namespace
{
TEST_F (ServerAccount, AfterARefusedConnectTheConnectionReportsItHasNone)
{
    ASSERT_TRUE (admin.error().isEmpty()) << admin.error();
    auto connection = fresh();

    qltest::LogCapture log;
    EXPECT_TRUE (connection->connect ("localhost", user, "wrong", socket).contains ("Access denied"));
    EXPECT_EQ (connection->getErrorNumber(), 1000);
    EXPECT_EQ (connection->getErrorText(), "No Connection initialized. mConnection is still NULL");
    EXPECT_EQ (connection->execute ("select 1"), 0);
    EXPECT_EQ (connection->query ("select 1"), nullptr);
    EXPECT_EQ (connection->prepare ("select 1"), nullptr);
    EXPECT_TRUE (log.contains ("NO MYSQL Connection:select 1"));
    EXPECT_FALSE (connection->selectDatabase ("mysql"));

    // The password reaches the server alone: no log line holds it.
    EXPECT_EQ (connection->connect ("localhost", user, "right", socket), "");
    // The capture began before the refused connect, so both attempts are covered. This is a
    // substring search: the account name must not contain the password either.
    for (const auto& line : log.lines())
        EXPECT_FALSE (line.contains ("right")) << line;
    // Shows that the successful connect wrote its lines into this capture, so the loop above did
    // examine them.
    EXPECT_TRUE (log.contains (" Version:"));
    EXPECT_TRUE (log.contains (" Host Info:"));
    MySQLConnection::resetInstance();
}
}
