/*
 * Checks individual payload messages outside their envelopes: defaults, wire encoding, parsing,
 * merging and type names. Most tests are tables whose rows hold functions, since each row may
 * concern a different message type; the loop below a table builds or parses through those
 * functions and compares text. Expected bytes are written as hex, and an empty string means that
 * nothing is encoded. Presence is the recurring theme: a field that was set is encoded even when
 * its value equals the default, while an absent one reads its default and encodes nothing.
 */
#include "server/server.pb.h"
#include "ServerTestParsing.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using qltest::hexOf;
using qltest::mergePartialFromHex;
using qltest::parseFromHex;

namespace
{
// A negative int32 is sign-extended to 64 bits before encoding, so -1 takes ten bytes: nine FF
// bytes carry 63 bits and the final 01 carries the last one.
const std::string minusOne = "FF FF FF FF FF FF FF FF FF 01";

// Returns the base type so that every instantiation has the same signature and can be stored in
// the create field of a table row.
template <typename Message>
std::unique_ptr<google::protobuf::MessageLite> make()
{
    return std::make_unique<Message>();
}

// What one input gives under both ways of parsing. If partialParsed is true and complete is false,
// the bytes were well formed but a required field was missing.
struct Outcome
{
    bool complete;      // the program's complete parse
    bool partialParsed; // a parse without the required-field check
    std::string kept;   // what that partial parse holds, encoded again
};

// Every instantiation has the same signature, so a table can name the message type simply by
// storing outcome<Type> as a function pointer. The two parses use separate messages, so neither
// sees what the other has read.
template <typename Message>
Outcome outcome (const std::string& hexBytes)
{
    Message complete, partial;
    Outcome result;
    result.complete = parseFromHex (complete, hexBytes);
    result.partialParsed = mergePartialFromHex (partial, hexBytes);
    result.kept = hexOf (partial);
    return result;
}
} // namespace

TEST (ServerPayloads, ExplicitDefaultsReadWhileAbsentAndAfterClear)
{
    // Each row: a fresh message, what its defaulted field reads, and how setting that same value
    // encodes. Clear must bring the default back and leave nothing to encode.
    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<google::protobuf::MessageLite>()> create;
        // Values are compared as text so that numbers, flags, enums and strings fit one row type;
        // a true flag reads as "1".
        std::function<std::string (const google::protobuf::MessageLite&)> read;
        std::function<void (google::protobuf::MessageLite&)> setToDefault;
        std::string expectedRead;
        std::string encodedWhenSet;
    };

// The readExpr and setStmt arguments refer to the message as m, a name the macro itself
// introduces. The casts are valid because create, read and setToDefault in a row all use the same
// Type. A setStmt made of several calls needs parentheses around it, as in the content request
// row, or the preprocessor would split it at the commas.
#define QL_ROW(Type, what, readExpr, setStmt, expected, encoded)                                                        \
    Case { what, make<Type>,                                                                                            \
           [] (const google::protobuf::MessageLite& base) { const auto& m = static_cast<const Type&> (base); return std::string (readExpr); }, \
           [] (google::protobuf::MessageLite& base) { auto& m = static_cast<Type&> (base); setStmt; },                  \
           expected, encoded }

    // The last column is the tag followed by the value. For the metadata limit, 40 is field 8 as a
    // varint and 500 is F4 03: 500 = 3 * 128 + 116, and 116 with the continuation bit is F4. The
    // facet limit of -1 takes the full ten bytes.
    const Case cases[] = {
        QL_ROW (AssetResponse, "asset response status", std::to_string (m.status()), m.set_status (AssetResponse::ASSET_STATUS_4), "4", "08 04"),
        QL_ROW (UploadRequest, "upload request category", m.category(), m.set_category ("MEDIA"), "MEDIA", "22 05 4D 45 44 49 41"),
        QL_ROW (UploadRequest, "upload request kind", std::to_string (m.kind()), m.set_kind (UploadRequest::UPLOAD_KIND_1), "1", "28 01"),
        QL_ROW (ContentRequest, "content request fields", std::to_string (m.page()) + " " + std::to_string (m.offset()) + " " + std::to_string (m.limit()),
                (m.set_page (1), m.set_offset (0), m.set_limit (1000)), "1 0 1000", "08 01 10 00 18 E8 07"),
        QL_ROW (ContentPlaylistReq, "content playlist page", std::to_string (m.page()), m.set_page (1), "1", "08 01"),
        QL_ROW (PlaylistUUIDQuery, "playlist query limit", std::to_string (m.limit()), m.set_limit (1000), "1000", "20 E8 07"),
        QL_ROW (MetadataRequest, "metadata request limit", std::to_string (m.limit()), m.set_limit (500), "500", "40 F4 03"),
        QL_ROW (FacetRequest, "facet request limit", std::to_string (m.limit()), m.set_limit (-1), "-1", "18 " + minusOne),
        QL_ROW (AuditionRequest, "audition request mode", std::to_string (m.mode()), m.set_mode (AuditionRequest::AUDITION_MODE_2), "2", "38 02"),
        QL_ROW (UpdateRequest, "update request flag", std::to_string (m.flag()), m.set_flag (true), "1", "20 01"),
        QL_ROW (UpdateResponse, "update response field 7", std::to_string (m.flag_7()), m.set_flag_7 (true), "1", "38 01"),
        QL_ROW (MetricData, "metric data field 2", std::to_string (m.format()), m.set_format (1), "1", "10 01"),
        QL_ROW (MetricData_Metric, "metric kind", std::to_string (m.kind()), m.set_kind (MetricData_Metric::METRIC_KIND_1), "1", "10 01"),
        QL_ROW (UpdateRequest, "update request function", std::to_string (m.function()), m.set_function (UpdateRequest::UPDATE_FUNCTION_1), "1", "08 01"),
        QL_ROW (DBPlaylistRequest, "playlist request action", std::to_string (m.action()), m.set_action (DBPlaylistRequest::DB_PLAYLIST_ACTION_1), "1", "08 01"),
        QL_ROW (ErrorMessage, "error code", std::to_string (m.code()), m.set_code (ErrorMessage::ERROR_CODE_1), "1", "08 01"),
        QL_ROW (UMIDRequest, "umid kind", std::to_string (m.kind()), m.set_kind (UMIDRequest::UMID_KIND_0), "0", "08 00"),
        QL_ROW (HttpURLResponse, "http url kind", std::to_string (m.kind()), m.set_kind (HttpURLResponse::HTTP_URL_KIND_0), "0", "18 00"),
        QL_ROW (VendorResponse, "vendor kind", std::to_string (m.kind()), m.set_kind (VENDOR_KIND_1), "1", "08 01"),
    };
#undef QL_ROW

    for (const auto& c : cases)
    {
        auto message = c.create();
        EXPECT_EQ (c.read (*message), c.expectedRead) << c.what;
        // Checked after the read on purpose: reading a default must not make the field present.
        EXPECT_EQ (hexOf (*message), "") << c.what;

        // Storing the default value explicitly still marks the field as present, so it must appear
        // in the output; an encoder that compared values with defaults would fail here.
        c.setToDefault (*message);
        EXPECT_EQ (hexOf (*message), c.encodedWhenSet) << c.what;

        message->Clear();
        EXPECT_EQ (c.read (*message), c.expectedRead) << c.what;
        EXPECT_EQ (hexOf (*message), "") << c.what;
    }
}

// Covers what the table above cannot: write access through the mutable accessor, an empty text in
// place of the default, and the default instance staying unchanged after writes to another
// message.
TEST (ServerPayloads, TextDefaultIsSharedUntilWrittenAndComesBackOnClear)
{
    UploadRequest request;
    EXPECT_FALSE (request.has_category());
    // Taking the mutable text starts from the default rather than from an empty string, and the
    // call alone makes the field present, even if nothing is written.
    EXPECT_EQ (*request.mutable_category(), "MEDIA");
    EXPECT_TRUE (request.has_category());

    // An empty text is a value of its own and does not fall back to "MEDIA": it encodes as field 4
    // with length 0.
    request.set_category ("");
    EXPECT_EQ (hexOf (request), "22 00");

    // A different value is written first so that Clear has something to undo. If the write had
    // reached the shared default, the checks below would read "SFX".
    request.set_category ("SFX");
    request.Clear();
    EXPECT_FALSE (request.has_category());
    EXPECT_EQ (request.category(), "MEDIA");
    EXPECT_EQ (UploadRequest::default_instance().category(), "MEDIA");
}

// Only fields that were set appear in the output, and false, zero-length and empty nested values
// count as set. Several rows leave other fields unset, as encoding through hexOf does not demand a
// complete message.
TEST (ServerPayloads, FieldsEncodeToTheirWireBytes)
{
    struct Case
    {
        const char* what;
        // Builds its own message on every call, so rows cannot influence one another.
        std::function<std::string()> encode;
        std::string expected;
    };

    // Unsigned values need at most five bytes: 0xFFFFFFFF is four FF bytes for 28 bits and 0F for
    // the remaining four, whereas -1 in a signed field takes ten. In the nested resize, 1A 06 is
    // field 3 with six bytes: width 300 as 08 AC 02 and height 200 as 10 C8 01.
    const Case cases[] = {
        { "login with two empty texts", [] { LoginRequest m; m.set_user_name (""); m.set_password (""); return hexOf (m); }, "0A 00 12 00" },
        { "ping", [] { Ping m; m.set_stamp (1); return hexOf (m); }, "08 01" },
        { "two metrics", [] { MetricData m; m.add_metrics()->set_name ("a"); m.add_metrics()->set_name ("b"); return hexOf (m); }, "0A 03 0A 01 61 0A 03 0A 01 62" },
        { "playlist request kind 2 with x", [] { DBPlaylistRequest m; m.set_action (DBPlaylistRequest::DB_PLAYLIST_ACTION_2); m.set_text ("x"); return hexOf (m); }, "08 02 12 01 78" },
        { "spotting playlist reply -1", [] { SpottingPlaylistResponse m; m.set_status (-1); return hexOf (m); }, "08 " + minusOne },
        { "artwork resize", [] { ArtworkRequest_ArtworkResize m; m.set_width (300); m.set_height (200); return hexOf (m); }, "08 AC 02 10 C8 01" },
        { "artwork request holding a resize",
          [] { ArtworkRequest m; m.mutable_resize()->set_width (300); m.mutable_resize()->set_height (200); return hexOf (m); },
          "1A 06 08 AC 02 10 C8 01" },
        { "add file reply", [] { AddFileResponse m; m.set_record_id (300); return hexOf (m); }, "08 AC 02" },
        { "audition close reply false", [] { AuditionCloseResponse m; m.set_success (false); return hexOf (m); }, "08 00" },
        { "audition reply status -1", [] { AuditionResponse m; m.set_status (-1); return hexOf (m); }, "30 " + minusOne },
        { "audition reply with taken redirect", [] { AuditionResponse m; m.mutable_http_redirect_response(); return hexOf (m); }, "3A 00" },
        { "update request with flag false", [] { UpdateRequest m; m.set_function (UpdateRequest::UPDATE_FUNCTION_1); m.set_flag (false); return hexOf (m); }, "08 01 20 00" },
        { "content playlist page -1", [] { ContentPlaylistReq m; m.set_page (-1); return hexOf (m); }, "08 " + minusOne },
        { "network speed -1", [] { NetworkSpeedTest m; m.set_size (-1); return hexOf (m); }, "08 " + minusOne },
        { "audio upload of no bytes", [] { AudioFileUpload m; m.set_data (""); return hexOf (m); }, "0A 00" },
        { "upload reply false", [] { UploadResponse m; m.set_success (false); return hexOf (m); }, "10 00" },
        { "change metadata reply false", [] { ChangeMetadataResponse m; m.set_success (false); return hexOf (m); }, "08 00" },
        { "auto-suggest of empty text", [] { AutoSuggestRequest m; m.set_text (""); return hexOf (m); }, "0A 00" },
        { "metadata request uint32 above int range", [] { MetadataRequest m; m.set_offset (0xFFFFFFFFu); return hexOf (m); }, "38 FF FF FF FF 0F" },
        { "search reply uint32 count", [] { SearchDBResponse m; m.set_count (0x80000000u); return hexOf (m); }, "08 80 80 80 80 08" },
        { "optional bool true", [] { SQLiteSearchRequest m; m.set_flag (true); return hexOf (m); }, "10 01" },
        { "field-less messages", [] { SigningRequest a; SearchDBRequest_Parameters b; return hexOf (a) + hexOf (b); }, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.encode(), c.expected) << c.what;
}

// An undeclared enum value counts as absent. If the field is required the complete parse fails; if
// it is optional the parse succeeds and only the value is lost. Rows with a declared value next to
// an undeclared one mark the limits of an enum, such as cart states 3 and 4.
TEST (ServerPayloads, ParsingDropsUndeclaredEnumValuesAndChecksRequiredFields)
{
    struct Case
    {
        const char* what;
        Outcome (*parse) (const std::string&);
        std::string bytes;
        bool complete;
        std::string kept;
    };

    // In the first row 08 04 is dropped, both texts survive, and the result is incomplete because
    // the action is required. In "metric kind 5" the dropped 10 05 lies inside an element, so its
    // length goes from 05 to 03. In the ping row, 0A is field 1 with the wrong wire type: it is
    // skipped with its content, and the 08 02 after it is still read.
    const Case cases[] = {
        { "multi-tag action 4", outcome<MultiTagsRequest>, "08 04 12 01 61 1A 01 62", false, "12 01 61 1A 01 62" },
        { "multi-tag action 3", outcome<MultiTagsRequest>, "08 03 12 01 61", true, "08 03 12 01 61" },
        { "cart state 4", outcome<DownloadCartState>, "08 04", false, "" },
        { "cart state 3", outcome<DownloadCartState>, "08 03", true, "08 03" },
        { "umid kind 1", outcome<UMIDRequest>, "08 01", false, "" },
        { "umid kind 0", outcome<UMIDRequest>, "08 00", true, "08 00" },
        { "maintenance action 9", outcome<DatabaseMaintenanceRequest>, "08 09", false, "" },
        { "maintenance action 8", outcome<DatabaseMaintenanceRequest>, "08 08", true, "08 08" },
        { "update function 13", outcome<UpdateRequest>, "08 0D", false, "" },
        { "content playlists kind 2", outcome<ContentPlaylists>, "08 02", false, "" },
        { "playlist request kind 6", outcome<DBPlaylistRequest>, "08 06 12 01 78", false, "12 01 78" },
        { "spotting request kind 0", outcome<SpottingPlaylistRequest>, "08 00", false, "" },
        { "user status 3", outcome<UserResponse>, "08 03", false, "" },
        { "asset request with both required", outcome<AssetRequest>, "08 01 12 00", true, "08 01 12 00" },
        { "asset request without field 2", outcome<AssetRequest>, "08 01", false, "08 01" },
        { "asset response of no bytes", outcome<AssetResponse>, "", false, "" },
        { "optional content kind 3", outcome<ContentResponse>, "08 03 12 01 61", true, "12 01 61" },
        { "metadata response kind 0", outcome<MetadataResponse>, "08 00", true, "" },
        { "audition mode 3", outcome<AuditionRequest>, "0A 01 61 38 03 10 05", true, "0A 01 61 10 05" },
        { "vendor request kind 5", outcome<VendorRequest>, "08 05", true, "08 05" },
        { "vendor request kind 6", outcome<VendorRequest>, "08 06", true, "" },
        { "vendor response kind 6", outcome<VendorResponse>, "08 06 12 00", true, "12 00" },
        { "http url kind 2", outcome<HttpURLResponse>, "18 02", true, "" },
        { "metric kind 5", outcome<MetricData>, "0A 05 0A 01 61 10 05", true, "0A 03 0A 01 61" },
        { "metric without its name", outcome<MetricData>, "0A 02 10 01", false, "0A 02 10 01" },
        { "playlist create field 2", outcome<PlaylistCreate>, "12 01 61", true, "" },
        { "playlist query element", outcome<PlaylistQueryResponse>, "0A 03 0A 01 75", true, "0A 03 0A 01 75" },
        { "playlist query empty element", outcome<PlaylistQueryResponse>, "0A 00", false, "0A 00" },
        { "facet field 1 as varint and as text", outcome<FacetRequest>, "08 05 0A 01 61 12 01 62", true, "12 01 62" },
        { "signing request given a field", outcome<SigningRequest>, "08 01", true, "" },
        { "search parameters given fields", outcome<SearchDBRequest_Parameters>, "08 01 12 01 61", true, "" },
        { "login without field 2", outcome<LoginRequest>, "0A 01 61", false, "0A 01 61" },
        { "empty ping", outcome<Ping>, "", false, "" },
        { "log upload reply false", outcome<LogUploadResponse>, "10 00", true, "10 00" },
        { "declared number, other wire type", outcome<Ping>, "0A 01 61 08 02", true, "08 02" },
        { "change metadata without data", outcome<ChangeMetadataRequest>, "08 05", false, "08 05" },
        { "waveform upload without path", outcome<WaveformUpload>, "12 00", false, "12 00" },
        { "http callback with text only", outcome<HTTPCallback>, "0A 01 61", true, "0A 01 61" },
        { "http callback with json only", outcome<HTTPCallback>, "12 02 7B 7D", false, "12 02 7B 7D" },
        { "error code 7", outcome<ErrorMessage>, "08 07 12 01 61", true, "12 01 61" },
        { "second text wins", outcome<AutoSuggestRequest>, "0A 01 61 0A 01 62", true, "0A 01 62" },
    };

    for (const auto& c : cases)
    {
        const auto result = c.parse (c.bytes);
        EXPECT_EQ (result.complete, c.complete) << c.what;
        // Expected for every row, since the table holds well-formed bytes only; broken encodings
        // have their own test below.
        EXPECT_TRUE (result.partialParsed) << c.what;
        EXPECT_EQ (result.kept, c.kept) << c.what;
    }

    // Mode 3 is undeclared, so the field stays absent and reads its default, mode 2. The parse
    // succeeds because the mode is optional.
    AuditionRequest audition;
    ASSERT_TRUE (parseFromHex (audition, "38 03"));
    EXPECT_FALSE (audition.has_mode());
    EXPECT_EQ (audition.mode(), AuditionRequest::AUDITION_MODE_2);

    // The default can be read even from an incomplete message. It does not fill in for missing
    // data, as the row with no bytes in the table above shows.
    AssetResponse asset;
    ASSERT_TRUE (mergePartialFromHex (asset, ""));
    EXPECT_EQ (asset.status(), AssetResponse::ASSET_STATUS_4);

    // An explicit false that was received must win over the default of true.
    UpdateResponse update;
    ASSERT_TRUE (parseFromHex (update, "38 00"));
    EXPECT_FALSE (update.flag_7());
}

// Covers bytes that cannot be split into fields at all. Both envelopes must reject them through
// the return value.
TEST (ServerPayloads, MalformedInputFailsWithoutCrashing)
{
    // In 0A 05 61 the length promises five bytes and only one follows. Field 1 of the envelopes is
    // a varint, so this text is skipped as unknown, but its length must still be checked against
    // the end. The last entry has ten continuation bytes where a varint may have ten bytes in
    // total.
    const char* inputs[] = {
        "08",                   // varint cut short
        "08 FF FF",             // varint cut short after continuation bytes
        "0A 05 61",             // length beyond the end
        "AA 06 7F",             // payload length beyond the end
        "0F",                   // wire type 7 does not exist
        "08 FF FF FF FF FF FF FF FF FF FF 01", // eleven-byte varint
    };

    for (const char* input : inputs)
    {
        ClientMessage client;
        EXPECT_FALSE (parseFromHex (client, input)) << input;
        ServerMessage server;
        // The partial merge ignores required fields, so a failure here can only come from the
        // encoding itself. The complete parse above would also fail for a missing type or request
        // id.
        EXPECT_FALSE (mergePartialFromHex (server, input)) << input;
    }
}

// The two messages agree in field numbers and wire types, so bytes written as one can be read as
// the other. The negative code also covers the ten-byte varint in both directions, and equal hex
// at the end shows that nothing was lost.
TEST (ServerPayloads, GenericRequestBytesReadAsGenericResponse)
{
    GenericRequest request;
    request.set_code (-3);
    request.set_text ("done");

    const auto block = QLProtoCodec::serialize (request);
    ASSERT_TRUE (block);

    GenericResponse response;
    ASSERT_TRUE (QLProtoCodec::parse (response, block->getData(), block->getSize()));
    EXPECT_EQ (response.code(), -3);
    EXPECT_EQ (response.text(), "done");
    EXPECT_EQ (hexOf (response), hexOf (request));
}

// Merging treats kinds of fields differently: repeated elements are appended in order, so "a" plus
// "b" and "c" gives three, while a single value present in the source replaces the one in the
// target.
TEST (ServerPayloads, MergeAppendsElementsAndCopiesPresentFields)
{
    MetricData target;
    target.add_metrics()->set_name ("a");

    MetricData source;
    source.add_metrics()->set_name ("b");
    source.add_metrics()->set_name ("c");
    source.set_format (7);

    QLProtoCodec::merge (target, source);
    ASSERT_EQ (target.metrics_size(), 3);
    EXPECT_EQ (target.metrics (0).name(), "a");
    EXPECT_EQ (target.metrics (2).name(), "c");
    EXPECT_EQ (target.format(), 7);

    // Clear empties the list and returns format to its default of 1, not to zero.
    target.Clear();
    EXPECT_EQ (target.metrics_size(), 0);
    EXPECT_EQ (target.format(), 1);

    // The target has no bulk request, so the merge must create one. The source never set its
    // limit, and although that reads as 500 it must not overwrite the 20 in the target. The result
    // is field 5 (2A 04) holding "xy", then field 8 (40) with 20 as 14.
    MetadataRequest bulkTarget;
    MetadataRequest bulkSource;
    bulkSource.mutable_bulk_request()->set_data ("xy");
    bulkTarget.set_limit (20);
    QLProtoCodec::merge (bulkTarget, bulkSource);
    EXPECT_EQ (hexOf (bulkTarget), "2A 04 0A 02 78 79 40 14");
}

// Nested types are C++ classes with an underscore in their name, but GetTypeName() must report the
// schema form with a point. Top-level names stay as they are.
TEST (ServerPayloads, TypeNamesJoinNestedNamesWithAPoint)
{
    // Default instances are enough here, as the name belongs to the type and not to the content;
    // the table only points at them and owns nothing.
    const std::pair<const google::protobuf::MessageLite*, const char*> cases[] = {
        { &ServerMessage::default_instance(), "ServerMessage" },
        { &AuditionRequest_AuditionBytesRequest::default_instance(), "AuditionRequest.AuditionBytesRequest" },
        { &ArtworkRequest_ArtworkResize::default_instance(), "ArtworkRequest.ArtworkResize" },
        { &SearchDBRequest_Parameters::default_instance(), "SearchDBRequest.Parameters" },
        { &MetadataRequest_BulkRequest::default_instance(), "MetadataRequest.BulkRequest" },
        { &PlaylistCreate_PlaylistElement::default_instance(), "PlaylistCreate.PlaylistElement" },
        { &PlaylistQueryResponse_PlaylistElement::default_instance(), "PlaylistQueryResponse.PlaylistElement" },
        { &MetricData_Metric::default_instance(), "MetricData.Metric" },
        { &SpottingPlaylistResponse::default_instance(), "SpottingPlaylistResponse" },
        { &LogUploadResponse::default_instance(), "LogUploadResponse" },
    };

    for (const auto& [message, name] : cases)
        EXPECT_EQ (message->GetTypeName(), name);
}
