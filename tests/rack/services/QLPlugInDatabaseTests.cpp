/*
 * Checks that two handles on one folder use the same connection and that it ends with them.
 */
#include "rack/services/QLPlugInDatabase.h"

#include "QLTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    TEST (QLPlugInDatabase, HandlesShareOneStoreThatTheFirstOpensAndTheLastCloses)
    {
        qltest::TempFolder folder;
        // A weak pointer does not keep the connection alive, so it expires once both handles are
        // gone.
        std::weak_ptr<QLSQLite> connection;
        {
            QLPlugInDatabase first (folder.get());
            QLPlugInDatabase second (folder.get());
            ASSERT_NE (first.getConnection(), nullptr);
            EXPECT_EQ (first.getConnection(), second.getConnection());
            EXPECT_TRUE (folder.get().getChildFile ("winplugins.sqlite").existsAsFile());
            connection = first.getConnection();
        }
        EXPECT_TRUE (connection.expired());
    }
}
