// A stand-in ReWire host: loads the device library given as its argument, calls its RWDEF
// exports with records of our layouts (src/platform/rewire) and prints what comes back. The
// opening thread (this program's main thread) pumps the device's message thread between
// commands; drive-audio runs on an audio thread of its own, as in a real host.

#include "FakeHostLoop.h"

#include "platform/rewire/QLReWireRecords.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using namespace fakehost;
using namespace qlrewire;

namespace
{
// Looks an export up by name and gives it the signature the caller asks for. dlsym knows no types,
// so a wrong signature here compiles and fails only when called. A name the library lacks comes
// back as a null function pointer, which main tests before it reports the exports.
template <class Function>
Function find (void* library, const char* name)
{
    return reinterpret_cast<Function> (dlsym (library, name));
}

// Gives lower-case digits without prefix or leading zeros, so a word with bits 0 to 9 set prints
// as 3ff and an empty one as 0. Eight digits and the terminator fit the 16 bytes.
std::string hex (std::uint32_t word)
{
    char text[16];
    std::snprintf (text, sizeof (text), "%x", word);
    return text;
}

// A name that fills its slot may have no terminating zero, so the length is searched for within
// nameSlotBytes at most. A shorter name ends at its zero, and a full slot gives exactly
// nameSlotBytes characters.
std::string slot (const char* name)
{
    return std::string (name, strnlen (name, nameSlotBytes));
}

/** Runs jobs on the host's audio thread, one at a time. */
class AudioThread
{
public:
    AudioThread() : thread ([this] { loop(); }) {}
    // The flag is set under the lock, so the loop can't miss it between testing its condition and
    // going to sleep. A job already running is finished before the join returns; one that is set
    // but not yet taken is dropped, because the loop tests stopping first.
    ~AudioThread()
    {
        { std::lock_guard<std::mutex> held (lock); stopping = true; }
        changed.notify_all();
        thread.join();
    }

    // There is one job slot and no queue, so a second start before the first job was taken would
    // replace it. Callers wait for isDone between jobs. Clearing done together with setting the
    // job keeps isDone from answering for the job before.
    void start (std::function<void()> work)
    {
        std::lock_guard<std::mutex> held (lock);
        job = std::move (work);
        done = false;
        changed.notify_all();
    }

    bool isDone()
    {
        std::lock_guard<std::mutex> held (lock);
        return done;
    }

private:
    void loop()
    {
        std::unique_lock<std::mutex> held (lock);
        for (;;)
        {
            // The condition is tested before sleeping as well, so a job set before this thread
            // first gets here is still found.
            changed.wait (held, [this] { return stopping || job != nullptr; });
            if (stopping)
                return;
            // A moved-from std::function is not guaranteed to be empty, so the slot is cleared by
            // hand. Without that the condition could hold again and the loop would run a job
            // nobody set.
            auto work = std::move (job);
            job = nullptr;
            // The lock is let go while the job runs. Otherwise isDone would block the opening
            // thread for the whole job, and that thread could not pump messages meanwhile.
            held.unlock();
            work();
            held.lock();
            // Set under the lock after the job has returned, so a caller that sees true from
            // isDone also sees what the job wrote, such as the output record and the list of
            // times.
            done = true;
        }
    }

    std::mutex lock;
    std::condition_variable changed;
    std::function<void()> job;
    // done starts as true, so isDone does not report a job in progress before the first start.
    bool done = true, stopping = false;
    // Declared last on purpose: members are built in this order, and the new thread enters loop at
    // once, using the lock, the condition and the flags above.
    std::thread thread;
};
}

int main (int argc, char** argv)
{
    if (argc < 2)
        return 2;
    // RTLD_NOW resolves the library's symbols during loading, so an unresolved function shows up
    // here as exit code 3 and not later in the middle of a command. RTLD_LOCAL keeps its symbols
    // out of the look-up of libraries loaded afterwards.
    void* library = dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        say (std::string ("dlopen failed ") + dlerror());
        return 3;
    }

    auto openDevice = find<int (*) (const OpenDeviceInfo*)> (library, "RWDEFOpenDevice");
    auto closeDevice = find<void (*)()> (library, "RWDEFCloseDevice");
    auto nameAndVersion = find<void (*) (std::int32_t*, char*)> (library, "RWDEFGetDeviceNameAndVersion");
    auto deviceInfo = find<void (*) (DeviceInfo*)> (library, "RWDEFGetDeviceInfo");
    auto eventInfo = find<void (*) (EventInfo*)> (library, "RWDEFGetEventInfo");
    auto busInfo = find<void (*) (std::uint16_t, EventBusInfo*)> (library, "RWDEFGetEventBusInfo");
    auto channelInfo = find<void (*) (const EventTarget*, EventChannelInfo*)> (library, "RWDEFGetEventChannelInfo");
    auto controllerInfo = find<void (*) (const EventTarget*, std::uint16_t, EventControllerInfo*)> (library, "RWDEFGetEventControllerInfo");
    auto noteInfo = find<void (*) (const EventTarget*, std::uint16_t, EventNoteInfo*)> (library, "RWDEFGetEventNoteInfo");
    auto setAudioInfo = find<void (*) (const AudioInfo*)> (library, "RWDEFSetAudioInfo");
    auto driveAudio = find<void (*) (const DriveAudioInput*, DriveAudioOutput*)> (library, "RWDEFDriveAudio");
    auto isPanelLaunched = find<char (*)()> (library, "RWDEFIsPanelAppLaunched");
    auto dispatch = find<void (*) (int)> (library, "ql_companion_dispatch");
    // The last four exports are checked for presence and not called, so their signatures in these
    // look-ups don't matter. An incomplete set is reported but doesn't end the program.
    const bool complete = openDevice && closeDevice && nameAndVersion && deviceInfo && eventInfo && busInfo && channelInfo
                       && controllerInfo && noteInfo && setAudioInfo && driveAudio && isPanelLaunched && dispatch
                       && find<void (*)()> (library, "RWDEFIdle") && find<void (*)()> (library, "RWDEFIsCloseOK")
                       && find<void (*)()> (library, "RWDEFLaunchPanelApp") && find<void (*)()> (library, "RWDEFQuitPanelApp");
    // The second word tells whether a JUCE symbol can be found from outside the library, which
    // shows whether the device exports the JUCE code it carries.
    say (std::string ("exports ") + (complete ? "complete" : "incomplete") + " "
         + (dlsym (library, "_ZN4juce6String9fromUTF8EPKci") ? "juce-visible" : "juce-hidden"));

    AudioThread audio;
    int rate = 48000;
    constexpr int hostChannels = 11;   // one more than the device serves, to see it left alone
    std::vector<std::vector<float>> buffers (hostChannels);

    // Returns when the job is done, which is why jobs may capture locals of a command by
    // reference. Pumping while waiting matters: if the device's audio call needs something from
    // its message thread, a plain blocking wait here would hold that up.
    auto runOnAudioThread = [&] (std::function<void()> work)
    {
        audio.start (std::move (work));
        while (! audio.isDone())
            dispatch (1);
    };

    runCommandLoop ([&] (const std::string& line)
    {
        std::istringstream words (line);
        std::string command;
        words >> command;
        if (command == "open")
        {
            OpenDeviceInfo info { (std::int32_t) sizeof (OpenDeviceInfo), 0, 0, 4096 };
            words >> info.sampleRate;
            // Kept for the stream command, which paces its blocks and works out the time budget by
            // it.
            rate = info.sampleRate;
            say ("open " + std::to_string (openDevice (&info)));
        }
        else if (command == "close")
        {
            closeDevice();
            say ("closed");
        }
        else if (command == "name")
        {
            std::int32_t version = 0;
            char name[nameSlotBytes] {};
            nameAndVersion (&version, name);
            say ("name " + std::to_string (version) + " " + slot (name));
        }
        else if (command == "deviceinfo")
        {
            DeviceInfo info {};
            info.structSize = sizeof (info);
            // A marker in the third name slot. If the device fills in two names and leaves the
            // rest alone, the printed list ends in untouched; anything else there shows that it
            // wrote further.
            std::strcpy (info.channelNames[2], "untouched");
            deviceInfo (&info);
            say ("device " + slot (info.name) + " " + std::to_string (info.version) + " channels " + std::to_string (info.channelCount)
                 + " names " + slot (info.channelNames[0]) + "," + slot (info.channelNames[1]) + "," + slot (info.channelNames[2])
                 + " used " + hex (info.usedChannelBits[0]) + " pairs " + hex (info.stereoPairBits[0])
                 + " after " + std::to_string (info.afterStereoPairs));
        }
        else if (command == "eventinfo")
        {
            EventInfo info {};
            eventInfo (&info);
            say ("events " + hex (info.usedBusBits[0]));
        }
        else if (command == "bus")
        {
            int bus = 0; words >> bus;
            EventBusInfo info {};
            // Tells a bus the device left unanswered from one it gave an empty name: the first
            // prints untouched, the second prints nothing.
            std::strcpy (info.name, "untouched");
            busInfo ((std::uint16_t) bus, &info);
            say ("bus " + std::to_string (bus) + " " + hex (info.usedChannelBits[0]) + " " + slot (info.name));
        }
        else if (command == "channel")
        {
            int bus = 0, channel = 0; words >> bus >> channel;
            EventTarget target { (std::uint16_t) bus, (std::uint16_t) channel };
            EventChannelInfo info {};
            std::strcpy (info.name, "untouched");
            channelInfo (&target, &info);
            std::string controllers, notes;
            int noteCount = 0;
            // Controllers are listed by number and notes are only counted. Bits 1, 7 and 64 give
            // the list 1,7,64; no controller bit gives a dash, so the printed line keeps its
            // number of fields.
            for (int n = 0; n < 128; ++n)
            {
                if (isBitSet (info.usedControllerBits, n))
                    controllers += (controllers.empty() ? "" : ",") + std::to_string (n);
                noteCount += isBitSet (info.usedNoteBits, n) ? 1 : 0;
            }
            say ("channel " + slot (info.name) + " controllers " + (controllers.empty() ? "-" : controllers)
                 + " notes " + std::to_string (noteCount));
        }
        else if (command == "controller")
        {
            int bus = 0, channel = 0, number = 0; words >> bus >> channel >> number;
            EventTarget target { (std::uint16_t) bus, (std::uint16_t) channel };
            // The -1 values and the name are markers like those above: a reply for an unused
            // controller that leaves the record alone prints 0 -1 -1 untouched.
            EventControllerInfo info { 0, -1, -1, -1, "untouched" };
            controllerInfo (&target, (std::uint16_t) number, &info);
            say ("controller " + std::to_string (number) + " " + std::to_string (info.used) + " " + std::to_string (info.minValue)
                 + " " + std::to_string (info.maxValue) + " " + slot (info.name));
        }
        else if (command == "note")
        {
            int bus = 0, channel = 0, note = 0; words >> bus >> channel >> note;
            EventTarget target { (std::uint16_t) bus, (std::uint16_t) channel };
            EventNoteInfo info { 0, -1, {} };
            noteInfo (&target, (std::uint16_t) note, &info);
            say ("note " + std::to_string (note) + " " + std::to_string (info.used));
        }
        else if (command == "rate")
        {
            AudioInfo info { (std::int32_t) sizeof (AudioInfo), 0, 4096 };
            words >> info.sampleRate;
            rate = info.sampleRate;
            setAudioInfo (&info);
            say ("rate set");
        }
        else if (command == "panel")
            say (std::string ("panel ") + (isPanelLaunched() ? "1" : "0"));
        else if (command == "drive")
        {
            // drive <frames> <requested bits, hex>: one block, buffers pre-filled with 7
            std::uint32_t frames = 0, mask = 0;
            // The order of reading counts, since std::hex stays in force on the stream: "drive 64
            // 3ff" is 64 frames in decimal and then a mask with bits 0 to 9 set.
            words >> frames >> std::hex >> mask;
            DriveAudioInput input {};
            DriveAudioOutput output {};
            input.requestedChannelBits[0] = mask;
            input.framesToRender = frames;
            // Each channel gets a valid buffer, requested or not. A channel the device left alone
            // still holds 7, while one it cleared holds 0, so the two can be told apart in the
            // printed values.
            for (int c = 0; c < hostChannels; ++c)
            {
                buffers[(size_t) c].assign (frames, 7.0f);
                input.audioBuffers[c] = buffers[(size_t) c].data();
            }
            runOnAudioThread ([&] { driveAudio (&input, &output); });
            std::string values;
            for (int c = 0; c < hostChannels; ++c)
            {
                const auto& b = buffers[(size_t) c];
                // With zero frames all_of is true without calling the test, so front is not read
                // from an empty buffer, and 0 is printed. A buffer with differing samples prints
                // as mixed.
                const bool uniform = std::all_of (b.begin(), b.end(), [&] (float v) { return v == b.front(); });
                values += " " + (uniform ? number (b.empty() ? 0 : b.front()) : std::string ("mixed"));
            }
            say ("drive served " + hex (output.servedChannelBits[0]) + values);
        }
        else if (command == "stream")
        {
            // stream <frames> <blocks>: real-time paced blocks of channels 0 and 1; reports how
            // long the silence before the audio lasted, whether the audio counts up by one per
            // sample on both channels, and the drive call times.
            int frames = 0, blocks = 0;
            words >> frames >> blocks;
            std::vector<double> times;
            long silentFrames = 0, audioFrames = 0, breaks = 0, silentBlocksAfterStart = 0;
            float first = 0, last = 0;
            // The whole run is one job, so the blocks follow each other on the audio thread
            // without a round trip to the opening thread, which pumps messages throughout. The
            // buffers are allocated ahead of the loop and stay outside the measured times.
            runOnAudioThread ([&]
            {
                DriveAudioInput input {};
                DriveAudioOutput output {};
                input.requestedChannelBits[0] = 3;
                input.framesToRender = (std::uint32_t) frames;
                std::vector<float> left ((size_t) frames), right ((size_t) frames);
                input.audioBuffers[0] = left.data();
                input.audioBuffers[1] = right.data();
                const auto period = std::chrono::duration<double> ((double) frames / rate);
                auto next = std::chrono::steady_clock::now();
                bool started = false;
                for (int b = 0; b < blocks; ++b)
                {
                    const auto before = std::chrono::steady_clock::now();
                    driveAudio (&input, &output);
                    // The clock is read before push_back is entered, so growth of the list is not
                    // counted in the drive time.
                    times.push_back (std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - before).count());
                    const bool silent = std::all_of (left.begin(), left.end(), [] (float v) { return v == 0.0f; });
                    // Silence is judged on the left channel. Before the first audio it is counted
                    // in frames, afterwards in blocks: three silent blocks of 512 at the start add
                    // 1536 to silentFrames, while one in the middle adds 1 to the dropouts.
                    if (! started && silent)
                        silentFrames += frames;
                    else if (silent)
                        ++silentBlocksAfterStart;
                    else
                    {
                        for (int i = 0; i < frames; ++i)
                        {
                            // The first block that isn't silent starts the count at its first
                            // sample, whatever its value. Setting last to one below it makes that
                            // sample pass the check that follows.
                            if (! started) { started = true; first = left[(size_t) i]; last = first - 1; }
                            // A sample counts as one break if it doesn't follow the one before or
                            // if the channels differ. Because last moves on even then, 5, 6, 8, 9
                            // gives one break, at 8. last also survives a dropout, so audio that
                            // resumes with the next number gives none.
                            if (left[(size_t) i] != last + 1 || right[(size_t) i] != left[(size_t) i])
                                ++breaks;
                            last = left[(size_t) i];
                            ++audioFrames;
                        }
                    }
                    // The deadline advances from the start time and not from the present, so a
                    // late block doesn't push back the ones after it. sleep_until returns at once
                    // for a time already past, which lets the loop catch up.
                    next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
                    std::this_thread::sleep_until (next);
                }
            });
            // Sorting puts the median in the middle and the worst time at the end. For an even
            // count the upper middle one is taken: index 2 of four. The budget is the length of a
            // block, about 10667 microseconds for 512 frames at 48000.
            std::sort (times.begin(), times.end());
            say ("stream silent " + std::to_string (silentFrames) + " audio " + std::to_string (audioFrames) + " first "
                 + number (first) + " breaks " + std::to_string (breaks) + " dropouts " + std::to_string (silentBlocksAfterStart)
                 + " median_us " + number (times.empty() ? 0 : times[times.size() / 2])
                 + " worst_us " + number (times.empty() ? 0 : times.back())
                 + " budget_us " + number (1e6 * frames / rate));
        }
        else if (command == "mark")
            say (line);
    },
    [&] { dispatch (2); });

    say ("exiting");
    return 0;
}
