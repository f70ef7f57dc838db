// The catalogue's saved log-ins (".tqlogins" in the support folder: one line per service address,
// a tab, the password enciphered under the application key) as the log-in panel reads them
// (QLDaemonConnector::loadSavedPassword, loadLastPassword: a regular file within its bound, each
// line's password deciphered), for a fixed address, the last typed one and the address of the
// input's first line; then a password stored for the fixed address, which reads back as stored.
#include "FuzzSupport.h"

#include "app/preferences/QLApplication.h"
#include "network/catalogue/QLDaemonConnector.h"

namespace
{
struct LoginsFuzzWorld
{
    LoginsFuzzWorld()
    {
        QLApplication::setSupportFolderOverride (qlfuzz::scratchFolder ("saved_logins").getChildFile ("support"));
        app = QLApplication::getInstance();
        file = QLDaemonConnector::getPasswordFile();
    }

    QLApplication::Ptr app;
    juce::File file;
};
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    static auto* world = new LoginsFuzzWorld();
    world->file.deleteFile();
    if (size > 0)
        qlfuzz::overwriteFile (world->file, data, size);

    const auto firstAddress = qlfuzz::text (data, size).upToFirstOccurrenceOf ("\t", false, false);
    QLDaemonConnector::loadSavedPassword (firstAddress);
    QLDaemonConnector::loadLastPassword();

    const juce::String address ("https://fuzz.example");
    QLDaemonConnector::loadSavedPassword (address);
    QLDaemonConnector::storePassword (address, "fuzz password");
    if (QLDaemonConnector::loadSavedPassword (address) != "fuzz password")
        __builtin_trap();
    return 0;
}
