/*
 * Fixes the bytes exchanged with the plug-in bridge: the version handshake, the request to open a
 * plug-in and the reply with its descriptions. Requests are compared as hex text, and replies are
 * fed in as raw bytes, including cut-off ones. An absent payload may arrive as a null block, so
 * both the helper and the reply reader have to cope with having no data.
 */
#include "QLTestSupport.h"
#include "QLProtoTestBytes.h"

#include "protocol/codec/QLProtoCodec.h"
#include "protocol/editorhost/QLPlugInMessages.h"

using qltest::bytes;
using qltest::hex;

namespace
{
// Turns a null block into an empty string, so a comparison fails with readable text where a
// dereference would crash.
std::string textOf (const QLPlugInMessages::Block& block)
{
    return block == nullptr ? std::string() : qltest::stringOf (*block);
}
}

TEST (QLPlugInMessages, HandshakeAndScanRequestEncodeExactly)
{
    EXPECT_EQ (hex (textOf (QLPlugInMessages::versionReply())), "0A 03 31 2E 32");
    // The format argument is left out here and goes out as 10 01, field 2 with the value 1.
    EXPECT_EQ (hex (textOf (QLPlugInMessages::openPlugInRequest ("/p.vst"))), "0A 06 " + hex ("/p.vst") + " 10 01");
    EXPECT_EQ (hex (textOf (QLPlugInMessages::openPlugInRequest ("/p.vst3", 2))), "0A 07 " + hex ("/p.vst3") + " 10 02");
    // A format the schema does not declare is sent as VST, the format every bridge reads.
    EXPECT_EQ (hex (textOf (QLPlugInMessages::openPlugInRequest ("/p", 9))), "0A 02 " + hex ("/p") + " 10 01");
}

TEST (QLPlugInMessages, BridgeAcceptsOnlyVersionOnePointTwo)
{
    struct Case { const char* what; std::string reply; bool accepted; };
    // The version is compared as text: 1.20 would equal 1.2 as a number but is refused. The
    // truncated case announces three characters and brings one.
    const Case cases[] = {
        { "1.2", bytes ("0A 03 31 2E 32"), true },
        { "1.20", bytes ("0A 04 31 2E 32 30"), false },
        { "1.1", bytes ("0A 03 31 2E 31"), false },
        { "no version field", "", false },
        { "truncated", bytes ("0A 03 31"), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (QLPlugInMessages::isCompatibleVersionReply (c.reply.data(), c.reply.size()), c.accepted) << c.what;
}

TEST (QLPlugInMessages, ScanReplyGivesDescriptionsOnlyWhenPresent)
{
    EXPECT_EQ (QLProtoCodec::serialize (plugin::proto::PlugInResponse()), nullptr);
    // A response without descriptions has no bytes at all, so a null pointer with size 0 is a
    // normal reply meaning none.
    EXPECT_FALSE (QLPlugInMessages::descriptionsOfReply (nullptr, 0).has_value());

    const auto withDescriptions = bytes ("0A 05 05 00 00 00 00");
    const auto descriptions = QLPlugInMessages::descriptionsOfReply (withDescriptions.data(), withDescriptions.size());
    ASSERT_TRUE (descriptions.has_value());
    // The outer tag and length, 0A 05, are stripped; the five bytes inside come back unchanged.
    EXPECT_EQ (hex (qltest::stringOf (*descriptions)), "05 00 00 00 00");

    const auto broken = bytes ("0A 05 05 00");
    EXPECT_FALSE (QLPlugInMessages::descriptionsOfReply (broken.data(), broken.size()).has_value());
}

TEST (QLPlugInMessages, OpenPlugInWithoutPathFailsToParse)
{
    // Only the format is present. The path is a required field, so no message is handed out.
    const auto formatOnly = bytes ("10 01");
    EXPECT_FALSE (QLProtoCodec::parsed<plugin::proto::OpenPlugIn> (formatOnly.data(), formatOnly.size()).has_value());

    const auto undeclaredFormat = bytes ("0A 01 61 10 04");
    const auto request = QLProtoCodec::parsed<plugin::proto::OpenPlugIn> (undeclaredFormat.data(), undeclaredFormat.size());
    ASSERT_TRUE (request.has_value());
    // The undeclared value 4 is dropped, not refused, and the getter then falls back to VST.
    EXPECT_FALSE (request->has_format());
    EXPECT_EQ (request->format(), plugin::proto::OpenPlugIn::VST);
}
