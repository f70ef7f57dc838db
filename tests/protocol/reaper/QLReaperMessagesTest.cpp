/*
 * Fixes the messages exchanged with the REAPER and Steinberg extensions, down to the bytes. Each
 * one is an envelope with a type in field 1 and a payload in a field numbered from 101 up, and the
 * expected hex text shows both. Required payload fields may be missing when a message is written,
 * but parsing then fails. The spot command tests also pin the single-precision times and which
 * fields are present.
 */
#include "QLTestSupport.h"
#include "QLProtoTestBytes.h"

#include "protocol/codec/QLProtoCodec.h"
#include "protocol/reaper/QLReaperMessages.h"

#include <cstring>

using qltest::bytes;
using qltest::hex;
using qltest::hexOf;

namespace
{
// Copies the bytes of the float, as reading it through a pointer to another type would be
// undefined behaviour. It relies on both types having the same size.
unsigned floatBits (float value)
{
    unsigned bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}
}

TEST (QLReaperMessages, VersionExchangeEncodesAsTheExtensionsExpect)
{
    EXPECT_EQ (hexOf (QLReaperMessages::versionRequest()), "08 03 BA 06 00");
    // 0E is the 14 characters of the version text, and 10 (16) adds the two bytes of its own tag
    // and length.
    EXPECT_EQ (hexOf (QLReaperMessages::versionReply (QLReaperMessages::reaperVersion)),
               "08 03 BA 06 10 0A 0E " + hex ("reaper ext 1.1"));
}

TEST (QLReaperMessages, PayloadFieldsTakeTwoByteTags)
{
    // The type is set first and the lambda then adds the payload; the two are independent, so each
    // call must pair them correctly.
    auto with = [] (QLReaper::ClientMessage::Type type, auto fill)
    {
        QLReaper::ClientMessage request;
        request.set_type (type);
        fill (request);
        return hexOf (request);
    };
    using CM = QLReaper::ClientMessage;

    // AA 06 is the tag 101 x 8 + 2 = 810. In each request here the payload's field number is 100
    // plus the type: type 1 goes with field 101, type 6 with field 106.
    EXPECT_EQ (with (CM::SPOT, [] (CM& m) { m.mutable_spot_command()->set_file_path ("a"); }), "08 01 AA 06 03 0A 01 61");
    // Calling the mutable accessor is enough to make the sub-message present, so it is written
    // with length 0.
    EXPECT_EQ (with (CM::INFO, [] (CM& m) { m.mutable_session_request(); }), "08 02 B2 06 00");
    EXPECT_EQ (with (CM::VERSION, [] (CM& m) { m.mutable_version_request(); }), "08 03 BA 06 00");
    EXPECT_EQ (with (CM::OPEN_PROJECT, [] (CM& m) { m.mutable_open_project_request()->set_file_path ("a"); }),
               "08 05 CA 06 03 0A 01 61");
    EXPECT_EQ (with (CM::SELECTED_FILE, [] (CM& m) { m.mutable_selected_file_request(); }), "08 06 D2 06 00");

    QLReaper::ServerMessage reply;
    reply.set_type (QLReaper::ServerMessage::SESSION);
    reply.mutable_session_response()->set_audio_folder ("a");
    EXPECT_EQ (hexOf (reply), "08 05 CA 06 03 1A 01 61");
}

TEST (QLReaperMessages, SpotWithoutFilePathSerialisesButFailsToParse)
{
    // The command lacks its required path. Serialising does not check for that, so the mistake
    // shows only when the other end parses the message.
    const auto request = QLReaperMessages::spotRequest (QLReaper::SpotCommand());
    const auto block = QLProtoCodec::serialize (request);
    ASSERT_NE (block, nullptr);
    EXPECT_EQ (hex (qltest::stringOf (*block)), "08 01 AA 06 00");

    QLReaper::ClientMessage received;
    EXPECT_FALSE (QLProtoCodec::parse (received, block->getData(), block->getSize()));

    // Type 5 with an empty payload in field 105: the open-project request needs a path as well.
    const auto openWithoutPath = bytes ("08 05 CA 06 00");
    EXPECT_FALSE (QLProtoCodec::parse (received, openWithoutPath.data(), openWithoutPath.size()));

    QLReaper::ServerMessage reply;
    const auto versionWithoutText = bytes ("08 03 BA 06 00");
    EXPECT_FALSE (QLProtoCodec::parse (reply, versionWithoutText.data(), versionWithoutText.size()));
}

TEST (QLReaperMessages, AbsentFieldsReadAsTheirSchemaDefaults)
{
    // The payload holds only field 3, the folder of three characters; rate and depth are left out
    // and must come from the schema.
    const auto input = bytes ("08 05 CA 06 05 1A 03 2F 61 66");
    const auto reply = QLProtoCodec::parsed<QLReaper::ServerMessage> (input.data(), input.size());
    ASSERT_TRUE (reply.has_value());
    const auto& session = reply->session_response();
    EXPECT_FALSE (session.has_sample_rate());
    EXPECT_FLOAT_EQ (session.sample_rate(), 48000.0f);
    EXPECT_EQ (session.bit_depth(), 24);
    EXPECT_EQ (session.audio_folder(), "/af");

    const QLReaper::SpotCommand command;
    // An unset play rate or volume reads as 1, not 0, so a command that leaves them out still
    // describes normal playback.
    EXPECT_FLOAT_EQ (command.play_rate(), 1.0f);
    EXPECT_FLOAT_EQ (command.volume(), 1.0f);
    EXPECT_TRUE (QLReaper::OpenProjectRequest().option_2());
    EXPECT_EQ (QLReaper::ErrorMessage().severity(), QLReaper::ErrorMessage::WARNING);
}

TEST (QLReaperMessages, AcceptsOnlyTheExactVersionText)
{
    struct Case { const char* replyText; const char* expected; bool accepted; };
    // The near misses rule out looser comparisons: 1.10 would pass a prefix test, and the trailing
    // space would pass after trimming. Each extension's text is refused where the other's is
    // expected.
    const Case cases[] = {
        { "reaper ext 1.1", QLReaperMessages::reaperVersion, true },
        { "steinberg ext 1.1", QLReaperMessages::steinbergVersion, true },
        { "steinberg ext 1.1", QLReaperMessages::reaperVersion, false },
        { "reaper ext 1.10", QLReaperMessages::reaperVersion, false },
        { "reaper ext 1.1 ", QLReaperMessages::reaperVersion, false },
        { "", QLReaperMessages::reaperVersion, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (QLReaperMessages::isExpectedVersion (QLReaperMessages::versionReply (c.replyText), c.expected), c.accepted)
            << c.replyText;

    QLReaper::ServerMessage done;
    done.set_type (QLReaper::ServerMessage::DONE);
    // This reply has no version payload, which must count as a mismatch.
    EXPECT_FALSE (QLReaperMessages::isExpectedVersion (done, QLReaperMessages::reaperVersion));
}

TEST (QLReaperMessages, SpotCommandEndsAreSinglePrecisionAndClampedToTheFile)
{
    // The expected times are bit patterns, because a tolerant float comparison would accept the
    // slightly different result of another order of operations.
    struct Case { juce::int64 start, stop, frames; double rate; unsigned startBits, endBits; };
    const Case cases[] = {
        // (s / frames) x (frames / rate) in float differs from s / rate in its last bits.
        { 33368, 266937, 1234567, 48000.0, 0x3f31f672, 0x40b1f540 },
        // A stop past the end gives the file's duration, 1234567 / 48000 in float.
        { 33368, 2000000, 1234567, 48000.0, 0x3f31f672, 0x41cdc2dc },
        { 0, 48000, 48000, 48000.0, 0x00000000, 0x3f800000 },
        // No length or rate known: nothing to compute from.
        { 100, 200, 0, 48000.0, 0x00000000, 0x00000000 },
        { 100, 200, 1000, 0.0, 0x00000000, 0x00000000 },
    };
    for (const auto& c : cases)
    {
        // The region is filled by position: path, name, start, stop, file length in frames and
        // sample rate. Swapping start and stop would still compile.
        const auto command = QLReaperMessages::spotCommand ({ "/a.wav", "take", c.start, c.stop, c.frames, c.rate });
        EXPECT_EQ (floatBits (command.start_seconds()), c.startBits) << c.start << ".." << c.stop;
        EXPECT_EQ (floatBits (command.end_seconds()), c.endBits) << c.start << ".." << c.stop;
    }
}

TEST (QLReaperMessages, SpotCommandSetsRegionFieldsOnlyAndSpotTimeWhenGiven)
{
    const QLReaperMessages::Region region { "/sfx/a.wav", "take", 0, 48000, 96000, 48000.0 };

    const auto reaper = QLReaperMessages::spotCommand (region);
    EXPECT_EQ (reaper.file_path(), "/sfx/a.wav");
    EXPECT_EQ (reaper.region_name(), "take");
    // The start is 0 here but must still be marked as present.
    EXPECT_TRUE (reaper.has_start_seconds() && reaper.has_end_seconds());
    // These fields stay absent so that the receiver falls back to the schema defaults.
    EXPECT_FALSE (reaper.has_pool_only() || reaper.has_play_rate() || reaper.has_preserve_pitch()
                  || reaper.has_volume() || reaper.has_spot_time());

    const auto nuendo = QLReaperMessages::spotCommand (region, 1234);
    EXPECT_TRUE (nuendo.has_spot_time());
    // Cutting off the shorter encoding leaves only what the spot time adds. 48 is field 9 as a
    // varint and D2 09 is 1234, since 9 x 128 + 82 = 1234. This works because the field is encoded
    // after the others.
    EXPECT_EQ (hex (nuendo.SerializePartialAsString()).substr (hex (reaper.SerializePartialAsString()).size()), " 48 D2 09");
}
