#pragma once

#include "QLJuce.h"

/** Where the program's own files are.

    In a build tree they lie beside the executable: its Resources folder, the bridge program and
    the companion libraries. Installed (cmake --install, the Debian package), they lie where the
    Filesystem Hierarchy Standard puts them: the executable in <prefix>/bin, the bridge and the
    companion libraries in <prefix>/lib/<package>, and the program's data (Resources) in
    <prefix>/share/<package>. The executable is the one the kernel runs (/proc/self/exe), so a
    program started through PATH or a symbolic link finds its files all the same. Any thread. */
class QLProgramFiles
{
public:
    /** The running executable, symbolic links followed. */
    static juce::File executable();

    /** True when the executable runs from an installation: it sits in a folder "bin" beside
        which "share/<package>" exists, and no Resources folder lies beside it. */
    static bool isInstalled();

    /** The folder of the program's data: the one holding "Resources" (the executable's own
        folder in a build tree, <prefix>/share/<package> installed). */
    static juce::File programFolder();

    /** The folder of the programs and libraries that come with it (the bridge, the companion
        libraries, Lua's C modules): the executable's own folder in a build tree,
        <prefix>/lib/<package> installed. */
    static juce::File companionFolder();

    /** The folder name under lib/ and share/ that an installation uses. */
    static juce::String packageName();
};
