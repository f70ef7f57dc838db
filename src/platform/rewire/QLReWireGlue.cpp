/*
 * Finds the ReWire library on disk, loads it on the first open and forwards open and close to it.
 * Callers reach the glue through current(), which prefers an installed one and otherwise builds
 * the dynamic one on first use. The handle and the table of resolved functions are set and dropped
 * together, so a loaded library has a complete table once open has got past its loading step. A
 * successful close, a refused first open or destruction unloads it again.
 */
#include "platform/rewire/QLReWireGlue.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>

namespace
{
// Not owned: whoever installs a glue keeps it alive until another one, or null, is installed. Null
// selects the dynamic glue.
std::atomic<QLReWireGlue*> installedGlue { nullptr };

// The library's own entry points, as this glue calls them.
using OpenImp = int (*) (int deviceVersion);
using CloseImp = int (*) (int flags);
using AnyImp = void (*)();

const char* const libraryNames[] = { "ReWireDebug.so", "ReWireBeta.so", "ReWire.so" };
}

// Only open and close have a real signature, as they are called here. The others are tested for
// presence alone and would need their proper type before a call.
struct QLDynamicReWireGlue::Functions
{
    OpenImp open = nullptr;
    AnyImp isCloseOK = nullptr;
    CloseImp close = nullptr;
    AnyImp isMixerAppRunning = nullptr, comCreate = nullptr, comCheckConnection = nullptr,
           comDestroy = nullptr, comDoesMessageFit = nullptr, comSend = nullptr, comRead = nullptr,
           comBytesAvailable = nullptr;
};

QLReWireGlue& QLReWireGlue::current()
{
    if (auto* glue = installedGlue.load())
        return *glue;
    static QLDynamicReWireGlue dynamic;
    return dynamic;
}

void QLReWireGlue::install (QLReWireGlue* glue)
{
    installedGlue.store (glue);
}

std::string QLReWireGlue::libraryFolder()
{
    const char* configured = std::getenv ("QL_PROGRAM_FILES");
    // A variable that is set but empty counts as unset, so root is never empty and back() below is
    // valid. With or without a trailing slash the setting gives the same folder.
    std::string root = configured != nullptr && *configured != 0 ? configured : "/usr/local/lib";
    if (root.back() != '/')
        root += '/';
    return root + "Propellerhead Software/ReWire/";
}

QLDynamicReWireGlue::~QLDynamicReWireGlue()
{
    unload();
}

void QLDynamicReWireGlue::unload()
{
    // These pointers lead into the library, so they go before it is closed. isOpen is not touched
    // here: close() clears it first, and open() unloads only while it is false.
    functions.reset();
    if (library != nullptr)
        dlclose (library);
    library = nullptr;
}

int QLDynamicReWireGlue::open (int deviceVersion)
{
    if (library == nullptr)
    {
        const auto folder = libraryFolder();
        // The first name that loads wins. If none does, library is left null and a later open
        // searches again.
        for (const char* name : libraryNames)
            if ((library = dlopen ((folder + name).c_str(), RTLD_NOW | RTLD_LOCAL)) != nullptr)
                break;
        if (library == nullptr)
            return errorLibraryNotFound;

        auto found = std::make_unique<Functions>();
        auto resolve = [this] (const char* name) { return dlsym (library, name); };
        found->open = reinterpret_cast<OpenImp> (resolve ("RWDOpenImp"));
        found->isCloseOK = reinterpret_cast<AnyImp> (resolve ("RWDIsCloseOKImp"));
        found->close = reinterpret_cast<CloseImp> (resolve ("RWDCloseImp"));
        found->isMixerAppRunning = reinterpret_cast<AnyImp> (resolve ("RWIsReWireMixerAppRunningImp"));
        found->comCreate = reinterpret_cast<AnyImp> (resolve ("RWDComCreateImp"));
        found->comCheckConnection = reinterpret_cast<AnyImp> (resolve ("RWDComCheckConnectionImp"));
        found->comDestroy = reinterpret_cast<AnyImp> (resolve ("RWDComDestroyImp"));
        found->comDoesMessageFit = reinterpret_cast<AnyImp> (resolve ("RWDComDoesMessageFitImp"));
        found->comSend = reinterpret_cast<AnyImp> (resolve ("RWDComSendImp"));
        found->comRead = reinterpret_cast<AnyImp> (resolve ("RWDComReadImp"));
        found->comBytesAvailable = reinterpret_cast<AnyImp> (resolve ("RWDComBytesAvailableImp"));

        const bool complete = found->open && found->isCloseOK && found->close && found->isMixerAppRunning
                           && found->comCreate && found->comCheckConnection && found->comDestroy
                           && found->comDoesMessageFit && found->comSend && found->comRead && found->comBytesAvailable;
        functions = std::move (found);
        // One missing function rejects the whole library, so the calls below need no null checks
        // of their own.
        if (! complete)
        {
            unload();
            return errorFunctionMissing;
        }
    }

    // A refused open leaves the library loaded only when an earlier open holds it.
    const int result = functions->open (deviceVersion);
    if (result == 1)
        isOpen = true;
    else if (! isOpen)
        unload();
    return result;
}

int QLDynamicReWireGlue::close()
{
    // With nothing loaded there is no link to end, so a repeated close also answers 1.
    if (library == nullptr || functions == nullptr)
        return 1;
    const int result = functions->close (0);
    // On any other answer the library stays loaded and isOpen keeps its value, so the device can
    // try closing again.
    if (result == 1)
    {
        isOpen = false;
        unload();
    }
    return result;
}
