// A stand-in REAPER: loads the extension library given as its argument, hands it a record of
// the API version it is told, whose look-up answers the 35 functions over an in-memory project
// (tracks, items, takes, sources, selection, edit cursor, time selection, project path), and
// prints every call the extension makes. See FakeHostLoop.h for the command loop.

#include "FakeHostLoop.h"

#include "platform/reaper/QLReaperApi.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include <map>
#include <memory>
#include <set>
#include <vector>

using namespace fakehost;

namespace qlreaper
{
// The id serves the printed names. Numbering starts at 1, while the extension's indices start at
// 0, so GetTrack 0 hands out track1.
struct MediaTrack { int id; };
// values holds the item's numeric attributes by their API names. The takes are borrowed pointers;
// the project owns the objects behind them.
struct MediaItem
{
    int id;
    std::map<std::string, double> values;
    std::vector<MediaItem_Take*> takes;
};
struct MediaItem_Take
{
    int id;
    std::map<std::string, double> values;
    // Borrowed as well, and null until a source is set: a take made by AddTakeToMediaItem starts
    // without one.
    PCM_source* source = nullptr;
};
}

namespace
{
using namespace qlreaper;

class FakeSource final : public PCM_source
{
public:
    std::string file;
    // When false, GetFileName returns null, which is how a source without a file of its own
    // appears to the extension.
    bool hasFile = true;
    double length = 0;
    int rate = 48000;
    const char* GetFileName() override  { return hasFile ? file.c_str() : nullptr; }
};

// Owns each object handed to the extension. The extension holds raw pointers, so the objects live
// in unique_ptrs: a growing vector moves the owners but not the objects. Nothing is removed during
// a run, so a pointer once given out stays valid until the program ends. The two selected lists
// only borrow.
struct Project
{
    std::vector<std::unique_ptr<MediaTrack>> tracks;
    std::vector<std::unique_ptr<MediaItem>> items;
    std::vector<std::unique_ptr<MediaItem_Take>> takes;
    std::vector<std::unique_ptr<FakeSource>> sources;
    std::map<std::string, std::pair<double, int>> files;   // path -> length, rate
    std::vector<MediaTrack*> selectedTracks;
    std::vector<MediaItem*> selectedItems;
    double cursor = 0, loopStart = 0, loopEnd = 0;
    std::string projectPath;
    bool refuseItems = false, refuseTakes = false, nullFirstTrack = false;
} project;

// Names the look-up denies. The set isn't cleared between loads, so a function named as missing in
// one load command is denied in the later ones too.
std::set<std::string> missing;
std::vector<void (*)()> timers;

std::string name (MediaTrack* t)      { return t ? "track" + std::to_string (t->id) : "null"; }
std::string name (MediaItem* i)       { return i ? "item" + std::to_string (i->id) : "null"; }
std::string name (MediaItem_Take* t)  { return t ? "take" + std::to_string (t->id) : "null"; }
// The cast relies on each source the extension can hold having been made here as a FakeSource. The
// same holds for the source functions further down.
std::string name (PCM_source* s)      { return s ? "source:" + static_cast<FakeSource*> (s)->file : "null"; }
// The quotes separate an empty string, printed as "", from a null pointer, printed as null.
std::string text (const char* s)      { return s ? std::string ("\"") + s + "\"" : "null"; }

void call (const std::string& line)  { say ("call " + line); }

MediaItem* AddMediaItemToTrack_ (MediaTrack* track)
{
    call ("AddMediaItemToTrack " + name (track));
    // The refusal comes after the call is printed, so the output shows the attempt even when no
    // item results.
    if (project.refuseItems)
        return nullptr;
    // The id is worked out before the new item is added, hence size plus one: the first item is
    // item1. Items made by selecteditem share this numbering.
    project.items.push_back (std::make_unique<MediaItem> (MediaItem { (int) project.items.size() + 1, {}, {} }));
    return project.items.back().get();
}
MediaItem_Take* AddTakeToMediaItem_ (MediaItem* item)
{
    call ("AddTakeToMediaItem " + name (item));
    if (project.refuseTakes)
        return nullptr;
    project.takes.push_back (std::make_unique<MediaItem_Take> (MediaItem_Take { (int) project.takes.size() + 1, {}, nullptr }));
    // The project keeps ownership and the item gets a plain pointer, so GetMediaItemTake can find
    // the new take by index.
    item->takes.push_back (project.takes.back().get());
    return project.takes.back().get();
}
int CountSelectedMediaItems_ (ReaProject*)  { call ("CountSelectedMediaItems"); return (int) project.selectedItems.size(); }
int CountTracks_ (ReaProject*)              { call ("CountTracks"); return (int) project.tracks.size(); }
ReaProject* EnumProjects_ (int, char*, int) { call ("EnumProjects"); return nullptr; }
double GetCursorPosition_()                 { call ("GetCursorPosition"); return project.cursor; }
double GetMediaItemInfo_Value_ (MediaItem* item, const char* p)
{
    call ("GetMediaItemInfo_Value " + name (item) + " " + p);
    // An attribute that was not set before reads as 0, since operator[] adds a zero entry for it.
    return item->values[p];
}
MediaItem_Take* GetMediaItemTake_ (MediaItem* item, int index)
{
    call ("GetMediaItemTake " + name (item) + " " + std::to_string (index));
    // An index at or past the end gives null, so index 0 of an item without takes is null and not
    // an error.
    return index < (int) item->takes.size() ? item->takes[(size_t) index] : nullptr;
}
PCM_source* GetMediaItemTake_Source_ (MediaItem_Take* take)  { call ("GetMediaItemTake_Source " + name (take)); return take->source; }
double GetMediaItemTakeInfo_Value_ (MediaItem_Take* take, const char* p)
{
    call ("GetMediaItemTakeInfo_Value " + name (take) + " " + p);
    return take->values[p];
}
double GetMediaSourceLength_ (PCM_source* s, bool*)  { call ("GetMediaSourceLength " + name (s)); return static_cast<FakeSource*> (s)->length; }
int GetMediaSourceSampleRate_ (PCM_source* s)        { call ("GetMediaSourceSampleRate " + name (s)); return static_cast<FakeSource*> (s)->rate; }
void GetProjectPath_ (char* buffer, int size)
{
    call ("GetProjectPath " + std::to_string (size));
    // Like a host that fills the whole buffer, without a terminating zero when the path is long.
    const auto n = std::min ((std::size_t) size, project.projectPath.size());
    // With a size of 10, a path of 4 characters gets its zero at index 4, while one of 10 or more
    // fills the buffer and leaves no room for it. The caller has to bring its own terminator or
    // limit its reading to the size.
    std::memcpy (buffer, project.projectPath.data(), n);
    if (n < (std::size_t) size)
        buffer[n] = 0;
}
MediaItem* GetSelectedMediaItem_ (ReaProject*, int index)
{
    call ("GetSelectedMediaItem " + std::to_string (index));
    return index < (int) project.selectedItems.size() ? project.selectedItems[(size_t) index] : nullptr;
}
MediaTrack* GetSelectedTrack_ (ReaProject*, int index)
{
    call ("GetSelectedTrack " + std::to_string (index));
    return index < (int) project.selectedTracks.size() ? project.selectedTracks[(size_t) index] : nullptr;
}
// Prints the call and leaves start and end unwritten, unlike the next function.
void GetSet_LoopTimeRange_ (bool, bool, double*, double*, bool)  { call ("GetSet_LoopTimeRange"); }
// Hands back the range given by the loop command whatever isSet says; the flags go to the output
// and don't change the project. Both pointers must be valid.
void GetSet_LoopTimeRange2_ (ReaProject* p, bool isSet, bool isLoop, double* start, double* end, bool seek)
{
    call ("GetSet_LoopTimeRange2 " + std::string (p ? "project" : "null") + " " + std::to_string (isSet) + " "
          + std::to_string (isLoop) + " " + std::to_string (seek));
    *start = project.loopStart;
    *end = project.loopEnd;
}
void* GetSetMediaItemInfo_ (MediaItem* item, const char* p, void*)  { call ("GetSetMediaItemInfo " + name (item) + " " + p); return nullptr; }
void* GetSetMediaItemTakeInfo_ (MediaItem_Take* take, const char* p, void* value)
{
    // The value is printed as a C string, so it has to be null or point to text with a terminating
    // zero.
    call ("GetSetMediaItemTakeInfo " + name (take) + " " + p + " " + text ((const char*) value));
    return nullptr;
}
bool GetSetMediaItemTakeInfo_String_ (MediaItem_Take* take, const char* p, char* value, bool set)
{
    call ("GetSetMediaItemTakeInfo_String " + name (take) + " " + p + " " + text (value) + " " + std::to_string (set));
    return true;
}
MediaTrack* GetTrack_ (ReaProject*, int index)
{
    call ("GetTrack " + std::to_string (index));
    // With nullFirstTrack set, null comes back for whatever index is asked, while CountTracks
    // still reports the real number. The extension then meets a project that claims tracks but
    // yields none.
    if (project.nullFirstTrack || index >= (int) project.tracks.size())
        return nullptr;
    return project.tracks[(size_t) index].get();
}
MediaItem* GetTrackMediaItem_ (MediaTrack*, int)  { call ("GetTrackMediaItem"); return nullptr; }
int InsertMedia_ (const char*, int)                { call ("InsertMedia"); return 0; }
void Main_OnCommand_ (int command, int flag)       { call ("Main_OnCommand " + std::to_string (command) + " " + std::to_string (flag)); }
void* OpenMediaExplorer_ (const char* file, bool play)
{
    call ("OpenMediaExplorer " + text (file) + " " + std::to_string (play));
    return nullptr;
}
PCM_source* PCM_Source_CreateFromFile_ (const char* file)
{
    call ("PCM_Source_CreateFromFile " + text (file));
    // The path must match a file command letter for letter; one that was not announced gives null,
    // like a file that can't be opened. Opening the same path twice gives two separate sources.
    const auto found = project.files.find (file);
    if (found == project.files.end())
        return nullptr;
    auto source = std::make_unique<FakeSource>();
    source->file = file;
    source->length = found->second.first;
    source->rate = found->second.second;
    project.sources.push_back (std::move (source));
    return project.sources.back().get();
}
void SetEditCurPos_ (double time, bool moveView, bool seekPlay)
{
    call ("SetEditCurPos " + number (time) + " " + std::to_string (moveView) + " " + std::to_string (seekPlay));
    project.cursor = time;
}
bool SetMediaItemInfo_Value_ (MediaItem* item, const char* p, double value)
{
    call ("SetMediaItemInfo_Value " + name (item) + " " + p + " " + number (value));
    // SetMediaItemLength and SetMediaItemPosition store into this same map under D_LENGTH and
    // D_POSITION, so GetMediaItemInfo_Value reads back the latest value whichever way it was set.
    item->values[p] = value;
    return true;
}
bool SetMediaItemLength_ (MediaItem* item, double length, bool refresh)
{
    call ("SetMediaItemLength " + name (item) + " " + number (length) + " " + std::to_string (refresh));
    item->values["D_LENGTH"] = length;
    return true;
}
bool SetMediaItemPosition_ (MediaItem* item, double position, bool refresh)
{
    call ("SetMediaItemPosition " + name (item) + " " + number (position) + " " + std::to_string (refresh));
    item->values["D_POSITION"] = position;
    return true;
}
bool SetMediaItemTake_Source_ (MediaItem_Take* take, PCM_source* source)
{
    call ("SetMediaItemTake_Source " + name (take) + " " + name (source));
    // A source that is replaced here is not freed; the project keeps it to the end.
    take->source = source;
    return true;
}
bool SetMediaItemTakeInfo_Value_ (MediaItem_Take* take, const char* p, double value)
{
    call ("SetMediaItemTakeInfo_Value " + name (take) + " " + p + " " + number (value));
    take->values[p] = value;
    return true;
}
void UpdateArrange_()                    { call ("UpdateArrange"); }
void UpdateItemInProject_ (MediaItem* i) { call ("UpdateItemInProject " + name (i)); }
void UpdateTimeline_()                   { call ("UpdateTimeline"); }

const std::map<std::string, void*> functions {
#define F(n) { #n, reinterpret_cast<void*> (&n##_) }
    F (AddMediaItemToTrack), F (AddTakeToMediaItem), F (CountSelectedMediaItems), F (CountTracks), F (EnumProjects),
    F (GetCursorPosition), F (GetMediaItemInfo_Value), F (GetMediaItemTake), F (GetMediaItemTake_Source),
    F (GetMediaItemTakeInfo_Value), F (GetMediaSourceLength), F (GetMediaSourceSampleRate), F (GetProjectPath),
    F (GetSelectedMediaItem), F (GetSelectedTrack), F (GetSet_LoopTimeRange), F (GetSet_LoopTimeRange2),
    F (GetSetMediaItemInfo), F (GetSetMediaItemTakeInfo), F (GetSetMediaItemTakeInfo_String), F (GetTrack),
    F (GetTrackMediaItem), F (InsertMedia), F (Main_OnCommand), F (OpenMediaExplorer), F (PCM_Source_CreateFromFile),
    F (SetEditCurPos), F (SetMediaItemInfo_Value), F (SetMediaItemLength), F (SetMediaItemPosition),
    F (SetMediaItemTake_Source), F (SetMediaItemTakeInfo_Value), F (UpdateArrange), F (UpdateItemInProject),
    F (UpdateTimeline)
#undef F
};

int lookUps = 0;
// Counts each question, including those answered with null, so the printed number shows how many
// functions the extension asked for. The missing set is consulted before the table and so wins
// over it.
void* lookUp (const char* functionName)
{
    ++lookUps;
    if (missing.count (functionName) != 0)
        return nullptr;
    const auto found = functions.find (functionName);
    return found == functions.end() ? nullptr : found->second;
}

// Timers are kept and run by the idle step of the command loop; other hooks are only printed.
// Removing a timer drops each entry with that function, and the loop takes its next position from
// erase, because erasing makes the old iterator invalid. The answer is 1 for any hook, known or
// not.
int registerHook (const char* hookName, void* function)
{
    const std::string hook (hookName);
    say ("register " + hook);
    if (hook == "timer")
        timers.push_back (reinterpret_cast<void (*)()> (function));
    else if (hook == "-timer")
        for (auto it = timers.begin(); it != timers.end();)
            it = *it == reinterpret_cast<void (*)()> (function) ? timers.erase (it) : it + 1;
    return 1;
}
}

int main (int argc, char** argv)
{
    if (argc < 2)
        return 2;
    void* library = dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        say (std::string ("dlopen failed ") + dlerror());
        return 3;
    }
    using Entry = int (*) (void*, PluginInfo*);
    auto entry = reinterpret_cast<Entry> (dlsym (library, "ReaperPluginEntry"));
    auto dispatch = reinterpret_cast<void (*) (int)> (dlsym (library, "ql_companion_dispatch"));
    say (std::string ("exports ") + (entry ? "entry" : "-") + " " + (dispatch ? "dispatch" : "-")
         + " " + (dlsym (library, "_ZN4juce6String9fromUTF8EPKci") ? "juce-visible" : "juce-hidden"));
    // The entry point is required. The dispatch export isn't: without it the idle step simply has
    // nothing to pump while no timer is registered.
    if (entry == nullptr)
        return 4;

    // The pattern for load, which works on a copy. Leaving out the look-up or the register
    // function in one load therefore doesn't carry over to the next.
    PluginInfo record { apiVersion, nullptr, &registerHook, &lookUp };

    runCommandLoop ([&] (const std::string& line)
    {
        std::istringstream words (line);
        std::string command;
        words >> command;
        if (command == "load")
        {
            // load <version> [nolookup] [noregister] [missing <name>]...
            PluginInfo given = record;
            // The version has to come before the options. A word that isn't a number in this place
            // puts the stream in a failed state, and the options after it are then not read.
            words >> given.caller_version;
            std::string option;
            while (words >> option)
            {
                if (option == "nolookup") given.GetFunc = nullptr;
                else if (option == "noregister") given.Register = nullptr;
                else if (option == "missing") { std::string n; words >> n; missing.insert (n); }
            }
            lookUps = 0;
            // The record lives until the end of this command, so the extension must copy what it
            // needs from it and not keep the pointer.
            const int result = entry (nullptr, &given);
            say ("entry " + std::to_string (result) + " lookups " + std::to_string (lookUps));
        }
        else if (command == "unload")
        {
            // A null record tells the extension to unload. The count of timers afterwards shows
            // whether it took back the ones it registered; a clean unload prints 0.
            const int result = entry (nullptr, nullptr);
            say ("entry " + std::to_string (result) + " timers " + std::to_string (timers.size()));
        }
        else if (command == "file")
        {
            double length = 0; int rate = 0;
            words >> length >> rate;
            // The path is the rest of the line after three words, so it may contain spaces.
            // Announcing a path again replaces its length and rate.
            project.files[restAfter (line, 3)] = { length, rate };
        }
        else if (command == "track")
            project.tracks.push_back (std::make_unique<MediaTrack> (MediaTrack { (int) project.tracks.size() + 1 }));
        else if (command == "selecttrack")
        {
            int index = 0; words >> index;
            // The index starts at 0 and must name a track already added. After a single track
            // command, "selecttrack 0" selects track1.
            project.selectedTracks.push_back (project.tracks[(size_t) index].get());
        }
        else if (command == "cursor")   words >> project.cursor;
        else if (command == "loop")     words >> project.loopStart >> project.loopEnd;
        else if (command == "refuse")
        {
            // "items" and "takes" pick their own switch, and any other word picks nullFirstTrack.
            // No command turns a switch off again.
            std::string what; words >> what;
            (what == "items" ? project.refuseItems : what == "takes" ? project.refuseTakes : project.nullFirstTrack) = true;
        }
        else if (command == "projectpath")     project.projectPath = restAfter (line, 1);
        else if (command == "projectpathlen")  { int n = 0; words >> n; project.projectPath = std::string ((size_t) n, 'p'); }
        else if (command == "selecteditem")
        {
            // selecteditem <start> <len> <rate> <source length> <path, or - for a source without a file>
            double start = 0, length = 0, sourceLength = 0; int rate = 0;
            // "selecteditem 1.5 2 44100 10 /a b.wav" makes an item of length 2 whose take starts
            // 1.5 into a 10-second source at 44100. The path comes last so that it may contain
            // spaces.
            words >> start >> length >> rate >> sourceLength;
            auto source = std::make_unique<FakeSource>();
            source->file = restAfter (line, 5);
            // A dash gives a source whose GetFileName is null, though calls on it still print as
            // source:- in the output.
            source->hasFile = source->file != "-";
            source->length = sourceLength;
            source->rate = rate;
            project.items.push_back (std::make_unique<MediaItem> (MediaItem { (int) project.items.size() + 1, {}, {} }));
            // The take gets the raw pointer while source still owns the object. The move into
            // project.sources below changes the owner and not the address, so the pointer stays
            // good.
            project.takes.push_back (std::make_unique<MediaItem_Take> (MediaItem_Take { (int) project.takes.size() + 1, {}, source.get() }));
            project.items.back()->values["D_LENGTH"] = length;
            project.takes.back()->values["D_STARTOFFS"] = start;
            project.items.back()->takes.push_back (project.takes.back().get());
            project.selectedItems.push_back (project.items.back().get());
            project.sources.push_back (std::move (source));
        }
        else if (command == "mark")
            say (line);
    },
    [&]
    {
        // Registered timers stand in for the host's own timer, and the dispatch export is used
        // only while there are none. The list is copied first because a timer may unregister
        // itself as it runs, which would upset a loop over the live list.
        if (! timers.empty())
            for (auto* timer : std::vector<void (*)()> (timers))
                timer();
        else if (dispatch != nullptr)
            dispatch (2);
    });

    say ("exiting");
    return 0;
}
