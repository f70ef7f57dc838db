#include "spotting/services/QLDAWConnections.h"

#include <gtest/gtest.h>

namespace
{
    TEST (QLDAWConnections, SpottersOfOneDawShareTheirLinkWhichLastsWhileOneHoldsIt)
    {
        std::weak_ptr<QLReaperConnection> link;
        {
            QLReaperSpot first, second;
            EXPECT_EQ (first.getConnection(), second.getConnection());
            EXPECT_EQ (first.getConnection()->getConnectRequests(), 2);
            EXPECT_FALSE (first.getConnection()->isConnected());
            link = first.getConnection();
            QLNuendoSKISpotter nuendo;
            EXPECT_EQ (nuendo.getConnection()->getConnectRequests(), 0);
        }
        EXPECT_TRUE (link.expired());
        EXPECT_EQ (QLSharedInstance<QLReaperConnection>::existing(), nullptr);
    }
}
