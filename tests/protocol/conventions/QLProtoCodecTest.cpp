/*
 * Pins down the proto2 wire format and the rules QLProtoCodec adds to the protobuf runtime.
 * Messages are built or parsed from hex text and compared byte by byte, so a changed field number
 * or type shows up at once. Parsing starts from a cleared message, drops unknown fields at every
 * depth and refuses input over a size limit. Other tests cover the null block for an empty
 * message, the logged failures and the refusal to merge a message into itself.
 */
#include "QLTestSupport.h"
#include "../QLProtoTestBytes.h"

#include "protocol/codec/QLProtoCodec.h"
#include "editorhost.ql.h"
#include "reaper.ql.h"
#include "server/metrics.ql.h"
#include "spectrums.ql.h"
#include "waveforms.ql.h"

using qltest::bytes;
using qltest::hex;
using qltest::hexOf;

TEST (QLProtoCodec, EncodesValuesAsProto2WireFormat)
{
    WaveData empty;

    WaveData falseBool;
    // Presence counts, not the value: an explicit false is written as 18 00, where 18 is field 3
    // with a varint value.
    falseBool.set_flag_3 (false);

    WaveData_ChannelData minusOne;
    // A negative int32 is widened to 64 bits before encoding; at seven bits a byte that takes ten
    // bytes after the tag.
    minusOne.set_index (-1);

    FeatureData negative99;
    // The tag is 99 x 8 + 0 = 792, too large for seven bits: the low bits give 98 with the
    // continuation bit set, the rest gives 06.
    negative99.set_value_99 (-2);

    FeatureData field100;
    field100.set_value_100 (1);

    // The cases hold references, so the messages above must be named objects that outlive the
    // table.
    struct Case { const char* what; const google::protobuf::MessageLite& message; const char* encoding; };
    const Case cases[] = {
        { "every field absent", empty, "" },
        { "optional bool set false", falseBool, "18 00" },
        { "int32 -1 sign-extended", minusOne, "08 FF FF FF FF FF FF FF FF FF 01" },
        { "two-byte tag of field 99, negative value", negative99, "98 06 FE FF FF FF FF FF FF FF FF 01" },
        { "default value set explicitly", field100, "A0 06 01" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (hex (c.message.SerializePartialAsString()), c.encoding) << c.what;
        EXPECT_EQ (c.message.ByteSizeLong(), bytes (c.encoding).size()) << c.what;
    }
}

TEST (QLProtoCodec, SerializeGivesExactBufferAndNoneForEmptyMessage)
{
    // An empty message encodes to no bytes and gives a null pointer, not a block of size zero, so
    // callers must test the pointer before using it.
    EXPECT_EQ (QLProtoCodec::serialize (WaveData()), nullptr);

    WaveData message;
    message.set_file_path ("x");
    const auto block = QLProtoCodec::serialize (message);
    ASSERT_NE (block, nullptr);
    // 0A is field 1 with a length, 01 the length and 78 the letter x.
    EXPECT_EQ (hex (qltest::stringOf (*block)), "0A 01 78");
    EXPECT_EQ (block->getSize(), 3u);
}

TEST (QLProtoCodec, ParseKeepsPresenceAndLastOccurrence)
{
    WaveData message;
    // The temporary byte string lives until the end of the full expression, so its data is still
    // valid during the parse.
    ASSERT_TRUE (QLProtoCodec::parse (message, bytes ("18 00").data(), 2));
    EXPECT_TRUE (message.has_flag_3());
    EXPECT_FALSE (message.flag_3());

    const auto twice = bytes ("0A 01 61 0A 01 62");
    // The same message object is used again on purpose: flag_3 from the first parse must be gone,
    // while the repeated field 1 keeps its last value, b.
    ASSERT_TRUE (QLProtoCodec::parse (message, twice.data(), twice.size()));
    EXPECT_EQ (message.file_path(), "b");
    EXPECT_FALSE (message.has_flag_3()) << "parse starts from a cleared message";
}

TEST (QLProtoCodec, TypeNamesCarryPackageAndEnclosingType)
{
    // The C++ class names join nested types with an underscore, but the schema name uses dots. The
    // codec's log texts carry these names too.
    EXPECT_EQ (MetricData_Metric().GetTypeName(), "MetricData.Metric");
    EXPECT_EQ (WaveData_ChannelData().GetTypeName(), "WaveData.ChannelData");
    EXPECT_EQ (SpectrumData_SpectralFFT().GetTypeName(), "SpectrumData.SpectralFFT");
    EXPECT_EQ (QLReaper::SpotCommand().GetTypeName(), "QLReaper.SpotCommand");
    EXPECT_EQ (plugin::proto::CurrentVersionResponse().GetTypeName(), "plugin.proto.CurrentVersionResponse");
}

TEST (QLProtoCodec, ParseDropsUnknownFieldsInEveryNestedMessage)
{
    // Top level: unknown varint field 9 and an unknown group 10; inside the channel: unknown field 10.
    const auto input = bytes ("0A 01 78 48 05 53 08 01 54 12 05 12 01 7F 50 07");

    // The stock runtime serves as a control: it shows that the input really carries unknown
    // fields, so their absence further down is the codec's doing.
    WaveData stock;
    ASSERT_TRUE (stock.ParseFromArray (input.data(), (int) input.size()));
    EXPECT_THAT (hexOf (stock), testing::HasSubstr ("48 05 53 08 01 54")) << "stock runtime re-emits unknown fields";
    EXPECT_THAT (hexOf (stock), testing::HasSubstr ("50 07"));

    WaveData message;
    ASSERT_TRUE (QLProtoCodec::parse (message, input.data(), input.size()));
    // The channel's length falls from 05 to 03, as the two bytes 50 07 inside it are gone and the
    // enclosing length is worked out again.
    EXPECT_EQ (hexOf (message), "0A 01 78 12 03 12 01 7F");
}

TEST (QLProtoCodec, UndeclaredEnumValueLeavesFieldAbsent)
{
    // Optional enum: the value 7 is dropped, the parse succeeds and nothing of it is written again.
    SpectrumData_SpectralFFT entry;
    // 08 07 sets field 1, the enum, to 7; 22 01 00 is field 4 with one byte of content, which must
    // survive.
    const auto optionalEnum = bytes ("08 07 22 01 00");
    ASSERT_TRUE (QLProtoCodec::parse (entry, optionalEnum.data(), optionalEnum.size()));
    EXPECT_FALSE (entry.has_encoding());
    // The getter returns the default for an absent field, so only has_encoding tells a dropped
    // value from one that was sent.
    EXPECT_EQ (entry.encoding(), SpectrumData_SpectralFFT::RAW);
    EXPECT_EQ (hexOf (entry), "22 01 00");

    // Required enum: the envelope is then missing its type.
    QLReaper::ClientMessage request;
    const auto requiredEnum = bytes ("08 09 BA 06 00");
    EXPECT_FALSE (QLProtoCodec::parse (request, requiredEnum.data(), requiredEnum.size()));
    EXPECT_FALSE (request.has_type());
    // A failed parse still leaves the fields that were read in the message, so the return value
    // has to be checked before the message is used.
    EXPECT_EQ (hexOf (request), "BA 06 00");
}

TEST (QLProtoCodec, ClearRestoresDefaultsAndAbsence)
{
    QLReaper::ServerMessage reply;
    reply.set_type (QLReaper::ServerMessage::SESSION);
    reply.mutable_session_response()->set_sample_rate (44100.0f);
    reply.mutable_session_response()->set_audio_folder ("/audio");

    reply.Clear();

    EXPECT_FALSE (reply.has_type());
    EXPECT_EQ (reply.type(), QLReaper::ServerMessage::RESPONSE);
    EXPECT_FALSE (reply.has_session_response());
    // Reading through the cleared sub-message reaches its default instance, hence the schema's
    // 48000 and not the 44100 set before.
    EXPECT_FLOAT_EQ (reply.session_response().sample_rate(), 48000.0f);
    EXPECT_EQ (reply.session_response().audio_folder(), "");
    EXPECT_EQ (reply.ByteSizeLong(), 0u);
}

TEST (QLProtoCodec, MalformedInputFailsWithoutCrashing)
{
    // Unknown groups of field 10 nested n deep: the runtime's recursion limit is 100.
    auto nested = [] (int n) { return std::string ((std::size_t) n, '\x53') + std::string ((std::size_t) n, '\x54'); };

    struct Case { const char* what; std::string input; bool parses; };
    // The empty input parses because WaveData requires no field. The sub-message case announces
    // four bytes and has two; the huge length is 4294967295. The pair of nested cases sits on
    // either side of the recursion limit.
    const Case cases[] = {
        { "empty input", "", true },
        { "truncated varint", bytes ("18 FF"), false },
        { "varint longer than ten bytes", bytes ("18 FF FF FF FF FF FF FF FF FF FF 01"), false },
        { "length past the end", bytes ("0A 05 61"), false },
        { "huge length", bytes ("0A FF FF FF FF 0F"), false },
        { "truncated sub-message", bytes ("12 04 12 01"), false },
        { "tag without value", bytes ("0A"), false },
        { "100 nested groups", nested (100), true },
        { "101 nested groups", nested (101), false },
        { "stray end group", bytes ("0A 01 78 54"), false },
    };
    for (const auto& c : cases)
    {
        WaveData message;
        EXPECT_EQ (QLProtoCodec::parse (message, c.input.data(), c.input.size()), c.parses) << c.what;
        // Holds for failing inputs as well: unknown fields are not left behind in a half-read
        // message.
        EXPECT_TRUE (message.unknown_fields().empty()) << c.what;
    }
}

TEST (QLProtoCodec, RefusesInputBeyond64MiB)
{
    // One string field; its 4-byte length varint plus the tag make the message 5 bytes longer.
    auto encode = [] (std::size_t total)
    {
        WaveData message;
        // The length, 67108859 at the limit, lies between 2^21 and 2^28 and so takes four varint
        // bytes. A much smaller total would need fewer, and the subtraction of 5 would no longer
        // fit.
        message.set_file_path (std::string (total - 5, 'a'));
        auto encoded = message.SerializePartialAsString();
        EXPECT_EQ (encoded.size(), total);
        return encoded;
    };

    qltest::LogCapture log;
    WaveData message;

    const auto atLimit = encode (QLProtoCodec::maxInputBytes);
    EXPECT_TRUE (QLProtoCodec::parse (message, atLimit.data(), atLimit.size()));
    EXPECT_EQ (message.file_path().size(), atLimit.size() - 5);
    EXPECT_TRUE (log.contains ("Parsing a large WaveData"));

    const auto overLimit = encode (QLProtoCodec::maxInputBytes + 1);
    EXPECT_FALSE (QLProtoCodec::parse (message, overLimit.data(), overLimit.size()));
    // The message still held the large string from the accepted parse, so a refusal must also
    // clear it.
    EXPECT_FALSE (message.has_file_path());
    EXPECT_TRUE (log.contains ("Refusing to parse WaveData"));
}

TEST (QLProtoCodec, ParsedHandsOutNoPartialMessageAndLogsTheFailure)
{
    qltest::LogCapture log;

    // The type arrives, then the version payload is cut short.
    const auto truncated = bytes ("08 03 BA 06 10 0A 0E 72 65");
    EXPECT_FALSE (QLProtoCodec::parsed<QLReaper::ServerMessage> (truncated.data(), truncated.size()).has_value());
    EXPECT_TRUE (log.contains ("Unable to parse message: QLReaper.ServerMessage"));

    // The type alone makes a complete message, since the payloads are optional.
    const auto complete = bytes ("08 04");
    const auto reply = QLProtoCodec::parsed<QLReaper::ServerMessage> (complete.data(), complete.size());
    ASSERT_TRUE (reply.has_value());
    EXPECT_EQ (reply->type(), QLReaper::ServerMessage::DONE);
}

TEST (QLProtoCodec, MergeAppendsRepeatedAndCopiesPresentFieldsButRefusesItself)
{
    WaveData into;
    into.set_file_path ("kept");
    into.add_channels()->set_index (0);

    WaveData from;
    from.add_channels()->set_index (1);
    // Set to false on purpose: the merge must copy a present field even when its value equals the
    // default.
    from.set_flag_3 (false);

    QLProtoCodec::merge (into, from);
    EXPECT_EQ (into.file_path(), "kept");
    ASSERT_EQ (into.channels_size(), 2);
    EXPECT_EQ (into.channels (1).index(), 1);
    EXPECT_TRUE (into.has_flag_3());

    qltest::LogCapture log;
    // Merging a message into itself would append to the list being read. The runtime's check
    // throws before anything changes, so the channel count below is still two.
    EXPECT_THROW (QLProtoCodec::merge (into, into), google::protobuf::FatalException);
    EXPECT_EQ (into.channels_size(), 2);
    EXPECT_TRUE (log.contains ("CHECK failed: (&from) != (this): "));
}
