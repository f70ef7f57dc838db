/*
 * Creates and replaces files with access for their user alone. Both writePrivateFile forms end in
 * writeFileWhole, while makePrivateFile works on a file descriptor and leaves existing content
 * alone.
 */
#include "app/preferences/QLPrivateFile.h"
#include "platform/files/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QLPrivateFile
{
juce::Result writePrivateFile (const juce::File& target, const juce::String& text)
{
    return writePrivateFile (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::Result writePrivateFile (const juce::File& target, const void* data, size_t size)
{
    if (! target.getParentDirectory().createDirectory())
        return juce::Result::fail ("Unable to make the folder " + target.getParentDirectory().getFullPathName());
    return writeFileWhole (target, [data, size] (juce::OutputStream& out)
    {
        return out.write (data, size);
    }, QLReplacementCopy::Attributes::userOnly);
}

bool makePrivateFile (const juce::File& file)
{
    // There is no O_TRUNC, so an existing file keeps its bytes; O_NOFOLLOW makes the call fail
    // when the path's last part is a symbolic link.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;

    // The mode given to open counts only for a newly created file.
    const bool changed = ::fchmod (fd, 0600) == 0;
    ::close (fd);
    return changed;
}
}
