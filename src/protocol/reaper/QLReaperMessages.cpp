/*
 * Fills the envelopes exchanged with the DAW extensions: spotCommand turns a region's samples into
 * seconds, spotRequest wraps the result, and the version methods ask for, answer and check an
 * exact text.
 */
#include "protocol/reaper/QLReaperMessages.h"

namespace
{
// Needs non-zero frames and rate, which the caller checks. Sample 48000 of 96000 at 48000 Hz gives
// 0.5 x 2.0 = 1.0 second.
float secondsAt (juce::int64 sample, juce::int64 frames, double rate)
{
    // Kept in this form and in float: the extensions place items at exactly these values.
    return ((float) sample / (float) frames) * ((float) frames / (float) rate);
}
}

QLReaper::SpotCommand QLReaperMessages::spotCommand (const Region& region, std::optional<int> spotTime)
{
    QLReaper::SpotCommand command;
    command.set_file_path (region.filePath.toStdString());
    command.set_region_name (region.name.toStdString());

    if (region.totalFrames > 0 && region.sampleRate > 0.0)
    {
        // Both ends are clamped to the file: with 96000 frames, a stop of 120000 becomes 96000.
        const auto start = juce::jlimit<juce::int64> (0, region.totalFrames, region.startSample);
        const auto stop = juce::jlimit<juce::int64> (0, region.totalFrames, region.stopSample);
        command.set_start_seconds (secondsAt (start, region.totalFrames, region.sampleRate));
        command.set_end_seconds (secondsAt (stop, region.totalFrames, region.sampleRate));
    }
    else
    {
        command.set_start_seconds (0.0f);
        command.set_end_seconds (0.0f);
    }

    if (spotTime.has_value())
        command.set_spot_time (*spotTime);
    return command;
}

QLReaper::ClientMessage QLReaperMessages::spotRequest (const QLReaper::SpotCommand& command)
{
    QLReaper::ClientMessage request;
    request.set_type (QLReaper::ClientMessage::SPOT);
    *request.mutable_spot_command() = command;
    return request;
}

QLReaper::ClientMessage QLReaperMessages::versionRequest()
{
    QLReaper::ClientMessage request;
    request.set_type (QLReaper::ClientMessage::VERSION);
    // The call alone creates the empty sub-message and marks it present.
    request.mutable_version_request();
    return request;
}

QLReaper::ServerMessage QLReaperMessages::versionReply (const juce::String& version)
{
    QLReaper::ServerMessage reply;
    reply.set_type (QLReaper::ServerMessage::VERSION);
    reply.mutable_version()->set_version (version.toStdString());
    return reply;
}

bool QLReaperMessages::isExpectedVersion (const QLReaper::ServerMessage& reply, const char* expectedVersion)
{
    // Type and presence are tested first, because an absent version would read as a default
    // instance. The text must match in full, so a longer one with the same beginning fails.
    return reply.type() == QLReaper::ServerMessage::VERSION && reply.has_version()
           && reply.version().version() == expectedVersion;
}
