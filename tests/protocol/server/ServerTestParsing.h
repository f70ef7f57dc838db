#pragma once

#include "QLProtoTestBytes.h"

#include "protocol/codec/QLProtoCodec.h"
#include "server/cloudfolder.ql.h"
#include "server/metrics.ql.h"
#include "server/playlists.ql.h"
#include "server/server.ql.h"
#include "server/spotting.ql.h"
#include "server/updateserverfuncs.ql.h"

#include <google/protobuf/io/coded_stream.h>

#include <cstdint>
#include <string>

namespace qltest
{
/** The program's complete parse of hex-written bytes: every byte read, every required field there. */
template <class Message>
bool parseFromHex (Message& message, const std::string& hexBytes)
{
    const auto data = bytes (hexBytes);
    return QLProtoCodec::parse (message, data.data(), data.size());
}

/** A parse that skips the required-field check, as a tolerant reader makes it; like every parse of
    the program it keeps nothing it did not understand. */
template <class Message>
bool mergePartialFromHex (Message& message, const std::string& hexBytes)
{
    const auto data = bytes (hexBytes);
    google::protobuf::io::CodedInputStream input (reinterpret_cast<const uint8_t*> (data.data()), (int) data.size());
    const bool ok = message.MergePartialFromCodedStream (&input);
    discardUnknownFields (message);
    return ok;
}
} // namespace qltest
