/*
 * Serves requests from the main program inside REAPER. Bytes from the pipe reach messageReceived,
 * which parses them, chooses a branch by request type, calls REAPER through the function table and
 * answers through send. loadReaperApi must fill that table before requests arrive, because apart
 * from the project path look-up the handlers call its entries without checking for null. The
 * single bridge sets up the logger before the pipe and takes them down in the opposite order.
 */
#include "reaper/ReaperBridge.h"

#include "platform/files/QLTrimmedFileLogger.h"
#include "platform/text/QLUTF8Text.h"
#include "protocol/codec/QLProtoCodec.h"
#include "reaper.pb.h"
#include "reaper.ql.h"

#include <mutex>

namespace
{
std::mutex singletonLock;
ReaperBridge* instance = nullptr;
bool creating = false;

constexpr int projectPathBytes = 4096;
constexpr int placeItemCommand = 40047;
const char* const versionText = "reaper ext 1.1";
}

// Built on the first call with all pointers null; every caller shares this one table.
QLReaperFunctions& ReaperBridge::api()
{
    static QLReaperFunctions functions;
    return functions;
}

int ReaperBridge::loadReaperApi (void* (*lookUp) (const char*))
{
    int missing = 0;
    auto& functions = api();
// Each entry of the included list expands to one look-up, with the same word serving as field,
// type and looked-up string. An entry GetCursorPosition fills functions.GetCursorPosition from
// lookUp ("GetCursorPosition"). A function added to the list is therefore declared and resolved
// without further code here.
#define QL_REAPER_FUNCTION(name)                                                    \
    functions.name = reinterpret_cast<qlreaper::name> (lookUp (#name));             \
    if (functions.name == nullptr)                                                  \
        ++missing;
#include "reaper/QLReaperFunctionList.h"
#undef QL_REAPER_FUNCTION
    return missing;
}

ReaperBridge* ReaperBridge::getInstance()
{
    // The lock is held through construction, so a second thread asking meanwhile waits and then
    // gets the finished bridge.
    const std::lock_guard<std::mutex> held (singletonLock);
    if (instance == nullptr && ! creating)
    {
        creating = true;
        instance = new ReaperBridge();
        creating = false;
    }
    return creating ? nullptr : instance;
}

void ReaperBridge::deleteInstance()
{
    // Declared outside the inner block so that the destructor runs after the lock is released;
    // closing the pipe and shutting JUCE down would otherwise hold up every caller of getInstance.
    // A second call finds null and deletes nothing.
    std::unique_ptr<ReaperBridge> dying;
    {
        const std::lock_guard<std::mutex> held (singletonLock);
        dying.reset (instance);
        instance = nullptr;
    }
}

ReaperBridge::ReaperBridge()
    : pipe ([] {},
            [] { juce::Logger::writeToLog ("Connection Lost"); },
            [this] (const juce::MemoryBlock& block) { messageReceived (block); })
{
    // The thread REAPER loaded us on becomes JUCE's message thread.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        juce::initialiseJuce_GUI();

    const auto file = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                          .getChildFile ("Quillon").getChildFile ("Reaper.txt");
    // Installed before the pipe is created, so that the pipe's own messages already go to this
    // file.
    logger = qlMakeTrimmedFileLogger (file, "");
    juce::Logger::setCurrentLogger (logger.get());

    if (pipe.createPipe ("ql_reaper"))
        juce::Logger::writeToLog ("pipe created");
}

ReaperBridge::~ReaperBridge()
{
    if (pipe.isConnected())
        pipe.disconnect();
    // The pipe stops first, while the logger is still current, so what is logged during the
    // closing is still written.
    pipe.close();
    juce::Logger::writeToLog ("~ReaperBridge");
    // JUCE keeps only a plain pointer to the current logger, so it must be cleared before the
    // logger is destroyed below.
    juce::Logger::setCurrentLogger (nullptr);
    {
        // The unload path has already cleared it; a bridge deleted some other way clears it here.
        if (instance == this)
            instance = nullptr;
    }
    juce::shutdownJuce_GUI();
    logger.reset();
}

// Only builds the bytes; send does the sending. A message with no field set serialises to nothing
// and yields null, as does a failed serialisation, and send then writes nothing to the pipe.
std::shared_ptr<juce::MemoryBlock> ReaperBridge::sendReply (const QLReaper::ServerMessage& message)
{
    if (message.ByteSizeLong() == 0)
        return {};
    auto block = QLProtoCodec::serialize (message);
    if (block == nullptr)
    {
        juce::Logger::writeToLog ("unable to serialize message");
        return {};
    }
    return std::make_shared<juce::MemoryBlock> (*block);
}

void ReaperBridge::send (const QLReaper::ServerMessage& message)
{
    if (auto block = sendReply (message))
        pipe.sendMessage (*block);
}

void ReaperBridge::messageReceived (const juce::MemoryBlock& block)
{
    QLReaper::ClientMessage request;
    if (! QLProtoCodec::parse (request, block.getData(), block.getSize()))
    {
        juce::Logger::writeToLog ("Unable to parse message");
        return;
    }

    QLReaper::ServerMessage answer;
    // There is no default branch: a request of a type not listed here gets no answer, and neither
    // does INFO, which is only logged.
    switch (request.type())
    {
        case QLReaper::ClientMessage::SPOT:
        {
            const auto problem = spotFile (request.spot_command());
            // DONE is the answer to success and failure alike; the client tells them apart by the
            // presence of the error message.
            answer.set_type (QLReaper::ServerMessage::DONE);
            if (problem.isNotEmpty())
                answer.mutable_error_message()->set_error_text (problem.toStdString());
            send (answer);
            if (problem.isNotEmpty())
                juce::Logger::writeToLog (problem);
            return;
        }

        case QLReaper::ClientMessage::INFO:
            juce::Logger::writeToLog ("Info request");
            return;

        case QLReaper::ClientMessage::VERSION:
            answer.set_type (QLReaper::ServerMessage::VERSION);
            answer.mutable_version()->set_version (versionText);
            send (answer);
            return;

        case QLReaper::ClientMessage::SESSION_PATH:
        {
            // Zeroed, so that a missing REAPER function gives an empty path rather than stray
            // bytes. The bounded length below holds even if the buffer is filled to its last byte.
            char path[projectPathBytes] {};
            if (api().GetProjectPath != nullptr)
                api().GetProjectPath (path, projectPathBytes);
            answer.set_type (QLReaper::ServerMessage::RESPONSE);
            answer.mutable_response()->set_text (std::string (path, strnlen (path, projectPathBytes)));
            send (answer);
            return;
        }

        case QLReaper::ClientMessage::OPEN_PROJECT:
            openMediaExplorerItem (request.open_project_request());
            answer.set_type (QLReaper::ServerMessage::DONE);
            send (answer);
            return;

        case QLReaper::ClientMessage::SELECTED_FILE:
            answer.set_type (QLReaper::ServerMessage::RESPONSE);
            answer.mutable_response()->set_text (juce::JSON::toString (getSelectedItem(), false).toStdString());
            send (answer);
            return;
    }
}

// Returns an empty string on success and otherwise the text for the client. The source is opened
// and the track found before anything is added, so a bad path or a project without tracks leaves
// the project as it was.
juce::String ReaperBridge::spotFile (const QLReaper::SpotCommand& command)
{
    auto& reaper = api();
    const std::string& path = command.file_path();
    juce::Logger::writeToLog ("Spotting:" + QLUTF8Text::toString (path.c_str(), (int) path.size()));

    qlreaper::PCM_source* source = reaper.PCM_Source_CreateFromFile (path.c_str());
    if (source == nullptr)
        return "Unable to find source file:" + QLUTF8Text::toString (path.c_str(), (int) path.size());

    // Read once, since the item's position, the trimming and the new cursor position must all
    // start from the same value.
    const double cursor = reaper.GetCursorPosition();

    // The first selected track wins; with none selected the project's first track is used. No
    // track is created.
    qlreaper::MediaTrack* track = reaper.GetSelectedTrack (nullptr, 0);
    if (track == nullptr)
    {
        if (reaper.CountTracks (nullptr) == 0)
            return "No track";
        track = reaper.GetTrack (nullptr, 0);
        if (track == nullptr)
            return "No Tracks in session";
    }

    if (command.has_pool_only() && command.pool_only())
        juce::Logger::writeToLog ("Importing to Pool only");

    qlreaper::MediaItem* item = reaper.AddMediaItemToTrack (track);
    if (item == nullptr)
        return "No media item";
    qlreaper::MediaItem_Take* take = reaper.AddTakeToMediaItem (item);
    if (take == nullptr)
        return "No take";

    // The whole source unless the request gives an end.
    double length = reaper.GetMediaSourceLength (source, nullptr);

    // Start and end are both positions in the source, so the length is their difference: start 2.0
    // and end 5.5 give offset 2.0 and length 3.5. With no start, the same end gives 5.5.
    double offset = 0.0;
    if (command.has_start_seconds())
    {
        offset = command.start_seconds();
        reaper.SetMediaItemTakeInfo_Value (take, "D_STARTOFFS", offset);
    }
    if (command.has_end_seconds())
        length = (double) (command.end_seconds() - (float) offset);

    if (command.has_play_rate())
    {
        reaper.SetMediaItemTakeInfo_Value (take, "D_PLAYRATE", command.play_rate());
        // Pitch is set only along with a play rate, and a request that does not mention it gets
        // pitch preservation switched off.
        reaper.SetMediaItemTakeInfo_Value (take, "B_PPITCH", command.has_preserve_pitch() && command.preserve_pitch() ? 1.0 : 0.0);
    }
    if (command.has_volume())
        reaper.SetMediaItemTakeInfo_Value (take, "D_VOL", command.volume());

    // Without a time selection both stay equal, and the trimming below cannot apply. With a
    // selection from 10 to 14, the cursor at 12 and a length of 5, the item would end at 17, so
    // its length becomes 14 - 12 = 2.
    double selectionStart = 0.0, selectionEnd = 0.0;
    // The first false asks to read rather than set, the second for the time selection rather than
    // the loop points.
    reaper.GetSet_LoopTimeRange2 (nullptr, false, false, &selectionStart, &selectionEnd, false);
    juce::Logger::writeToLog (juce::String::formatted ("Loop Selection In:%f Out:%f", selectionStart, selectionEnd));

    // Looping is off, so an item longer than the audio left after the offset does not start the
    // source again.
    reaper.SetMediaItemInfo_Value (item, "B_LOOPSRC", 0.0);

    // A copy, because REAPER's calls take a writable character pointer and the request is const.
    std::string name = command.region_name();
    reaper.GetSetMediaItemTakeInfo (take, "P_NAME", name.data());
    reaper.GetSetMediaItemTakeInfo_String (take, "P_NAME", name.data(), true);

    // Inside a time selection the item stops at its end.
    if (selectionStart <= cursor && cursor < selectionEnd && cursor + length > selectionEnd)
        length = selectionEnd - cursor;

    reaper.SetMediaItemLength (item, length, true);
    reaper.SetMediaItemPosition (item, cursor, true);
    reaper.SetMediaItemTake_Source (take, source);
    reaper.UpdateItemInProject (item);
    reaper.Main_OnCommand (placeItemCommand, 0);

    juce::Logger::writeToLog ("Current Position:" + juce::String (cursor) + " Length:" + juce::String (length)
                              + " New Position:" + juce::String (cursor + length));

    // The cursor moves to the item's end, so consecutive spots line up.
    reaper.UpdateTimeline();
    // The view follows the cursor, but playback does not jump to it.
    reaper.SetEditCurPos (cursor + length, true, false);
    return {};
}

// Describes only the first selected item, and of it the first take, which need not be the active
// one. Without a selection or a take the result is an empty value.
juce::var ReaperBridge::getSelectedItem()
{
    auto& reaper = api();
    if (reaper.CountSelectedMediaItems (nullptr) < 1)
        return {};

    qlreaper::MediaItem* item = reaper.GetSelectedMediaItem (nullptr, 0);
    qlreaper::MediaItem_Take* take = item != nullptr ? reaper.GetMediaItemTake (item, 0) : nullptr;
    if (item == nullptr || take == nullptr)
        return {};

    auto* description = new juce::DynamicObject();
    // The var shares ownership of the object by reference count, so it is freed on every return
    // path.
    juce::var result (description);
    const double start = reaper.GetMediaItemTakeInfo_Value (take, "D_STARTOFFS");
    const double length = reaper.GetMediaItemInfo_Value (item, "D_LENGTH");

    qlreaper::PCM_source* source = reaper.GetMediaItemTake_Source (take);
    const char* fileName = source != nullptr ? source->GetFileName() : nullptr;
    // A source without a file name leaves an object with no properties, which differs from the
    // empty value for no selection. Otherwise "start" and "len" describe the used part, and
    // "pcmsr" and "pcmlen" the whole source.
    if (fileName != nullptr)
    {
        description->setProperty ("src", QLUTF8Text::toString (fileName));
        description->setProperty ("start", start);
        description->setProperty ("len", length);
        description->setProperty ("pcmsr", reaper.GetMediaSourceSampleRate (source));
        description->setProperty ("pcmlen", reaper.GetMediaSourceLength (source, nullptr));
    }
    return result;
}

void ReaperBridge::openMediaExplorerItem (const QLReaper::OpenProjectRequest& request)
{
    const std::string& path = request.file_path();
    juce::Logger::writeToLog ("Open Media Explorer Item:" + QLUTF8Text::toString (path.c_str(), (int) path.size()));
    // The second argument asks the explorer to play the file as well as show it.
    api().OpenMediaExplorer (path.c_str(), true);
}
