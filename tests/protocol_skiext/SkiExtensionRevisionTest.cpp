/*
 * Checks the Ski extension's message schema in both directions: a request loses the spot time it
 * does not declare, and a session reply can be built and encoded.
 */
#include "QLTestSupport.h"
#include "QLProtoTestBytes.h"

#include "protocol/codec/QLProtoCodec.h"
#include "reaper.ql.h"

using qltest::bytes;
using qltest::hexOf;

// Bytes as the main program's current revision writes them.
TEST (SkiExtensionRevision, SkipsSpotTimeButAnswersWithSessions)
{
    // ClientMessage SPOT { file_path "a", end 1.0, spot_time 1234 }
    const auto request = bytes ("08 01 AA 06 0B 0A 01 61 25 00 00 80 3F 48 D2 09");
    QLReaper::ClientMessage message;
    ASSERT_TRUE (QLProtoCodec::parse (message, request.data(), request.size()));
    EXPECT_FLOAT_EQ (message.spot_command().end_seconds(), 1.0f);
    EXPECT_EQ (hexOf (message), "08 01 AA 06 08 0A 01 61 25 00 00 80 3F");

    QLReaper::ServerMessage reply;
    reply.set_type (QLReaper::ServerMessage::SESSION);
    reply.mutable_session_response()->set_audio_folder ("a");
    // Type 5, then tag CA 06 (field 105) with three bytes: field 3, one character, "a".
    EXPECT_EQ (hexOf (reply), "08 05 CA 06 03 1A 01 61");
}
