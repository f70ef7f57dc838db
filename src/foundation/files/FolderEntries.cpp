#include "foundation/files/FolderEntries.h"
#include "platform/text/QLUTF8Text.h"

#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace
{
// Whole seconds, as juce::File gives them: a listed time compares equal to one read through it.
juce::Time folderEntryTime (const struct timespec& at)
{
    return juce::Time ((juce::int64) at.tv_sec * 1000);
}
}

juce::String escapedFileNameBytes (const char* bytes)
{
    juce::String shown;
    for (auto* p = reinterpret_cast<const unsigned char*> (bytes); *p != 0; ++p)
    {
        if (*p >= 0x20 && *p < 0x7f && *p != '\\')
            shown << (char) *p;
        else
            shown << "\\x" << juce::String::toHexString ((int) *p).paddedLeft ('0', 2);
    }
    return shown;
}

std::vector<FolderEntry> listFolderEntries (const juce::File& folder, bool withTimes)
{
    std::vector<FolderEntry> entries;
    DIR* listing = opendir (folder.getFullPathName().toRawUTF8());
    if (listing == nullptr)
        return entries;

    const int descriptor = dirfd (listing);

    while (const auto* item = readdir (listing))
    {
        const char* name = item->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;

        FolderEntry entry;
        entry.name = QLUTF8Text::toString (name);
        entry.nameIsUtf8 = QLUTF8Text::isValid (name, (int) std::strlen (name));
        entry.shownName = entry.nameIsUtf8 ? entry.name : escapedFileNameBytes (name);

        auto type = item->d_type;
        struct stat info;

        if (type == DT_UNKNOWN && fstatat (descriptor, name, &info, AT_SYMLINK_NOFOLLOW) == 0)
            type = S_ISLNK (info.st_mode) ? DT_LNK : (S_ISDIR (info.st_mode) ? DT_DIR : (S_ISREG (info.st_mode) ? DT_REG : DT_FIFO));

        entry.isLink = type == DT_LNK;

        if (withTimes || (type != DT_DIR && type != DT_REG))
        {
            if (fstatat (descriptor, name, &info, 0) == 0)
            {
                // A FIFO, socket or device is neither: opening one to read it can block for ever.
                entry.isDirectory = S_ISDIR (info.st_mode);
                entry.isFile = S_ISREG (info.st_mode);
                if (withTimes)
                {
                    entry.modified = folderEntryTime (info.st_mtim);
                    entry.accessed = folderEntryTime (info.st_atim);
                }
            }
        }
        else
        {
            entry.isDirectory = type == DT_DIR;
            entry.isFile = type == DT_REG;
        }

        entries.push_back (std::move (entry));
    }

    closedir (listing);
    return entries;
}
