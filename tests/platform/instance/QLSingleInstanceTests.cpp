#include "QLTestSupport.h"

#include "platform/instance/QLSingleInstance.h"

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
TEST (QLSingleInstance, ASecondLaunchHandsItsCommandLineToTheFirst)
{
    juce::ScopedJuceInitialiser_GUI gui;
    qltest::TempFolder folder;
    juce::StringArray received;

    QLSingleInstance first ("qltest", folder.get().getFullPathName());
    ASSERT_TRUE (first.becomePrimary ([&] (const juce::String& line) { received.add (line); }));

    QLSingleInstance second ("qltest", folder.get().getFullPathName());
    EXPECT_FALSE (second.becomePrimary ({}));
    EXPECT_TRUE (second.forward (juce::String::fromUTF8 ("\"/sounds/caf\xc3\xa9.wav\"")));
    EXPECT_TRUE (second.forward (""));

    EXPECT_TRUE (qltest::waitUntil ([&] { return received.size() == 2; }));
    EXPECT_EQ (received[0], juce::String::fromUTF8 ("\"/sounds/caf\xc3\xa9.wav\""));
    EXPECT_EQ (received[1], "");
}

TEST (QLSingleInstance, ASocketLeftByADeadInstanceIsTakenOver)
{
    juce::ScopedJuceInitialiser_GUI gui;
    qltest::TempFolder folder;
    QLSingleInstance instance ("qltest", folder.get().getFullPathName());

    // A bound socket whose process is gone: the file stays and refuses connections.
    {
        int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strcpy (address.sun_path, instance.getSocketPath().toRawUTF8());
        ASSERT_EQ (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
        ::close (fd);
    }
    ASSERT_TRUE (juce::File (instance.getSocketPath()).exists());

    EXPECT_TRUE (instance.becomePrimary ({}));
    QLSingleInstance later ("qltest", folder.get().getFullPathName());
    EXPECT_FALSE (later.becomePrimary ({}));
}

TEST (QLSingleInstance, TheSocketIsNamedForTheUserAndGoesWithTheInstance)
{
    qltest::TempFolder folder;
    juce::String path;
    {
        QLSingleInstance instance ("qltest", folder.get().getFullPathName());
        path = instance.getSocketPath();
        EXPECT_EQ (path, folder.get().getFullPathName() + "/qltest-" + juce::String ((int) ::getuid()) + ".sock");
        EXPECT_TRUE (instance.becomePrimary ({}));
        EXPECT_TRUE (juce::File (path).exists());
    }
    EXPECT_FALSE (juce::File (path).exists());
}
}
