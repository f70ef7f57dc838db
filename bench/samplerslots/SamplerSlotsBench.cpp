// The sampler slot's audio-side parameter work: the immediate path of a parameter change (time
// and allocations on the calling thread), the control-queue drain and the message thread's
// update after it, the modulation routing drain and table read, and the curve tables built
// while a curve is dragged.

#include "QLJuce.h"

#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/engine/slot/QLSamplerControlQueue.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

//==============================================================================
// Heap use of the thread that asked to be counted.
namespace
{
// The flag is per thread, so other threads allocate uncounted while one is measured. The variables
// start from constants, so malloc can read them without anything having to be constructed first.
thread_local bool benchCounting = false;
thread_local long benchAllocations = 0;
thread_local long benchFrees = 0;

void countAllocation (void* p)
{
    if (benchCounting && p != nullptr)
        ++benchAllocations;
}
}

extern "C"
{
// The C library's own entry points. The replacements below have to forward to these names, since
// calling malloc from within malloc would recurse without end.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void __libc_free (void*);

// Defined in the program itself, this takes the place of the library's malloc for the whole
// process. The standard operator new ends up here too, so C++ allocations are counted as well.
void* malloc (std::size_t size)
{
    void* p = __libc_malloc (size);
    countAllocation (p);
    return p;
}

void* calloc (std::size_t count, std::size_t size)
{
    void* p = __libc_calloc (count, size);
    countAllocation (p);
    return p;
}

// A call counts as one allocation and no free, even when the block is moved or was null before.
void* realloc (void* block, std::size_t size)
{
    void* p = __libc_realloc (block, size);
    countAllocation (p);
    return p;
}

void free (void* block)
{
    // Freeing a null pointer does nothing and is not counted.
    if (benchCounting && block != nullptr)
        ++benchFrees;
    __libc_free (block);
}
}

namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

struct Counted
{
    // The counters are zeroed before the flag goes up, and the destructor only lowers the flag, so
    // the totals stay readable. Scopes on one thread must not be nested: the inner one would zero
    // the outer one's counts and stop its counting on leaving.
    Counted()  { benchAllocations = 0; benchFrees = 0; benchCounting = true; }
    ~Counted() { benchCounting = false; }
};

/** Runs the function on a plain thread in the sampler's audio role, counting its allocations;
    returns the seconds it took. */
template <class Function>
double onAudioThread (Function&& function, long& allocations, long* frees = nullptr)
{
    double seconds = 0.0;
    // The thread is started and joined outside the measured part, so its own cost is in neither
    // the time nor the counts. The join also makes the results written inside visible to the
    // caller without atomics.
    std::thread thread ([&]
    {
        // The role is taken before counting begins, so anything it allocates is left out.
        const QLSamplerAudioRole role;
        Counted counted;
        const auto start = Clock::now();
        function();
        seconds = secondsSince (start);
        // The counters have to be read here, on the thread that did the work; the caller would see
        // its own copies.
        allocations = benchAllocations;
        if (frees != nullptr)
            *frees = benchFrees;
    });
    thread.join();
    return seconds;
}

void immediatePath (QLLayerParameterHolder& holder)
{
    const juce::String ids[] = { "layer_start", "filterone_cutoff", "layer_gain", "stpanner_pan" };
    const int perRound = 4000, rounds = 50;

    // Once, so that every property exists in the audio tree and the update message is made.
    long ignored = 0;
    onAudioThread ([&] { for (auto& id : ids) holder.setParameter (id, 0.5f, true, true); }, ignored);
    holder.handleAsyncUpdate();

    double seconds = 0.0;
    long allocations = 0;
    for (int r = 0; r < rounds; ++r)
    {
        long a = 0;
        seconds += onAudioThread ([&]
        {
            for (int i = 0; i < perRound; ++i)
                holder.setParameter (ids[i & 3], (float) (i & 1023) / 1023.0f, true, true);
        }, a);
        allocations += a;
        // Called by hand, since this program never runs the message loop that would deliver it. It
        // falls between the timed rounds and is not part of the figure.
        holder.handleAsyncUpdate();
    }

    const double calls = (double) perRound * rounds;
    std::printf ("immediate setParameter: %.0f ns per call, %.5f allocations per call (%ld in %.0f calls)\n",
                 seconds / calls * 1.0e9, (double) allocations / calls, allocations, calls);
}

void controlDrain (QLLayerParameterHolder& holder)
{
    auto& queue = holder.getControlQueue();
    // A queue record names its parameter by the hash of the name, and setParameterByHash gets that
    // same number back, so no string has to pass through the queue.
    const int ids[] = { juce::String ("layer_start").hashCode(), juce::String ("filterone_cutoff").hashCode(),
                        juce::String ("layer_gain").hashCode(), juce::String ("stpanner_pan").hashCode() };
    // The averages below divide by this count, so they hold only if the queue takes each of these
    // records in a round.
    const int records = QLSamplerControlQueue::capacity - 1;

    double drain = 0.0, update = 0.0;
    long allocations = 0;
    const int rounds = 20;
    for (int r = 0; r < rounds; ++r)
    {
        // The queue is filled on this thread before the audio thread starts, so only taking the
        // records out and applying them is timed, not pushing them.
        for (int i = 0; i < records; ++i)
            queue.push ({ 0, ids[i & 3], (float) i / (float) records, true });

        long a = 0;
        drain += onAudioThread ([&]
        {
            queue.drain ([&] (const QLSamplerControlQueue::Record& rec)
                         { holder.setParameterByHash (rec.idHash, rec.value, rec.notify, true); });
        }, a);
        allocations += a;

        const auto start = Clock::now();
        holder.handleAsyncUpdate();
        update += secondsSince (start);
    }

    // The message thread's update over a full change queue.
    long ignored = 0;
    onAudioThread ([&]
    {
        // These changes all go to one parameter and are neither timed nor reported; they only fill
        // the queue for the update that follows, which is measured once, without averaging.
        for (int i = 0; i < QLLayerParameterHolder::changeQueueCapacity - 1; ++i)
            holder.setParameter ("layer_start", (float) i / 5000.0f, true, true);
    }, ignored);
    const auto start = Clock::now();
    holder.handleAsyncUpdate();
    const double full = secondsSince (start);

    std::printf ("control drain of %d records: %.3f ms, %.3f allocations per record; handleAsyncUpdate of them %.3f ms\n",
                 records, drain / rounds * 1.0e3, (double) allocations / (records * (double) rounds), update / rounds * 1.0e3);
    std::printf ("handleAsyncUpdate over %d changes: %.3f ms\n", QLLayerParameterHolder::changeQueueCapacity - 1, full * 1.0e3);
}

juce::ValueTree makeRouting (int cc, const char* dest)
{
    juce::ValueTree routing ("routing");
    routing.setProperty ("cc", cc, nullptr);
    routing.setProperty ("dest", dest, nullptr);
    return routing;
}

void routingDrain()
{
    QLLayerParameterHolder holder (1, nullptr);
    auto& tree = holder.modSettings;

    // 99 new routings: the drain links in the nodes the message thread made for them.
    for (int i = 0; i < 99; ++i)
        tree.appendChild (makeRouting (130 + (i % 3), "layer_start"), nullptr);
    long insertAllocations = 0, insertFrees = 0;
    // The table itself is not used here. The first call in the audio role after a change to the
    // tree is the one that takes in the pending updates, so its time and counts are those of the
    // drain.
    const double insert = onAudioThread ([&] { holder.getModulationTable(); }, insertAllocations, &insertFrees);

    // 99 edits of existing routings per drain: of "min", or of a destination too long for a short string.
    double edit = 0.0;
    long editAllocations = 0, editFrees = 0;
    const int rounds = 50;
    for (int r = 0; r < rounds; ++r)
    {
        for (int i = 0; i < 99; ++i)
        {
            // Each round has to change something, because a ValueTree reports nothing when a
            // property is set to the value it already has. Even rounds give "min" a new number
            // (0.0, 0.04, 0.08 and so on); odd rounds alternate the destination, with resonance at
            // r = 1, cutoff at r = 3 and resonance again at r = 5.
            if ((r & 1) == 0)
                tree.getChild (i).setProperty ("min", (double) r / rounds, nullptr);
            else
                tree.getChild (i).setProperty ("dest", (r & 2) != 0 ? "filterone_cutoff" : "filterone_resonance", nullptr);
        }
        long a = 0, f = 0;
        edit += onAudioThread ([&] { holder.getModulationTable(); }, a, &f);
        editAllocations += a;
        editFrees += f;
    }

    // 99 removals: the drain unlinks them and leaves them to the message thread.
    tree.removeAllChildren (nullptr);
    long removeAllocations = 0, removeFrees = 0;
    const double remove = onAudioThread ([&] { holder.getModulationTable(); }, removeAllocations, &removeFrees);

    // Inserting and removing are measured once and printed as totals; the editing figures are
    // means over the 50 drains.
    std::printf ("drainUpdates of 99 records: %.1f us inserting (%ld allocations, %ld frees), "
                 "%.1f us editing (%.2f allocations, %.2f frees per drain), %.1f us removing (%ld allocations, %ld frees)\n",
                 insert * 1.0e6, insertAllocations, insertFrees, edit / rounds * 1.0e6,
                 (double) editAllocations / rounds, (double) editFrees / rounds,
                 remove * 1.0e6, removeAllocations, removeFrees);

    for (int count : { 0, 10, 100 })
    {
        QLLayerParameterHolder h (2, nullptr);
        // Every seventh routing gets 500 and the others 130 to 159. With 100 routings that makes
        // 15 at 500 (i = 0, 7, ... 98).
        for (int i = 0; i < count; ++i)
            h.modSettings.appendChild (makeRouting (i % 7 == 0 ? 500 : 130 + (i % 30), "layer_start"), nullptr);
        long ignored = 0;
        // This first call takes in the new routings, so the million timed calls below find nothing
        // pending and measure only the plain read.
        onAudioThread ([&] { h.getModulationTable(); }, ignored);

        const int calls = 1000000;
        long allocations = 0;
        // The sizes are added up and printed so that the compiler cannot drop the loop; the
        // remainder just keeps the number short.
        size_t sink = 0;
        const double seconds = onAudioThread ([&]
        {
            for (int i = 0; i < calls; ++i)
                sink += h.getModulationTable().size();
        }, allocations);
        std::printf ("getModulationTable with %3d routings: %.1f ns per call, %ld allocations (%zu)\n", count,
                     seconds / calls * 1.0e9, allocations, sink % 7);
    }
}

void envelopeTables()
{
    for (int points : { 2, 20, 200 })
    {
        juce::ValueTree envelopes ("envelopes");
        // Seeded with the number of points, so a given size has the same curve in each run.
        juce::Random random (points);
        for (int i = 0; i < points; ++i)
        {
            juce::ValueTree point ("envpoint");
            // Spreads the points evenly from exactly 0 to exactly 1: with 20 points the step is
            // 1/19. Fewer than two points would divide by zero.
            point.setProperty ("x", (double) i / (points - 1), nullptr);
            point.setProperty ("y", random.nextDouble(), nullptr);
            point.setProperty ("ts", random.nextDouble() * 2.0 - 1.0, nullptr);
            envelopes.appendChild (point, nullptr);
        }

        const int rounds = 20;
        const auto start = Clock::now();
        int size = 0;
        for (int r = 0; r < rounds; ++r)
            size += QLLayerParameterHolder::createEnvelopeTable (envelopes, 100000, 0.0f).size();
        std::printf ("createEnvelopeTable, 100000 entries, %3d points: %.2f ms (%d)\n", points,
                     secondsSince (start) / rounds * 1.0e3, size / rounds);
    }
}
}

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;
    // Both benches below use this holder, and their order matters: the first sets the same four
    // parameters that the second drains, so the cost of setting them for the first time is not
    // counted in the drain.
    QLLayerParameterHolder holder (0, nullptr);

    immediatePath (holder);
    controlDrain (holder);
    routingDrain();
    envelopeTables();
    return 0;
}
