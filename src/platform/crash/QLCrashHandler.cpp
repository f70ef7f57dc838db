/*
 * Turns a fatal signal into a dump file. Installing fills one static record with the dump folder,
 * the log descriptor, the alternate stack and the earlier signal actions. The handler can
 * interrupt the program at any instruction, so it only reads that record, builds its text in local
 * buffers and writes straight to descriptors. Uninstalling undoes these steps and makes a new
 * install possible.
 */
#include "platform/crash/QLCrashHandler.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/random.h>
#include <ucontext.h>
#include <unistd.h>

namespace
{
const int crashSignals[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT };
constexpr int numCrashSignals = (int) (sizeof (crashSignals) / sizeof (crashSignals[0]));

// Everything the handler needs is prepared at install time: no allocation happens in it.
struct CrashHandlerState
{
    bool installed = false;
    char dumpFolder[4096] = {};
    int logDescriptor = -1;
    // Parallel to crashSignals: entry i is the earlier action of signal i in that list.
    struct sigaction previous[numCrashSignals] = {};
    stack_t previousStack {};
    void* altStack = nullptr;
};

CrashHandlerState crashState;

// write may take only part of the text, so the loop goes on from where it stopped and retries
// after an interruption. Any other failure is dropped silently, as the handler has nobody to tell.
void crashWrite (int fd, const char* text)
{
    auto length = std::strlen (text);

    while (length > 0)
    {
        auto written = ::write (fd, text, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        length -= (size_t) written;
    }
}

// Fills from the right and pads with zeros: 0x1f in 4 digits is "001f". The buffer needs digits +
// 1 characters.
void crashHex (char* out, unsigned long long value, int digits)
{
    static const char hex[] = "0123456789abcdef";
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        out[i] = hex[value & 15];
    out[digits] = 0;
}

void crashWriteHexLine (int fd, const char* name, unsigned long long value)
{
    char number[20];
    crashHex (number, value, 16);
    crashWrite (fd, name);
    crashWrite (fd, "=0x");
    crashWrite (fd, number);
    crashWrite (fd, "\n");
}

// Needs room for 37 characters: 32 hex digits, 4 dashes and the terminator.
void crashMakeUuid (char* out)
{
    unsigned char bytes[16] = {};
    // GRND_NONBLOCK makes the call fail rather than wait for entropy in a dying process; the bytes
    // then come from the process id.
    ssize_t got = ::getrandom (bytes, sizeof (bytes), GRND_NONBLOCK);
    if (got != (ssize_t) sizeof (bytes))
        for (int i = 0; i < 16; ++i)
            bytes[i] = (unsigned char) (::getpid() * 31 + i * 97);

    // Sets the version and variant bits of a version-4 UUID: a byte 0xab becomes 0x4b here, and
    // 0xff becomes 0xbf in the next line.
    bytes[6] = (unsigned char) ((bytes[6] & 0x0f) | 0x40);
    bytes[8] = (unsigned char) ((bytes[8] & 0x3f) | 0x80);

    static const char hex[] = "0123456789abcdef";
    int pos = 0;
    for (int i = 0; i < 16; ++i)
    {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out[pos++] = '-';
        out[pos++] = hex[bytes[i] >> 4];
        out[pos++] = hex[bytes[i] & 15];
    }
    out[pos] = 0;
}

void crashCopyFile (int to, const char* path)
{
    int from = ::open (path, O_RDONLY | O_CLOEXEC);
    if (from < 0)
        return;

    char buffer[4096];
    for (;;)
    {
        auto got = ::read (from, buffer, sizeof (buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        if (::write (to, buffer, (size_t) got) != got)
            break;
    }
    ::close (from);
}

void crashSignalHandler (int signal, siginfo_t* info, void* context)
{
    char uuid[40];
    crashMakeUuid (uuid);

    // The longest folder fits: 4095 + 1 for the slash + 36 for the UUID + 4 for ".dmp" + 1 for the
    // terminator is 4137.
    char path[4200];
    path[0] = 0;
    std::strncat (path, crashState.dumpFolder, sizeof (path) - 1);
    std::strncat (path, "/", sizeof (path) - std::strlen (path) - 1);
    std::strncat (path, uuid, sizeof (path) - std::strlen (path) - 1);
    std::strncat (path, ".dmp", sizeof (path) - std::strlen (path) - 1);

    // O_EXCL refuses an existing name, so an earlier dump is not overwritten. If the open fails,
    // the log line is skipped too, but the signal is still raised again.
    int dump = ::open (path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

    if (dump >= 0)
    {
        crashWriteHexLine (dump, "signal", (unsigned long long) signal);
        crashWriteHexLine (dump, "address", (unsigned long long) (info != nullptr ? info->si_addr : nullptr));

       #if defined (__x86_64__)
        if (auto* uc = static_cast<ucontext_t*> (context))
        {
            // The order must follow the gregs indices of glibc's ucontext, since each name is
            // paired with a register by position alone.
            static const char* const names[] = { "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15", "rdi", "rsi",
                                                  "rbp", "rbx", "rdx", "rax", "rcx", "rsp", "rip" };
            for (int i = 0; i < (int) (sizeof (names) / sizeof (names[0])); ++i)
                crashWriteHexLine (dump, names[i], (unsigned long long) uc->uc_mcontext.gregs[i]);
        }
       #else
        (void) context;
       #endif

        crashWrite (dump, "frames:\n");
        void* frames[64];
        int count = ::backtrace (frames, 64);
        ::backtrace_symbols_fd (frames, count, dump);
        crashWrite (dump, "maps:\n");
        // The map lets the raw frame addresses be matched to the modules they were loaded from.
        crashCopyFile (dump, "/proc/self/maps");
        ::close (dump);

        if (crashState.logDescriptor >= 0)
        {
            crashWrite (crashState.logDescriptor, "Crash Log:");
            crashWrite (crashState.logDescriptor, path);
            crashWrite (crashState.logDescriptor, "\r\n");
        }
    }

    // The signal is blocked while its handler runs, so the raised one stays pending and takes the
    // default action once the handler returns.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset (&fallback.sa_mask);
    ::sigaction (signal, &fallback, nullptr);
    ::raise (signal);
}
}

bool QLCrashHandler::install (const std::string& dumpFolder, const std::string& logFile)
{
    // A folder of exactly 4096 characters is refused as well, leaving room for the terminator.
    if (crashState.installed || dumpFolder.size() >= sizeof (crashState.dumpFolder))
        return false;

    // The copy below brings no terminator, and a longer folder from an earlier install would leave
    // its tail.
    std::memset (crashState.dumpFolder, 0, sizeof (crashState.dumpFolder));
    std::memcpy (crashState.dumpFolder, dumpFolder.data(), dumpFolder.size());
    // Without O_CREAT the log must already exist; if it cannot be opened, installing still
    // succeeds and no log line is written.
    crashState.logDescriptor = logFile.empty() ? -1 : ::open (logFile.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);

    // backtrace() loads libgcc on first use, which is not safe inside the handler: do it now.
    void* warmUp[1];
    ::backtrace (warmUp, 1);

    const size_t stackSize = 64 * 1024;
    crashState.altStack = ::operator new (stackSize);
    stack_t stack {};
    stack.ss_sp = crashState.altStack;
    stack.ss_size = stackSize;
    ::sigaltstack (&stack, &crashState.previousStack);

    struct sigaction action {};
    action.sa_sigaction = crashSignalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset (&action.sa_mask);

    // The handlers go in last, when everything they read is ready.
    for (int i = 0; i < numCrashSignals; ++i)
        ::sigaction (crashSignals[i], &action, &crashState.previous[i]);

    crashState.installed = true;
    return true;
}

void QLCrashHandler::uninstall()
{
    if (! crashState.installed)
        return;

    // The earlier actions return before the stack is freed, so the handler cannot be started on
    // released memory. sigaltstack acts on the calling thread, so this belongs on the thread that
    // installed.
    for (int i = 0; i < numCrashSignals; ++i)
        ::sigaction (crashSignals[i], &crashState.previous[i], nullptr);

    ::sigaltstack (&crashState.previousStack, nullptr);
    ::operator delete (crashState.altStack);
    crashState.altStack = nullptr;

    if (crashState.logDescriptor >= 0)
        ::close (crashState.logDescriptor);

    crashState.logDescriptor = -1;
    crashState.installed = false;
}

bool QLCrashHandler::isInstalled()
{
    return crashState.installed;
}
