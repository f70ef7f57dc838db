/*
 * Feeds wire bytes holding fields and values unknown to the Reaper extension's schema through
 * QLProtoCodec::parse and encodes the result again, so that whatever was dropped shows as missing
 * bytes.
 */
#include "QLTestSupport.h"
#include "QLProtoTestBytes.h"

#include "protocol/codec/QLProtoCodec.h"
#include "reaper.ql.h"

using qltest::bytes;
using qltest::hexOf;

// Bytes as the main program's current revision writes them.
TEST (ReaperExtensionRevision, SkipsSpotTimeItDoesNotKnow)
{
    // ClientMessage SPOT { file_path "a", start 0.5, spot_time 1234 }
    const auto request = bytes ("08 01 AA 06 0B 0A 01 61 1D 00 00 00 3F 48 D2 09");

    QLReaper::ClientMessage message;
    ASSERT_TRUE (QLProtoCodec::parse (message, request.data(), request.size()));
    EXPECT_EQ (message.spot_command().file_path(), "a");
    EXPECT_FLOAT_EQ (message.spot_command().start_seconds(), 0.5f);
    // The three bytes 48 D2 09 (field 9, varint 1234) are gone, so the length of the submessage
    // falls from 0B (11) to 08.
    EXPECT_EQ (hexOf (message), "08 01 AA 06 08 0A 01 61 1D 00 00 00 3F");
}

TEST (ReaperExtensionRevision, KnowsNoSessionReply)
{
    // An undeclared type value fails the whole parse, while an unknown payload beside a known type
    // is just dropped. The reencoded text is read only where parses is true.
    struct Case { const char* what; std::string reply; bool parses; const char* reencoded; };
    const Case cases[] = {
        { "done", bytes ("08 04"), true, "08 04" },
        { "session type is undeclared here", bytes ("08 05 CA 06 03 1A 01 61"), false, "" },
        { "session payload on a text reply is skipped", bytes ("08 01 CA 06 03 1A 01 61"), true, "08 01" },
    };
    for (const auto& c : cases)
    {
        QLReaper::ServerMessage reply;
        EXPECT_EQ (QLProtoCodec::parse (reply, c.reply.data(), c.reply.size()), c.parses) << c.what;
        if (c.parses)
            EXPECT_EQ (hexOf (reply), c.reencoded) << c.what;
    }
}
