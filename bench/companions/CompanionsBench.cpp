// The DAW-side companions under load.
//
// ReWire: this process plays the ReWire host. It loads the device library (with the stand-in
// ReWire library of the tests), and a second process, this program started again with
// --client, joins as the main program's end of the link, answering with a ramp as the
// program's ReWire output does (the output itself stands on the whole audition engine, which
// this program does not link). An audio thread paced in
// real time calls RWDEFDriveAudio for 64, 512 and 2048 frames at 44.1, 48 and 96 kHz and
// prints the median and worst call time against the block's real-time budget, the underruns
// (silent blocks once audio flowed), whether the ramp arrived sample-exact, and the heap
// allocations and mutex locks made on the audio thread inside the calls.
// Beforehand, the same client answers audio requests sent from here as the device sends them:
// their round trip against the 21.3 ms that 1024 frames last at 48 kHz.
//
// DAW extensions: the stand-in REAPER and Nuendo of the tests load their extension; requests
// (version, spot, session) go over the pipe as the program's connectors send them, timed
// against the connectors' 1,500 ms wait.
//
//   bench_companions [seconds per ReWire configuration]    (default 4)

#include "audition/io/QLReWireCommand.h"
#include "foundation/shm/SHMMessageConnection.h"
#include "platform/rewire/QLReWireRecords.h"
#include "platform/sockets/QLLocalSockets.h"
#include "platform/text/QLUTF8Text.h"
#include "reaper.pb.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Only a thread that has set its own flag is counted, so allocations by the message thread or the
// pump thread do not reach the audio thread's figures. The flag is constant-initialised and sits
// in the executable's static thread storage, so reading it inside malloc cannot itself allocate.
thread_local bool benchInsideDrive = false;
// Running totals that are never reset: the audio thread reads them before and after each call and
// adds up the differences.
std::atomic<long> benchDriveAllocations { 0 }, benchDriveLocks { 0 };
}

// These definitions take the place of the C library's for the whole process. They need C linkage
// and the exact names, or the device library's calls would not resolve to them.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);

// Forwards to glibc's internal entry point instead of looking the real function up with dlsym,
// which may allocate and would then come back here. operator new ends up here as well, so C++
// allocations are counted; free is not.
void* malloc (std::size_t size)
{
    if (benchInsideDrive)
        ++benchDriveAllocations;
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    if (benchInsideDrive)
        ++benchDriveAllocations;
    return __libc_calloc (count, size);
}

// Each call counts as one allocation, even when the block could grow in place.
void* realloc (void* block, std::size_t size)
{
    if (benchInsideDrive)
        ++benchDriveAllocations;
    return __libc_realloc (block, size);
}

// Counts blocking locks only: try-locks and other primitives go past it. glibc offers no public
// second name for this function as it does for malloc, so the real one is found with RTLD_NEXT,
// the next definition after this program's own, and kept from the first call on.
int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    static const Lock real = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (benchInsideDrive)
        ++benchDriveLocks;
    return real (mutex);
}
}

namespace
{
using Clock = std::chrono::steady_clock;

double micros (Clock::duration d)  { return std::chrono::duration<double, std::micro> (d).count(); }

struct Figures
{
    double median = 0, p99 = 0, worst = 0;
};

// Takes its values by copy because it sorts them. The figures are picked by index without
// interpolation: for 2000 values the median is element 1000, the 99th percentile element 1980 and
// the worst element 1999.
Figures figuresOf (std::vector<double> values)
{
    // Without values there is no last element to take, and size() - 1 would wrap around. The zeros
    // returned here are what the report shows when every request failed or no block was run.
    if (values.empty())
        return {};
    std::sort (values.begin(), values.end());
    return { values[values.size() / 2], values[std::min (values.size() - 1, values.size() * 99 / 100)], values.back() };
}

/** The second process: the main program's end of the link as its ReWire output drives it
    (end 1, one-second peer time-out, its own pump thread, the "4.6" handshake, play), answering
    each audio request at once with the block rendered after the previous one: a ramp counting
    up by one per sample on channels 0 and 1, the other eight silent. Plays until its input
    closes. */
int runClient (const juce::String& channelName)
{
    std::unique_ptr<SHMMessageConnection> channel;
    // Ten channels of 1024 samples, one whole channel after the other: channel 0 fills 0 to 1023,
    // channel 1 fills 1024 to 2047. It starts as silence and stays so until `playing` is set.
    std::vector<float> next (10 * 1024, 0.0f);
    float ramp = 0.0f;
    std::atomic<bool> playing { false }, stopping { false };
    std::thread pump;

    // The other side may not be listening yet, so each attempt builds a new connection and pump
    // and tries the handshake again. Attempts 0 to 501 with a pause of 10 ms between them give it
    // at least five seconds.
    for (int attempt = 0;; ++attempt)
    {
        channel = std::make_unique<SHMMessageConnection> (true, channelName, 1);
        channel->onReceive = [&] (SHMMessageConnection* c, SHMMessage* m)
        {
            if (m->type == (int) QLReWireCommand::audioRequest)
            {
                // Answers first and renders afterwards, so the requester's round trip does not
                // wait for the rendering. The first answer after play starts is therefore still
                // silence, and the next one carries 1 to 1024.
                c->reply (m->messageId, next.data(), (int) (next.size() * sizeof (float)));
                if (playing)
                    for (int i = 0; i < 1024; ++i)
                        next[(size_t) i] = next[(size_t) (1024 + i)] = (ramp += 1.0f);
            }
            return m;
        };
        stopping = false;
        pump = std::thread ([&] { while (! stopping && ! channel->run()) channel->wait(); });
        std::vector<std::uint8_t> reply;
        // The length of 4 passed below counts the terminating zero.
        const char version[] = "4.6";
        // The accepted answer is three bytes, "ok" with its terminating zero. Any other result
        // counts as not joined yet.
        if (channel->sendMessage ((int) QLReWireCommand::handshake, version, 4, nullptr, 0, nullptr, nullptr, 0, &reply) == 3)
            break;
        // The pump uses `channel` by reference, so it has to be joined before the next attempt
        // replaces the connection under it.
        stopping = true;
        pump.join();
        if (attempt > 500)
            return 1;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    playing = true;
    std::vector<std::uint8_t> reply;
    channel->sendMessage ((int) QLReWireCommand::play, nullptr, 0, nullptr, 0, nullptr, nullptr, 0, &reply);
    std::puts ("client playing");
    std::fflush (stdout);
    char byte;
    // Blocks until the parent closes its end of the pipe, which also happens when the parent dies;
    // bytes that arrive are thrown away. The stop message goes out while the pump is still
    // running, so that its answer can come in.
    while (::read (0, &byte, 1) > 0) {}
    channel->sendMessage ((int) QLReWireCommand::stop, nullptr, 0, nullptr, 0, nullptr, nullptr, 0, &reply);
    stopping = true;
    pump.join();
    return 0;
}

/** A child process with its standard input a pipe and its output going where asked. */
struct Child
{
    Child (std::vector<std::string> arguments, bool quiet)
    {
        int toChild[2];
        // Close-on-exec keeps the write end out of this child and of later ones. A child that held
        // a copy would never see its input end, and closing the input is how the parent asks it to
        // leave. The copy dup2 makes on descriptor 0 does not inherit the flag and survives the
        // exec.
        if (pipe2 (toChild, O_CLOEXEC) != 0)
            return;
        pid = fork();
        if (pid == 0)
        {
            dup2 (toChild[0], 0);
            if (quiet)
            {
                const int devNull = ::open ("/dev/null", O_WRONLY);
                dup2 (devNull, 1);
            }
            // The pointers lead into the strings of `arguments`, which outlive the exec call;
            // execv needs the closing null pointer.
            std::vector<char*> argv;
            for (auto& a : arguments)
                argv.push_back (a.data());
            argv.push_back (nullptr);
            execv (argv[0], argv.data());
            // Reached only when execv failed. _exit skips the exit handlers and the stdio buffers
            // copied from the parent, whose pending output would otherwise be printed twice.
            _exit (127);
        }
        ::close (toChild[0]);
        input = toChild[1];
    }

    void send (const std::string& line)
    {
        const auto text = line + "\n";
        [[maybe_unused]] auto written = ::write (input, text.data(), text.size());
    }

    ~Child()
    {
        ::close (input);
        // Closing the input asked the child to finish; it now gets up to 500 waits of 10 ms, about
        // five seconds, to do so.
        for (int i = 0; i < 500 && waitpid (pid, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        ::kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
    }

    pid_t pid = -1;
    int input = -1;
};

std::string selfPath()
{
    char path[4096] {};
    // readlink adds no terminating zero, so the string is built from the returned length. A
    // failure gives an empty path.
    const auto n = readlink ("/proc/self/exe", path, sizeof (path) - 1);
    return n > 0 ? std::string (path, (size_t) n) : std::string();
}

//==============================================================================
void benchAudioRequestRoundTrip (const std::string& self)
{
    SHMMessageConnection device (false, "QLBenchRoundTrip", -1);
    std::atomic<bool> playing { false }, stopping { false };
    device.onReceive = [&] (SHMMessageConnection* c, SHMMessage* m)
    {
        switch ((QLReWireCommand) m->type)
        {
            case QLReWireCommand::handshake:         c->reply (m->messageId, "ok", 3); break;
            case QLReWireCommand::requestSampleRate: { const std::int32_t rate = 48000; c->reply (m->messageId, &rate, 4); break; }
            // Answers before raising the flag that releases the measuring loop below, so the
            // requests start once the play message has been dealt with.
            case QLReWireCommand::play:              c->reply (m->messageId, nullptr, 0); playing = true; break;
            case QLReWireCommand::stop:              c->reply (m->messageId, nullptr, 0); playing = false; break;
            case QLReWireCommand::clientDisconnect:  c->reply (m->messageId, "ACK", 4); break;
            default: break;
        }
        return m;
    };
    std::thread pump ([&] { while (! stopping && ! device.run()) device.wait(); });

    {
        // The client lives in this inner block so that it ends while the pump still runs: the stop
        // message it sends on the way out then gets its answer. Only after that is the pump
        // stopped.
        Child client ({ self, "--client", "QLBenchRoundTrip" }, true);
        while (! playing)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));

        // The client does not look at these values; it answers any audio request with its whole
        // buffer.
        const std::int32_t request[] = { 10, 1024, 2048 };
        std::vector<float> reply (10 * 1024);
        std::vector<double> times;
        int short_ = 0;
        for (int i = 0; i < 2000; ++i)
        {
            const auto before = Clock::now();
            const int length = device.sendMessage ((int) QLReWireCommand::audioRequest, request, (int) sizeof (request),
                                                   reply.data(), (int) (reply.size() * sizeof (float)));
            times.push_back (micros (Clock::now() - before));
            // A full reply is 10 x 1024 floats of 4 bytes, 40,960 bytes. A reply of another length
            // is counted here, and its time stays in the figures.
            if (length != (int) (reply.size() * sizeof (float)))
                ++short_;
        }
        const auto f = figuresOf (times);
        std::printf ("audio request round trip (2000 requests, second process): median %.0f us, 99th %.0f us, worst %.0f us "
                     "against 21333 us; %d short replies\n", f.median, f.p99, f.worst, short_);
    }
    stopping = true;
    pump.join();
}

//==============================================================================
struct DeviceCalls
{
    // The table is filled by position in benchDriveAudio, so the order of these members must match
    // the order of the lookups there.
    int (*open) (const qlrewire::OpenDeviceInfo*);
    void (*close)();
    void (*setAudioInfo) (const qlrewire::AudioInfo*);
    void (*drive) (const qlrewire::DriveAudioInput*, qlrewire::DriveAudioOutput*);
    char (*panel)();
    void (*dispatch) (int);
};

void benchDriveAudio (const std::string& self, const std::string& buildFolder, double seconds)
{
    // RTLD_NOW resolves the library's functions at load time, so that no symbol lookup falls
    // inside a timed call.
    void* library = dlopen ((buildFolder + "/companions/quillonrewire64.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        std::printf ("no device library: %s\n", dlerror());
        return;
    }
    DeviceCalls device {
        reinterpret_cast<decltype (DeviceCalls::open)> (dlsym (library, "RWDEFOpenDevice")),
        reinterpret_cast<decltype (DeviceCalls::close)> (dlsym (library, "RWDEFCloseDevice")),
        reinterpret_cast<decltype (DeviceCalls::setAudioInfo)> (dlsym (library, "RWDEFSetAudioInfo")),
        reinterpret_cast<decltype (DeviceCalls::drive)> (dlsym (library, "RWDEFDriveAudio")),
        reinterpret_cast<decltype (DeviceCalls::panel)> (dlsym (library, "RWDEFIsPanelAppLaunched")),
        reinterpret_cast<decltype (DeviceCalls::dispatch)> (dlsym (library, "ql_companion_dispatch")) };

    const qlrewire::OpenDeviceInfo info { (std::int32_t) sizeof (qlrewire::OpenDeviceInfo), 0, 48000, 4096 };
    if (device.open (&info) != 1)
    {
        std::puts ("the device did not open");
        return;
    }

    {
        Child client ({ self, "--client", "QLSimpleRewireKV" }, true);
        // The client can only finish joining while the device's messages are handled, and that
        // happens on this thread through dispatch, so the wait has to dispatch rather than sleep.
        while (! device.panel())
            device.dispatch (10);

        std::printf ("RWDEFDriveAudio, %.0f s per configuration, real-time paced, channels 0 and 1 requested:\n", seconds);
        for (int rate : { 44100, 48000, 96000 })
        {
            const qlrewire::AudioInfo audioInfo { (std::int32_t) sizeof (qlrewire::AudioInfo), rate, 4096 };
            // Set between runs, when the previous configuration's audio thread has been joined and
            // no drive call is under way.
            device.setAudioInfo (&audioInfo);
            for (int block : { 64, 512, 2048 })
            {
                // Plain variables, written by the audio thread alone. This thread may read them
                // only after the join.
                std::vector<double> times;
                long underruns = 0, breaks = 0, audioFrames = 0;
                long allocations = 0, locks = 0, callsWithLocks = 0;
                std::thread audio ([&]
                {
                    std::vector<float> left ((size_t) block), right ((size_t) block);
                    qlrewire::DriveAudioInput input {};
                    qlrewire::DriveAudioOutput output {};
                    // One bit per channel: 3 is binary 11, channels 0 and 1.
                    input.requestedChannelBits[0] = 3;
                    input.audioBuffers[0] = left.data();
                    input.audioBuffers[1] = right.data();
                    input.framesToRender = (std::uint32_t) block;
                    const auto period = std::chrono::duration<double> ((double) block / rate);
                    // Rounded down to whole blocks: 4 s at 48 kHz make 3000 blocks of 64 frames,
                    // but 93 of 2048 (93.75).
                    const long blocks = (long) (seconds * rate / block);
                    auto next = Clock::now();
                    // Local to each configuration: the client's ramp runs on between
                    // configurations, so each takes the first sample it hears as its starting
                    // point.
                    bool started = false;
                    float last = 0;
                    for (long b = 0; b < blocks; ++b)
                    {
                        const long allocationsBefore = benchDriveAllocations, locksBefore = benchDriveLocks;
                        // Raised around the drive call only. The push_back below may allocate and
                        // must stay outside, or the benchmark would count its own work.
                        benchInsideDrive = true;
                        const auto before = Clock::now();
                        device.drive (&input, &output);
                        const auto after = Clock::now();
                        benchInsideDrive = false;
                        times.push_back (micros (after - before));
                        allocations += benchDriveAllocations - allocationsBefore;
                        if (benchDriveLocks != locksBefore)
                        {
                            locks += benchDriveLocks - locksBefore;
                            ++callsWithLocks;
                        }
                        const bool silent = std::all_of (left.begin(), left.end(), [] (float v) { return v == 0.0f; });
                        if (silent)
                        {
                            // Silence before the first audio is the link filling up and does not
                            // count.
                            underruns += started ? 1 : 0;
                        }
                        else
                        {
                            for (int i = 0; i < block; ++i)
                            {
                                // `last` is kept across silent blocks. If 1024 is followed by a
                                // silent block and then 1025, that is one underrun and no break;
                                // if 2049 follows instead, samples were lost and it is a break
                                // too. The exact comparison holds because a float represents whole
                                // numbers exactly up to 16,777,216.
                                if (started && (left[(size_t) i] != last + 1.0f || right[(size_t) i] != left[(size_t) i]))
                                    ++breaks;
                                started = true;
                                last = left[(size_t) i];
                                ++audioFrames;
                            }
                        }
                        // Each deadline is reckoned from the previous one, not from the present,
                        // so late wake-ups do not add up. After an overrun the deadline has passed
                        // already and the next call follows at once, as a host catching up would
                        // do.
                        next += std::chrono::duration_cast<Clock::duration> (period);
                        std::this_thread::sleep_until (next);
                    }
                });
                // The opening thread keeps the device's message thread turning meanwhile.
                for (auto end = Clock::now() + std::chrono::duration<double> (seconds); Clock::now() < end;)
                    device.dispatch (5);
                audio.join();

                const auto f = figuresOf (times);
                std::printf ("  %5d Hz %4d frames: median %6.2f us, 99th %6.2f us, worst %7.2f us, budget %8.1f us; "
                             "underruns %ld, ramp breaks %ld over %ld frames; audio thread: %ld allocations, "
                             "%ld mutex locks in %ld calls\n",
                             rate, block, f.median, f.p99, f.worst, 1e6 * block / rate, underruns, breaks, audioFrames,
                             allocations, locks, callsWithLocks);
            }
        }
    }
    device.close();
}

//==============================================================================
/** One pipe request: sends, waits for the answer; its round trip in microseconds, or -1. */
double pipeRoundTrip (int socket, const QLReaper::ClientMessage& message)
{
    // Serialised before the clock starts. The answer is read as a whole frame but not decoded, so
    // its content does not affect the result.
    const auto bytes = message.SerializePartialAsString();
    std::vector<std::uint8_t> answer;
    const auto before = Clock::now();
    if (! qlsock::writeExtensionFrame (socket, bytes.data(), bytes.size())
        || qlsock::readExtensionFrame (socket, answer, 1500, 1500) != qlsock::ReadResult::ok)
        return -1;
    return micros (Clock::now() - before);
}

void benchExtension (const char* name, const std::string& host, const std::string& library, const char* pipe,
                     const std::vector<std::string>& setUp)
{
    // The set-up lines wait in the pipe until the host reads them. The host ends when this
    // function returns, after the socket has been closed.
    Child child ({ host, library }, true);
    for (auto& command : setUp)
        child.send (command);

    int socket = -1;
    // The pipe appears only once the host has loaded the extension, so connecting is tried for
    // about five seconds.
    for (int attempt = 0; attempt < 500 && socket < 0; ++attempt)
    {
        socket = qlsock::connectTo (pipe);
        if (socket < 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    if (socket < 0)
    {
        std::printf ("%s: the pipe did not come up\n", name);
        return;
    }

    QLReaper::ClientMessage version, spot, session;
    version.set_type (QLReaper::ClientMessage::VERSION);
    spot.set_type (QLReaper::ClientMessage::SPOT);
    spot.mutable_spot_command()->set_file_path ("/bench/rain.wav");
    spot.mutable_spot_command()->set_start_seconds (1.0f);
    spot.mutable_spot_command()->set_end_seconds (4.0f);
    session.set_type (QLReaper::ClientMessage::SESSION_PATH);

    for (auto [label, message] : { std::pair<const char*, QLReaper::ClientMessage*> { "version", &version },
                                   { "spot", &spot }, { "session", &session } })
    {
        std::vector<double> times;
        int failed = 0;
        for (int i = 0; i < 300; ++i)
        {
            const double t = pipeRoundTrip (socket, *message);
            // Failures stay out of the times, so a wait that ran out does not distort the median;
            // they show in the unanswered count.
            if (t < 0) ++failed; else times.push_back (t);
        }
        const auto f = figuresOf (times);
        std::printf ("%s %s (300 requests): median %.0f us, 99th %.0f us, worst %.0f us against 1500000 us; %d unanswered\n",
                     name, label, f.median, f.p99, f.worst, failed);
    }
    qlsock::closeSocket (socket);
}
}

int main (int argc, char** argv)
{
    // Must come first: the second process is to use the temporary folder it inherits, where both
    // ends meet, and not make one of its own.
    if (argc > 2 && QLUTF8Text::toString (argv[1]) == "--client")
        return runClient (QLUTF8Text::toString (argv[2]));

    // Text that is not a number reads as 0, which runs no blocks and prints zeros.
    const double seconds = argc > 1 ? std::atof (argv[1]) : 4.0;
    const auto self = selfPath();
    const auto build = juce::File (juce::String (self)).getParentDirectory().getParentDirectory().getParentDirectory()
                           .getFullPathName().toStdString();

    // A private temporary folder (sockets, channel files) and log folder for the companions, in
    // the temporary folder of the benchmark's home.
    const char* tmp = std::getenv ("TMPDIR");
    std::string made = std::string (tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/bench-companions-XXXXXX";
    // mkdtemp writes the final name into the string in place; `folder` points into that same
    // string, which must not change afterwards.
    if (mkdtemp (made.data()) == nullptr)
        return 1;
    const char* folder = made.c_str();
    // Set before any thread or child exists: the children inherit these values, and changing the
    // environment while other threads read it is not allowed.
    setenv ("TMPDIR", folder, 1);
    setenv ("XDG_CONFIG_HOME", folder, 1);
    setenv ("HOME", folder, 1);   // the companions' logs go to ~/.config/Quillon
    setenv ("QL_PROGRAM_FILES", (build + "/tests/companions/programfiles").c_str(), 1);
    setenv ("QL_ALERT_FILE", (std::string (folder) + "/alerts.txt").c_str(), 1);

    benchAudioRequestRoundTrip (self);
    benchDriveAudio (self, build, seconds);

    const auto hosts = build + "/tests/companions/";
    benchExtension ("REAPER", hosts + "FakeReaperHost", build + "/companions/reaper_quillonx64_extension.so", "ql_reaper",
                    { "file 10 48000 /bench/rain.wav", "track", "selecttrack 0", "projectpath /bench/project", "load 526" });
    benchExtension ("SKI", hosts + "FakeSkiHost", build + "/companions/quillonski.so", "qlnuendo_spot",
                    { "init", "factory", "create", "project 48000 24", "pool", "tree t1", "initialize" });

    // Each benchmark waits for its child process before returning, so none is still using the
    // folder here.
    juce::File (folder).deleteRecursively();
    return 0;
}
