#pragma once

#include <string>

/**
    The process's crash handler: on SIGSEGV, SIGBUS, SIGILL, SIGFPE or SIGABRT (pure virtual
    calls and std::terminate abort) it writes a dump "<uuid>.dmp" into the dump folder (a fresh
    version-4 UUID; the file is created exclusively, mode 0600) holding the signal, the fault
    address, the registers, the stack frames and the process's memory map, writes
    "Crash Log:<path>\r\n" to the log descriptor, then restores the default action and raises
    the signal again so the process still dies as it would have.

    The handler runs on an alternate stack (a stack overflow still gets its dump) and calls only
    async-signal-safe functions. One handler exists per process: installing again while one is
    installed does nothing; uninstalling restores the handlers that were there before.
*/
class QLCrashHandler
{
public:
    /** True when this call installed it. logFile may be empty (no log line). */
    static bool install (const std::string& dumpFolder, const std::string& logFile);
    static void uninstall();
    static bool isInstalled();
};
