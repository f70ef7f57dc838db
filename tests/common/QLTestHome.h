#pragma once

#include "QLJuce.h"

#include <string>

namespace qltest
{
/**
    A home folder of the test process's own, made by the test main before gtest, the X server or
    JUCE is touched, so that nothing a test runs (the preferences model, the log, the metrics
    stores, the program it starts) reads or writes the files of the user who runs the tests.

    It is a fresh folder "qltest-home-XXXXXX" in the temporary folder ($TMPDIR, else /tmp), and
    the environment points into it: HOME, XDG_CONFIG_HOME (.config), XDG_DATA_HOME (.local/share),
    XDG_STATE_HOME (.local/state), XDG_CACHE_HOME (.cache), XDG_RUNTIME_DIR (run, mode 0700: the
    single-instance socket and the scan crash marker), QL_COMMON_APPDATA (common, empty) and
    MYSQL_UNIX_PORT (a socket nobody listens on, so a MySQL connection that names no socket never
    reaches a server of the machine's), ALSA_CONFIG_PATH (asound.conf, which names no sound
    device: the programs a test starts play into their Null device, whatever sound set-up the
    machine has) and, unless set, SQLITE_TMPDIR (tmp: SQLite's temporary
    files) and GSETTINGS_BACKEND (memory: the desktop helpers a test starts write no settings). TMPDIR points at a second fresh folder beside it, "qltest-tmp-XXXXXX" (mode 0755;
    under /tmp when the user's temporary folder is private to the user, so that a test's child
    that drops to another user reaches it), so the program's private temporary folder is the
    process's own. The user's real home is kept
    in QL_TEST_REAL_HOME.
    QL_SHM_EVENT_TAG (unless set) is the home's folder name, which the shared-memory channels'
    wake-up events carry, so that channels of one name in test processes side by side do not
    share them.
    Processes started by a test inherit all of it; a test executable that finds QL_TEST_REAL_HOME
    set and HOME elsewhere was started by a test and keeps the home it was given.

    The folders go when the process ends, however it ends (a small process started with them
    removes them once this one has gone, with every name in /dev/shm that holds the tag: what
    an end killed before it closed its channel left), unless QL_TEST_KEEP_HOME is set in the environment or
    a test calls keepTestHome(); a kept folder's path is printed on the standard error.
*/
class ThrowawayHome
{
public:
    ThrowawayHome();
    ~ThrowawayHome();

private:
    std::string folder;   // empty when the home was inherited (or could not be made)
    std::string temporary;   // the process's TMPDIR, beside the home
    JUCE_DECLARE_NON_COPYABLE (ThrowawayHome)
};

/** Whether every folder from the root down to this one lets other users through. */
bool othersCanEnter (const std::string& folder);

/** The home folder the process runs with (HOME). */
juce::File testHome();

/** The home folder of the user who started the tests (QL_TEST_REAL_HOME), which no test may
    touch; only for the test that checks that nothing was written there. */
juce::File realHome();

/** Keeps the process's throwaway home after it ends, for a look at what a test left there. */
void keepTestHome();
}
