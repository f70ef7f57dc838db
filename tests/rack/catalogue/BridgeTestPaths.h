#pragma once

#include "QLScopedEnvironment.h"
#include "QLTestSupport.h"

#include "rack/catalogue/QLPlugInHostBridge.h"

#include <cstdlib>

namespace bridgepaths
{
/** Line n of bridge-paths.txt (CMakeLists.txt): the bridge program, the test bridge, the
    faulty VST 3 plug-ins' folder. */
inline juce::File line (int n)
{
    const auto text = juce::File (qltest::testPath ("binary")).getChildFile ("bridge-paths.txt").loadFileAsString();
    return juce::File (juce::StringArray::fromLines (text)[n].trim());
}

inline juce::File editorHost()      { return line (0); }
inline juce::File testBridge()      { return line (1); }
inline juce::File faultyPlugIns()   { return line (2); }

/** Settings of a client of the given program, with a short connect wait unless asked. */
inline QLPlugInHostBridge::Settings settingsFor (const juce::File& program)
{
    auto settings = QLPlugInHostBridge::defaultSettings();
    settings.program = program;
    return settings;
}

using qltest::ScopedEnvironment;

/** A channel folder of the test's own (TMPDIR), so that no channel of another test run meets it. */
struct ChannelFolder
{
    qltest::TempFolder folder;
    ScopedEnvironment tmp { "TMPDIR", folder.get().getFullPathName() };
};
}
