#pragma once

/**
    The REAPER plug-in API as the extension uses it, in declarations of our own (REAPER's SDK
    header is not available here): the information record REAPER hands the entry point, opaque
    handles for its objects, and the type of each of the 35 functions the extension looks up by
    name, as the extension calls them. A host that fills the record with functions of these
    types (the stand-in host of the tests) runs the extension.
*/
namespace qlreaper
{
/** The API version the extension is built for; any other record is refused. */
constexpr int apiVersion = 526;

struct ReaProject;
struct MediaTrack;
struct MediaItem;
struct MediaItem_Take;

/** A media source. REAPER's sources are objects; the extension asks one thing of them, the
    file it plays, null for a source without a file. */
class PCM_source
{
public:
    virtual ~PCM_source() = default;
    virtual const char* GetFileName() = 0;
};

/** The record passed to ReaperPluginEntry: caller version, main window, registration of hooks
    ("timer" adds a function REAPER calls on its main thread, "-timer" removes it) and the
    look-up of an API function by name (null when REAPER has none of that name). */
struct PluginInfo
{
    int caller_version;
    void* hwnd_main;
    int (*Register) (const char* name, void* infostruct);
    void* (*GetFunc) (const char* name);
};

using TimerFunction = void (*)();

using AddMediaItemToTrack = MediaItem* (*) (MediaTrack* track);
using AddTakeToMediaItem = MediaItem_Take* (*) (MediaItem* item);
using CountSelectedMediaItems = int (*) (ReaProject* project);
using CountTracks = int (*) (ReaProject* project);
using EnumProjects = ReaProject* (*) (int index, char* fileName, int fileNameSize);
using GetCursorPosition = double (*)();
using GetMediaItemInfo_Value = double (*) (MediaItem* item, const char* parameter);
using GetMediaItemTake = MediaItem_Take* (*) (MediaItem* item, int index);
using GetMediaItemTake_Source = PCM_source* (*) (MediaItem_Take* take);
using GetMediaItemTakeInfo_Value = double (*) (MediaItem_Take* take, const char* parameter);
using GetMediaSourceLength = double (*) (PCM_source* source, bool* lengthIsQuarterNotes);
using GetMediaSourceSampleRate = int (*) (PCM_source* source);
using GetProjectPath = void (*) (char* buffer, int bufferSize);
using GetSelectedMediaItem = MediaItem* (*) (ReaProject* project, int index);
using GetSelectedTrack = MediaTrack* (*) (ReaProject* project, int index);
using GetSet_LoopTimeRange = void (*) (bool isSet, bool isLoop, double* start, double* end, bool allowAutoSeek);
using GetSet_LoopTimeRange2 = void (*) (ReaProject* project, bool isSet, bool isLoop, double* start, double* end, bool allowAutoSeek);
using GetSetMediaItemInfo = void* (*) (MediaItem* item, const char* parameter, void* setNewValue);
using GetSetMediaItemTakeInfo = void* (*) (MediaItem_Take* take, const char* parameter, void* setNewValue);
using GetSetMediaItemTakeInfo_String = bool (*) (MediaItem_Take* take, const char* parameter, char* value, bool setNewValue);
using GetTrack = MediaTrack* (*) (ReaProject* project, int index);
using GetTrackMediaItem = MediaItem* (*) (MediaTrack* track, int index);
using InsertMedia = int (*) (const char* file, int mode);
using Main_OnCommand = void (*) (int command, int flag);
using OpenMediaExplorer = void* (*) (const char* file, bool play);
using PCM_Source_CreateFromFile = PCM_source* (*) (const char* file);
using SetEditCurPos = void (*) (double time, bool moveView, bool seekPlay);
using SetMediaItemInfo_Value = bool (*) (MediaItem* item, const char* parameter, double value);
using SetMediaItemLength = bool (*) (MediaItem* item, double length, bool refresh);
using SetMediaItemPosition = bool (*) (MediaItem* item, double position, bool refresh);
using SetMediaItemTake_Source = bool (*) (MediaItem_Take* take, PCM_source* source);
using SetMediaItemTakeInfo_Value = bool (*) (MediaItem_Take* take, const char* parameter, double value);
using UpdateArrange = void (*)();
using UpdateItemInProject = void (*) (MediaItem* item);
using UpdateTimeline = void (*)();
}
