/*
 * Checks the two envelope messages, ServerMessage and ClientMessage, by comparing hex dumps of
 * their wire bytes. Hex text goes in through either a complete parse, which also demands the
 * required fields, or a partial merge, which does not, and the result is encoded again to show
 * what was kept. The number sets at the top drive a sweep over payload field numbers, so they have
 * to match the declared fields exactly. The later tests cover required fields in nested payloads,
 * similar payload fields, merging and the dropping of unknown bytes.
 */
#include "server/server.pb.h"
#include "ServerTestParsing.h"

#include <gtest/gtest.h>

#include <set>

using qltest::hex;
using qltest::hexOf;
using qltest::mergePartialFromHex;
using qltest::parseFromHex;

namespace
{
/** The tag of a length-delimited field, as hex ("AA 06" for 101). */
std::string lengthDelimitedTag (int fieldNumber)
{
    // A tag is the field number shifted left by three, with wire type 2 in the low bits, written
    // as a varint. For 101 that is 810 (0x32A): the low seven bits 0x2A become AA with the
    // continuation bit, and 810 >> 7 leaves 06.
    std::string bytes;
    uint32_t value = (uint32_t) fieldNumber << 3 | 2;

    while (value >= 0x80)
    {
        // The cast keeps only the low eight bits, so higher bits still in value do no harm here;
        // the shift below brings them down for the next byte.
        bytes.push_back ((char) (value | 0x80));
        value >>= 7;
    }

    bytes.push_back ((char) value);
    return hex (bytes);
}

// The sweep reads this set for 101 to 160 only. Number 1012 lies outside that range and is checked
// by a separate call with literal arguments. Numbers left out, such as 102 or 112, are expected to
// be skipped as unknown.
const std::set<int> clientPayloadNumbers { 101, 103, 104, 105, 106, 107, 108, 109, 110, 111, 113, 114, 115, 116, 117, 118,
                                           119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 131, 132, 134, 135, 136,
                                           137, 138, 141, 143, 144, 145, 148, 153, 156, 157, 1012 };

// Payload numbers whose message cannot be empty: it has a required field of its own.
const std::set<int> clientPayloadsNeedingFields { 101, 103, 110, 111, 113, 117, 118, 119, 120, 124, 126, 128, 129,
                                                  132, 135, 136, 138, 141, 143, 145, 148, 153, 1012 };

const std::set<int> serverPayloadNumbers = []
{
    std::set<int> numbers;
    for (int n = 101; n <= 137; ++n)
        numbers.insert (n);
    return numbers;
}();

// A payload belongs here only if its own fields are required. Number 123, the playlist query, is
// left out: its elements have a required field, but with no elements the message is complete.
const std::set<int> serverPayloadsNeedingFields { 102, 103, 108, 109, 110, 111, 112, 113, 120, 121, 122,
                                                  124, 126, 127, 128, 133, 134, 135, 136 };
} // namespace

// Fields are encoded by number, whatever order they were set in. In the third message,
// change_metadata_request (A2 3F, field 1012) is set before generic_request (EA 09, field 157) and
// still comes out last.
TEST (ServerEnvelope, HeaderAndPayloadTagsEncodeInNumberOrder)
{
    ServerMessage check;
    check.set_type (ServerMessage::SERVER_ALIVE_CHECK);
    // An explicit zero counts as present and encodes as 10 00; leaving the call out would drop the
    // field from the output.
    check.set_request_id (0);

    ClientMessage reply;
    reply.set_type (ClientMessage::CLIENT_ALIVE_REPLY);
    reply.set_request_id (300);

    // Declared thirteenth, numbered 1012: it must still go out after field 157.
    ClientMessage both;
    both.set_type (ClientMessage::CLIENT_ALIVE_REPLY);
    both.set_request_id (1);
    both.mutable_change_metadata_request()->set_record_id (5);
    both.mutable_change_metadata_request()->set_data ("");
    both.mutable_generic_request()->set_code (2);

    ServerMessage callback;
    callback.set_type (ServerMessage::SERVER_HTTP_CALLBACK);
    callback.set_request_id (7);
    callback.mutable_http_callback()->set_text ("t");

    ClientMessage ping;
    ping.set_type (ClientMessage::CLIENT_ALIVE_REPLY);
    ping.set_request_id (1);
    ping.mutable_ping()->set_stamp (1);

    EXPECT_EQ (hexOf (check), "08 03 10 00");
    EXPECT_EQ (hexOf (reply), "08 01 10 AC 02");
    EXPECT_TRUE (reply.IsInitialized());
    EXPECT_EQ (hexOf (both), "08 01 10 01 EA 09 02 08 02 A2 3F 04 08 05 12 00");
    EXPECT_EQ (hexOf (callback), "08 86 01 10 07 B2 08 03 0A 01 74");
    EXPECT_EQ (hexOf (ping), "08 01 10 01 AA 06 02 08 01");
}

// An undeclared enum value is treated as if the field had not been sent. The partial merge
// therefore succeeds, while the complete parse fails because the required type is missing.
TEST (ServerEnvelope, UndeclaredTypeLeavesTypeAbsent)
{
    const std::string bytes = "08 32 10 05"; // type 50 does not exist

    ServerMessage complete;
    EXPECT_FALSE (parseFromHex (complete, bytes));

    ServerMessage partial;
    ASSERT_TRUE (mergePartialFromHex (partial, bytes));
    EXPECT_FALSE (partial.has_type());
    // An absent enum still reads as a declared value, so callers need has_type() to tell this from
    // a type that was really received.
    EXPECT_EQ (partial.type(), ServerMessage::SERVER_TYPE_1);
    EXPECT_EQ (partial.request_id(), 5);
    EXPECT_EQ (hexOf (partial), "10 05");

    // The enum has 1 to 23 and 124 to 139; the gap between is not a value.
    for (int type : { 0, 24, 123, 140 })
        EXPECT_FALSE (ServerMessage::Type_IsValid (type)) << type;
    for (int type : { 1, 23, 124, 139 })
        EXPECT_TRUE (ServerMessage::Type_IsValid (type)) << type;
    EXPECT_TRUE (ClientMessage::Type_IsValid (58));
    EXPECT_FALSE (ClientMessage::Type_IsValid (59));
}

// Each number is sent as an empty length-delimited field after a complete header. A declared
// number must come back unchanged, while an undeclared one must vanish and leave just the header.
// For the client, 102 turns 08 01 10 00 B2 06 00 back into 08 01 10 00.
TEST (ServerEnvelope, EveryPayloadNumberIsCarriedAndEveryGapIsSkipped)
{
    const std::string header = "08 01 10 00";

    auto check = [&] (auto& envelope, int number, bool declared, bool needsFields)
    {
        const std::string bytes = header + " " + lengthDelimitedTag (number) + " 00";
        // The same envelope serves the whole sweep and merging adds to what is there, so a payload
        // from the previous number would otherwise remain.
        envelope.Clear();
        // A failed ASSERT returns from this lambda only, so the sweep goes on with the next
        // number.
        ASSERT_TRUE (mergePartialFromHex (envelope, bytes)) << number;
        EXPECT_EQ (hexOf (envelope), declared ? bytes : header) << number;
        // The header already holds both required envelope fields, so only a declared payload with
        // required fields of its own can make the envelope incomplete.
        EXPECT_EQ (envelope.IsInitialized(), ! (declared && needsFields)) << number;
    };

    ClientMessage client;
    // The range runs past 157, the last number before 1012, so that numbers beyond the block are
    // tested as gaps too.
    for (int number = 101; number <= 160; ++number)
        check (client, number, clientPayloadNumbers.count (number) > 0, clientPayloadsNeedingFields.count (number) > 0);
    check (client, 1012, true, true);

    ServerMessage server;
    for (int number = 101; number <= 140; ++number)
        check (server, number, serverPayloadNumbers.count (number) > 0, serverPayloadsNeedingFields.count (number) > 0);
}

// An envelope is complete only if every payload present in it is complete, down to nested and
// repeated elements. The rows mostly come in pairs that differ by one field.
TEST (ServerEnvelope, RequiredCheckReachesNestedPayloadFields)
{
    enum Envelope { server, client };

    struct Case
    {
        const char* what;
        Envelope envelope;
        std::string bytes;
        bool initialised;
    };

    // In the complete playlist query, DA 07 05 opens field 123 with five bytes, 0A 03 opens an
    // element of three, and 0A 01 75 is its required text "u". With 0A 00 the element is present
    // but empty, which makes the whole envelope incomplete.
    const Case cases[] = {
        { "upload response without field 2", server, "08 02 10 01 EA 06 02 0A 00", false },
        { "upload response with field 2", server, "08 02 10 01 EA 06 02 10 00", true },
        { "empty auto-suggest response", server, "08 02 10 01 A2 07 00", true },
        { "log upload response without field 2", server, "08 02 10 01 C2 07 00", false },
        { "playlist query with an empty element", server, "08 02 10 01 DA 07 02 0A 00", false },
        { "playlist query with a complete element", server, "08 02 10 01 DA 07 05 0A 03 0A 01 75", true },
        { "envelope without request id", server, "08 02", false },
        { "envelope without type", server, "10 01", false },
        { "artwork resize with width only", client, "08 01 10 01 E2 06 04 1A 02 08 01", false },
        { "artwork resize with width and height", client, "08 01 10 01 E2 06 06 1A 04 08 01 10 01", true },
        { "metric without its name", client, "08 01 10 01 D2 07 02 0A 00", false },
        { "playlist create with an empty element", client, "08 01 10 01 FA 07 02 2A 00", false },
        { "waveform upload with data only", client, "08 01 10 01 BA 07 02 12 00", false },
        { "update request without field 1", client, "08 01 10 01 E2 07 02 20 00", false },
    };

    auto check = [] (auto& message, const Case& c)
    {
        // The merge must accept every row, which shows that the bytes are well formed. A false
        // result from the complete parse below can then only mean a missing required field.
        ASSERT_TRUE (mergePartialFromHex (message, c.bytes)) << c.what;
        EXPECT_EQ (message.IsInitialized(), c.initialised) << c.what;
        EXPECT_EQ (parseFromHex (message, c.bytes), c.initialised) << c.what;
    };

    for (const auto& c : cases)
    {
        ServerMessage serverMessage;
        ClientMessage clientMessage;

        if (c.envelope == server)
            check (serverMessage, c);
        else
            check (clientMessage, c);
    }
}

// Two fields with near-identical names have their own numbers and their own presence. Different
// values in each would reveal a mix-up in encoding, parsing, clearing or merging.
TEST (ServerEnvelope, TwinPayloadFieldsAreIndependent)
{
    ServerMessage server;
    server.set_type (ServerMessage::SERVER_TYPE_2);
    server.set_request_id (9);
    server.mutable_search_db_response()->set_count (1);
    server.mutable_search_db_response_2()->set_count (2);

    const auto serverBytes = QLProtoCodec::serialize (server);
    ASSERT_TRUE (serverBytes);
    ServerMessage serverBack;
    ASSERT_TRUE (QLProtoCodec::parse (serverBack, serverBytes->getData(), serverBytes->getSize()));
    EXPECT_EQ (serverBack.search_db_response().count(), 1u);
    EXPECT_EQ (serverBack.search_db_response_2().count(), 2u);

    // Clearing the first field also prepares the merge at the end, which needs a source holding
    // only the second.
    serverBack.clear_search_db_response();
    EXPECT_FALSE (serverBack.has_search_db_response());
    EXPECT_TRUE (serverBack.has_search_db_response_2());
    EXPECT_EQ (serverBack.search_db_response_2().count(), 2u);

    ClientMessage client;
    client.set_type (ClientMessage::CLIENT_TYPE_2);
    client.set_request_id (9);
    client.mutable_sqlite_search_request()->set_query ("a");
    client.mutable_sqlite_search_request_2()->set_query ("b");

    const auto clientBytes = QLProtoCodec::serialize (client);
    ASSERT_TRUE (clientBytes);
    ClientMessage clientBack;
    ASSERT_TRUE (QLProtoCodec::parse (clientBack, clientBytes->getData(), clientBytes->getSize()));
    EXPECT_EQ (clientBack.sqlite_search_request().query(), "a");
    EXPECT_EQ (clientBack.sqlite_search_request_2().query(), "b");

    clientBack.clear_sqlite_search_request_2();
    EXPECT_TRUE (clientBack.has_sqlite_search_request());
    EXPECT_FALSE (clientBack.has_sqlite_search_request_2());

    // Merging keeps the pair apart too.
    ServerMessage merged;
    QLProtoCodec::merge (merged, serverBack);
    EXPECT_TRUE (merged.has_search_db_response_2());
    EXPECT_FALSE (merged.has_search_db_response());
}

// Neither message is complete: the target has no request id and the source has no type. Merging
// does not require completeness, and it descends into a nested message present on both sides
// instead of replacing it, so start 10 and length 20 end up in one range.
TEST (ServerEnvelope, MergeCombinesPayloadsFieldByField)
{
    ClientMessage target;
    target.set_type (ClientMessage::CLIENT_TYPE_7);
    target.mutable_audition_request()->mutable_audition_bytes_request()->set_start (10);

    ClientMessage source;
    source.set_request_id (44);
    source.mutable_audition_request()->mutable_audition_bytes_request()->set_length (20);

    QLProtoCodec::merge (target, source);

    EXPECT_EQ (target.type(), ClientMessage::CLIENT_TYPE_7);
    EXPECT_EQ (target.request_id(), 44);
    const auto& range = target.audition_request().audition_bytes_request();
    EXPECT_TRUE (range.has_start());
    EXPECT_TRUE (range.has_length());
    EXPECT_EQ (range.start(), 10);
    EXPECT_EQ (range.length(), 20);

    // Into itself the merge would copy what it is reading; it is stopped and nothing changes.
    const auto before = hexOf (target);
    EXPECT_THROW (QLProtoCodec::merge (target, target), google::protobuf::FatalException);
    EXPECT_EQ (hexOf (target), before);
}

// Dropping inner bytes changes the enclosing lengths, which must be computed anew. In the metrics
// row the element shrinks from 7 bytes to 3 and the payload around it from 0B (11) to 05.
TEST (ServerEnvelope, BytesNotUnderstoodInsideNestedPayloadsAreDropped)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        std::string kept;
    };

    // Metric kind 9 is undeclared and field 3 is unknown at both levels; a redirect has no field 4.
    const Case clientCases[] = {
        { "metrics from the imported file", "08 01 10 01 D2 07 0B 0A 07 0A 01 61 10 09 18 05 18 07", "08 01 10 01 D2 07 05 0A 03 0A 01 61" },
        { "artwork resize", "08 01 10 01 E2 06 08 1A 06 08 01 10 02 18 03", "08 01 10 01 E2 06 06 1A 04 08 01 10 02" },
    };

    for (const auto& c : clientCases)
    {
        ClientMessage message;
        EXPECT_TRUE (parseFromHex (message, c.bytes)) << c.what;
        EXPECT_EQ (hexOf (message), c.kept) << c.what;
    }

    ServerMessage audition;
    EXPECT_TRUE (parseFromHex (audition, "08 02 10 01 DA 06 04 3A 02 20 01"));
    // The redirect loses its only content but stays present, so it encodes as 3A 00 and the
    // payload length goes from 4 to 2.
    EXPECT_EQ (hexOf (audition), "08 02 10 01 DA 06 02 3A 00");
}
