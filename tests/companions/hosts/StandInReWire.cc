// A stand-in for the ReWire library that host and device share: the eleven functions the
// device's glue resolves. Opening answers 1, then 6 (already open) until it is closed;
// QL_TEST_REWIRE_OPEN and QL_TEST_REWIRE_CLOSE make open and close answer other codes.

#include <cstdio>
#include <cstdlib>

namespace
{
bool isOpen = false;

int configured (const char* name, int fallback)
{
    const char* value = std::getenv (name);
    return value != nullptr && *value != 0 ? std::atoi (value) : fallback;
}
}

#define STANDIN_EXPORT extern "C" __attribute__ ((visibility ("default")))

STANDIN_EXPORT int RWDOpenImp (int deviceVersion)
{
    std::printf ("RWDOpenImp %d\n", deviceVersion);
    std::fflush (stdout);
    if (isOpen)
        return 6;
    const int result = configured ("QL_TEST_REWIRE_OPEN", 1);
    isOpen = result == 1;
    return result;
}

STANDIN_EXPORT int RWDCloseImp (int flags)
{
    std::printf ("RWDCloseImp %d\n", flags);
    std::fflush (stdout);
    const int result = configured ("QL_TEST_REWIRE_CLOSE", 1);
    if (result == 1)
        isOpen = false;
    return result;
}

STANDIN_EXPORT int RWDIsCloseOKImp() { return 1; }
STANDIN_EXPORT int RWIsReWireMixerAppRunningImp() { return 1; }
STANDIN_EXPORT int RWDComCreateImp() { return 0; }
STANDIN_EXPORT int RWDComCheckConnectionImp() { return 0; }
STANDIN_EXPORT int RWDComDestroyImp() { return 0; }
STANDIN_EXPORT int RWDComDoesMessageFitImp() { return 0; }
STANDIN_EXPORT int RWDComSendImp() { return 0; }
STANDIN_EXPORT int RWDComReadImp() { return 0; }
STANDIN_EXPORT int RWDComBytesAvailableImp() { return 0; }
