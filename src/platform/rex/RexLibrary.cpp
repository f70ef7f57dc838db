/*
 * Shares one loaded copy of the REX library among all its users in the process. The first acquire
 * loads it and resolves the calls, and the release that brings the count to zero unloads it. One
 * mutex guards the count, path and status, while a separate recursive one is held by callers
 * around their use of the library. Where both are needed, the state lock is taken first.
 */
#include "platform/rex/RexLibrary.h"

#include <dlfcn.h>
#include <mutex>

namespace
{
std::mutex& rexStateLock()
{
    static std::mutex m;
    return m;
}

// Recursive, so a thread already inside a ScopedLock can open another without blocking itself.
std::recursive_mutex& rexCallLock()
{
    static std::recursive_mutex m;
    return m;
}

struct RexState
{
    int users = 0;
    int status = 0;
    void* library = nullptr;
    std::string path;
    qlrex::Calls calls;
};

RexState& rexState()
{
    static RexState state;
    return state;
}

template <typename Fn>
bool rexResolve (void* library, const char* name, Fn& target)
{
    target = reinterpret_cast<Fn> (dlsym (library, name));
    return target != nullptr;
}
}

namespace qlrex
{
const char* defaultLibraryName()  { return "REX Shared Library.dll"; }

void setLibraryPath (const std::string& path)
{
    // A new path does not touch a library already loaded; it counts from the next acquire that
    // finds no users.
    std::lock_guard<std::mutex> guard (rexStateLock());
    rexState().path = path;
}

std::string getLibraryPath()
{
    std::lock_guard<std::mutex> guard (rexStateLock());
    return rexState().path.empty() ? std::string (defaultLibraryName()) : rexState().path;
}

int acquire()
{
    std::lock_guard<std::mutex> guard (rexStateLock());
    auto& s = rexState();
    // A failed load is counted too, so each acquire needs its release whatever it returned. Later
    // users get the stored status without a new attempt until the count is back at zero.
    if (s.users++ > 0)
        return s.status;

    const auto path = s.path.empty() ? std::string (defaultLibraryName()) : s.path;
    s.library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    s.status = 0;
    if (s.library == nullptr)
        return 0;

    // Resolved into a local table, so a library lacking a call leaves the shared table null.
    Calls c;
    const bool ok = rexResolve (s.library, "REXCreate", c.create) && rexResolve (s.library, "REXDelete", c.destroy)
                 && rexResolve (s.library, "REXGetInfo", c.getInfo) && rexResolve (s.library, "REXGetCreatorInfo", c.getCreatorInfo)
                 && rexResolve (s.library, "REXGetSliceInfo", c.getSliceInfo)
                 && rexResolve (s.library, "REXSetOutputSampleRate", c.setOutputSampleRate)
                 && rexResolve (s.library, "REXRenderSlice", c.renderSlice);
    if (! ok)
    {
        dlclose (s.library);
        s.library = nullptr;
        return 0;
    }
    s.calls = c;
    s.status = 1;
    return 1;
}

void release()
{
    std::lock_guard<std::mutex> guard (rexStateLock());
    auto& s = rexState();
    // A release without users is ignored and cannot push the count below zero.
    if (s.users == 0 || --s.users > 0)
        return;
    if (s.status == 1 && s.library != nullptr)
    {
        // Waits until no other thread holds the call lock, so the code is not unmapped under a
        // running call.
        std::lock_guard<std::recursive_mutex> calls (rexCallLock());
        s.calls = Calls();
        dlclose (s.library);
    }
    s.library = nullptr;
    s.status = 0;
}

int status()
{
    std::lock_guard<std::mutex> guard (rexStateLock());
    return rexState().users > 0 ? rexState().status : 0;
}

const Calls& calls()  { return rexState().calls; }
void lock()           { rexCallLock().lock(); }
void unlock()         { rexCallLock().unlock(); }
}
