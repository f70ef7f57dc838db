// The interposed calls take the system's own types: no large-file renaming of them here.
#undef _FILE_OFFSET_BITS

#include "QLFaultInjection.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace
{
// Skip and count are measured per rule, so each armed rule keeps its own tally of the calls it has
// met, apart from the totals over all rules.
struct ArmedRule
{
    qlfault::Rule rule;
    int matched = 0;
};

// Made at their first use: the rules of a preloaded library are armed by its constructor, which
// may run before this file's static objects would be made.
std::mutex& ruleLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<ArmedRule>& rules()
{
    static std::vector<ArmedRule> armedRules;
    return armedRules;
}
std::atomic<bool> armed { false };
std::atomic<int> failed { 0 }, matched { 0 };

// Looks past this library for the definition that would be used without it. Calling the function
// by its plain name would enter the wrapper again, without end.
template <typename Function>
Function next (const char* name)
{
    return reinterpret_cast<Function> (::dlsym (RTLD_NEXT, name));
}

bool underFolder (const char* path, const std::string& folder)
{
    // A rename's second name may be null. An empty folder has length 0 and would match absolute
    // paths, since index 0 then holds the slash looked for.
    if (path == nullptr || folder.empty())
        return false;
    // With the folder "/t/a" (4 characters), "/t/a/x" matches, "/t/ab" fails on the 'b' at index
    // 4, and "/t/a/" fails because nothing follows the slash. An equal prefix proves the path is
    // at least n long, so path[n] can be read.
    const auto n = folder.size();
    // Files inside the folder, not the folder itself (a writer's fsync of the folder after its
    // rename is no write of the file).
    return std::strncmp (path, folder.c_str(), n) == 0 && path[n] == '/' && path[n + 1] != '\0';
}

bool descriptorUnder (int fd, const std::string& folder)
{
    char link[64], path[4096];
    std::snprintf (link, sizeof (link), "/proc/self/fd/%d", fd);
    // readlink adds no terminator, so one byte is kept back for it. The link of a pipe reads like
    // "pipe:[123]", which has no leading slash and so lies under no absolute folder.
    const auto length = ::readlink (link, path, sizeof (path) - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    return underFolder (path, folder);
}

/** Whether this call is to fail; sets errno when it is. */
bool shouldFail (qlfault::Call call, int fd, const char* path, const char* otherPath)
{
    if (! armed.load())
        return false;
    // The folder check can change errno through readlink, and a call that goes through must not
    // show that to its caller.
    const int savedErrno = errno;
    // The lock is not recursive. An interposed call made while it is held, even a debugging
    // fwrite, would come back here and lock it again.
    std::lock_guard<std::mutex> guard (ruleLock());
    for (auto& armedRule : rules())
    {
        const auto& rule = armedRule.rule;
        if (rule.call != call)
            continue;
        // A path means a rename, where either name counts. The descriptor calls pass null and are
        // judged by what fd refers to.
        const bool applies = path != nullptr ? (underFolder (path, rule.folder) || underFolder (otherPath, rule.folder))
                                             : descriptorUnder (fd, rule.folder);
        errno = savedErrno;
        if (! applies)
            continue;
        ++matched;
        // The index counts from 0: skip 2 and count 1 let calls 0 and 1 through, fail call 2 and
        // let the rest through. Both outcomes return here, so later rules do not count this call.
        const int index = armedRule.matched++;
        if (index < rule.skip || (rule.count >= 0 && index >= rule.skip + rule.count))
            return false;
        ++failed;
        errno = rule.error;
        return true;
    }
    return false;
}

int errorNamed (const char* text)
{
    if (std::strcmp (text, "EIO") == 0)
        return EIO;
    if (std::strcmp (text, "ENOSPC") == 0)
        return ENOSPC;
    return std::atoi (text);
}

/** QL_FAULT=call:error:folder[:skip[:count]] for a program started with the library preloaded. */
__attribute__ ((constructor)) void armFromEnvironment()
{
    const char* spec = std::getenv ("QL_FAULT");
    if (spec == nullptr || *spec == '\0')
        return;
    char call[16] = {}, error[16] = {}, folder[2048] = {};
    int skip = 0, count = -1;
    // Each width is one less than its array, for the terminator. The colon separates fields, so a
    // folder holding one is cut there. "write:EIO:/t/a:2" fills four fields and leaves count at
    // -1: every write from the third on fails.
    if (std::sscanf (spec, "%15[^:]:%15[^:]:%2047[^:]:%d:%d", call, error, folder, &skip, &count) < 3)
        return;
    qlfault::Rule r;
    // A name that matches none of these leaves the rule at its default call, write.
    for (auto c : { qlfault::Call::write, qlfault::Call::fsync, qlfault::Call::close, qlfault::Call::rename })
        if (std::strcmp (call, qlfault::nameOf (c)) == 0)
            r.call = c;
    r.error = errorNamed (error);
    r.folder = folder;
    r.skip = skip;
    r.count = count;
    qlfault::arm (r);
}
} // namespace

namespace qlfault
{
void arm (const Rule& rule)
{
    arm (std::vector<Rule> { rule });
}

void arm (const std::vector<Rule>& newRules)
{
    std::lock_guard<std::mutex> guard (ruleLock());
    rules().clear();
    for (auto rule : newRules)
    {
        // underFolder looks for the slash right after the folder's text, so "/t/a/" has to become
        // "/t/a" or its files would not match.
        while (rule.folder.size() > 1 && rule.folder.back() == '/')
            rule.folder.pop_back();
        if (! rule.folder.empty())
            rules().push_back ({ rule, 0 });
    }
    failed = 0;
    matched = 0;
    // Set last, once rules and counters are ready, and false when no rule with a folder was given.
    armed = ! rules().empty();
}

// Clears just the flag. Rules and counters stay until the next arm, so failures() and matches()
// can still be read afterwards.
void disarm()
{
    std::lock_guard<std::mutex> guard (ruleLock());
    armed = false;
}

int failures()  { return failed.load(); }
int matches()   { return matched.load(); }

const char* nameOf (Call call)
{
    switch (call)
    {
        case Call::write:  return "write";
        case Call::fsync:  return "fsync";
        case Call::close:  return "close";
        case Call::rename: return "rename";
    }
    return "?";
}
} // namespace qlfault

//==============================================================================
extern "C"
{
ssize_t write (int fd, const void* data, size_t size)
{
    static const auto real = next<ssize_t (*) (int, const void*, size_t)> ("write");
    return shouldFail (qlfault::Call::write, fd, nullptr, nullptr) ? -1 : real (fd, data, size);
}

// The stdio writes of a caller (libc's own calls of write inside fwrite are not interposable).
size_t fwrite (const void* data, size_t size, size_t count, FILE* stream)
{
    static const auto real = next<size_t (*) (const void*, size_t, size_t, FILE*)> ("fwrite");
    return stream != nullptr && shouldFail (qlfault::Call::write, ::fileno (stream), nullptr, nullptr) ? 0 : real (data, size, count, stream);
}

ssize_t pwrite (int fd, const void* data, size_t size, off_t offset)
{
    static const auto real = next<ssize_t (*) (int, const void*, size_t, off_t)> ("pwrite");
    return shouldFail (qlfault::Call::write, fd, nullptr, nullptr) ? -1 : real (fd, data, size, offset);
}

ssize_t pwrite64 (int fd, const void* data, size_t size, off64_t offset)
{
    static const auto real = next<ssize_t (*) (int, const void*, size_t, off64_t)> ("pwrite64");
    return shouldFail (qlfault::Call::write, fd, nullptr, nullptr) ? -1 : real (fd, data, size, offset);
}

ssize_t writev (int fd, const struct iovec* parts, int n)
{
    static const auto real = next<ssize_t (*) (int, const struct iovec*, int)> ("writev");
    return shouldFail (qlfault::Call::write, fd, nullptr, nullptr) ? -1 : real (fd, parts, n);
}

int fsync (int fd)
{
    static const auto real = next<int (*) (int)> ("fsync");
    return shouldFail (qlfault::Call::fsync, fd, nullptr, nullptr) ? -1 : real (fd);
}

// Counted as Call::fsync, so both ways of syncing use up the same skip and count.
int fdatasync (int fd)
{
    static const auto real = next<int (*) (int)> ("fdatasync");
    return shouldFail (qlfault::Call::fsync, fd, nullptr, nullptr) ? -1 : real (fd);
}

int close (int fd)
{
    static const auto real = next<int (*) (int)> ("close");
    // Asked before the real close, while /proc/self/fd still has the descriptor's link.
    if (shouldFail (qlfault::Call::close, fd, nullptr, nullptr))
    {
        // The real close may set errno itself, and the caller must see the rule's error.
        const int error = errno;
        real (fd);
        errno = error;
        return -1;
    }
    return real (fd);
}

int rename (const char* from, const char* to)
{
    static const auto real = next<int (*) (const char*, const char*)> ("rename");
    // A null name is passed on as "" because shouldFail takes a null path for a descriptor call
    // and would look up fd -1. The real rename still gets the caller's own pointer.
    return shouldFail (qlfault::Call::rename, -1, from != nullptr ? from : "", to) ? -1 : real (from, to);
}

int renameat (int fromFolder, const char* from, int toFolder, const char* to)
{
    static const auto real = next<int (*) (int, const char*, int, const char*)> ("renameat");
    return shouldFail (qlfault::Call::rename, -1, from != nullptr ? from : "", to) ? -1 : real (fromFolder, from, toFolder, to);
}

int renameat2 (int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    static const auto real = next<int (*) (int, const char*, int, const char*, unsigned int)> ("renameat2");
    return shouldFail (qlfault::Call::rename, -1, from != nullptr ? from : "", to) ? -1 : real (fromFolder, from, toFolder, to, flags);
}
}
