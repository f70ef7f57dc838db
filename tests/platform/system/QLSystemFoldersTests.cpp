#include "QLScopedEnvironment.h"
#include "QLTestSupport.h"
#include "ExternalTool.h"

#include "platform/system/QLSystemFolders.h"

namespace qltest
{
// Folders the environment names (XDG_CACHE_HOME, HOME, QL_COMMON_APPDATA) in a path beyond ASCII
// are those very folders, as the directory lists their names' bytes: the text of the environment
// is UTF-8, not 8-bit text read one byte a character.
TEST (QLSystemFolders, FoldersTheEnvironmentNamesBeyondASCIIAreThoseFolders)
{
    TempFolder base;
    const auto name = juce::String::fromUTF8 ("Caf\xc3\xa9 \xe2\x80\x93 \xe9\x9b\xa8 \xf0\x9f\x94\x94");
    const auto named = base.child (name);
    ASSERT_TRUE (named.createDirectory());

    {
        ScopedEnvironment cache ("XDG_CACHE_HOME", named.getFullPathName().toRawUTF8());
        EXPECT_EQ (QLSystemFolders::userCacheFolder().getFullPathName(), named.getChildFile ("REVedoDuru").getFullPathName());
    }
    {
        ScopedEnvironment cache ("XDG_CACHE_HOME", nullptr);
        ScopedEnvironment home ("HOME", named.getFullPathName().toRawUTF8());
        EXPECT_EQ (QLSystemFolders::userCacheFolder().getFullPathName(), named.getChildFile (".cache/REVedoDuru").getFullPathName());
    }
    {
        ScopedEnvironment common ("QL_COMMON_APPDATA", named.getFullPathName().toRawUTF8());
        EXPECT_EQ (QLSystemFolders::commonApplicationData().getFullPathName(), named.getFullPathName());
    }

    // Nothing else was made beside the named folder: its name is the only one, in its bytes.
    juce::String listed;
    ASSERT_TRUE (runToolOrFail ({ "python3", "-c", "import os, sys\nfor n in os.listdir (os.fsencode (sys.argv[1])): print (n.hex())",
                                  base.get().getFullPathName() }, &listed));
    EXPECT_EQ (listed.trim(), juce::String::toHexString (name.toRawUTF8(), (int) name.getNumBytesAsUTF8(), 0));
}
}
