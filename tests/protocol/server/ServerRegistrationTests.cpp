/*
 * Checks registration of the server protocol and the default instances it relies on. Registering
 * twice must leave those instances at the same addresses, and nested fields that are not set must
 * refer to the default instance of their own type. Both tests call registerFile() first, so they
 * can run alone or in either order.
 */
#include "protocol/server/QLServerProtocol.h"
#include "server/server.pb.h"

#include <gtest/gtest.h>

TEST (ServerRegistration, SecondRegistrationKeepsTheSameDefaultInstances)
{
    QLServerProtocol::registerFile();
    ASSERT_TRUE (QLServerProtocol::isRegistered());

    // Addresses taken before the second registration. The list below must name the same types in
    // the same order, since the loop compares the two by index.
    const google::protobuf::MessageLite* before[] = {
        &LoginRequest::default_instance(), &ServerMessage::default_instance(), &ClientMessage::default_instance(),
        &MetricData::default_instance(), &MetricData_Metric::default_instance(), &UpdateRequest::default_instance(),
        &AssetResponse::default_instance(), &DBPlaylistRequest::default_instance(),
        &SpottingPlaylistResponse::default_instance(), &UploadRequest::default_instance(),
    };

    QLServerProtocol::registerFile();

    const google::protobuf::MessageLite* after[] = {
        &LoginRequest::default_instance(), &ServerMessage::default_instance(), &ClientMessage::default_instance(),
        &MetricData::default_instance(), &MetricData_Metric::default_instance(), &UpdateRequest::default_instance(),
        &AssetResponse::default_instance(), &DBPlaylistRequest::default_instance(),
        &SpottingPlaylistResponse::default_instance(), &UploadRequest::default_instance(),
    };

    for (size_t i = 0; i < std::size (before); ++i)
    {
        // References to default instances may be held across a registration, so a second call that
        // built new ones would leave those references pointing at the old objects.
        EXPECT_EQ (before[i], after[i]) << i;
        // A default instance encodes to nothing even if its fields read non-zero defaults, as the
        // checks below show for format and category.
        EXPECT_EQ (before[i]->ByteSizeLong(), 0u) << i;
    }

    // Imported files are ready although only server.proto was registered.
    EXPECT_EQ (MetricData::default_instance().metrics_size(), 0);
    EXPECT_EQ (MetricData::default_instance().format(), 1);
    EXPECT_EQ (UploadRequest::default_instance().category(), "MEDIA");
    EXPECT_FALSE (UploadRequest::default_instance().has_category());
}

// Reading an unset nested message gives a reference to a shared default, so callers can chain
// getters without checking presence first. Comparing addresses proves that it is the shared object
// and not an equal copy.
TEST (ServerRegistration, DefaultInstanceFieldsPointAtDefaultInstancesWithoutBeingPresent)
{
    QLServerProtocol::registerFile();

    const auto& audition = AuditionResponse::default_instance();
    EXPECT_EQ (&audition.http_redirect_response(), &HttpRedirectResponse::default_instance());
    EXPECT_FALSE (audition.has_http_redirect_response());

    const auto& request = AuditionRequest::default_instance();
    EXPECT_EQ (&request.audition_bytes_request(), &AuditionRequest_AuditionBytesRequest::default_instance());
    EXPECT_FALSE (request.has_audition_bytes_request());

    EXPECT_EQ (&MetadataRequest::default_instance().bulk_request(), &MetadataRequest_BulkRequest::default_instance());
    EXPECT_EQ (&ArtworkRequest::default_instance().resize(), &ArtworkRequest_ArtworkResize::default_instance());
    EXPECT_EQ (&ClientMessage::default_instance().change_metadata_request(), &ChangeMetadataRequest::default_instance());
    EXPECT_EQ (&ClientMessage::default_instance().metric_data(), &MetricData::default_instance());
    EXPECT_EQ (&ServerMessage::default_instance().search_db_response_2(), &SearchDBResponse::default_instance());
    EXPECT_EQ (&ServerMessage::default_instance().http_callback(), &HTTPCallback::default_instance());

    // A fresh message reads the same defaults, and taking the field gives it one of its own.
    AuditionResponse fresh;
    // Must come before the mutable call below, which makes the field present and gives it a
    // separate object.
    EXPECT_EQ (&fresh.http_redirect_response(), &HttpRedirectResponse::default_instance());
    EXPECT_NE (fresh.mutable_http_redirect_response(), &HttpRedirectResponse::default_instance());
    EXPECT_TRUE (fresh.has_http_redirect_response());
    // Taking the field in one message must not make it present in the default instance, which
    // audition refers to.
    EXPECT_FALSE (audition.has_http_redirect_response());
}
