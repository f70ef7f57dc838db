#include "network/services/QLDaemonConnector.h"

#include "app/services/QLApplication.h"
#include "scripting/services/LuaClassBinder.h"
#include "scripting/services/LuaUtils.h"

#include <lua.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
int daemonNothing (lua_State*)  { return 0; }

// One line per login: address, tab, user, tab, password; the file is written whole through a
// temporary of mode 0600, so it is never readable by others, not even for a moment.
juce::StringArray readPasswordLines()
{
    juce::StringArray lines;
    lines.addLines (QLDaemonConnector::getPasswordFile().loadFileAsString());
    lines.removeEmptyStrings();
    return lines;
}

bool writePasswordLines (const juce::StringArray& lines)
{
    const auto target = QLDaemonConnector::getPasswordFile();
    const auto temporary = target.getSiblingFile (target.getFileName() + ".new");
    const auto text = lines.joinIntoString ("\n") + "\n";

    const int fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    ::fchmod (fd, S_IRUSR | S_IWUSR);
    const auto* bytes = text.toRawUTF8();
    const auto size = (ssize_t) text.getNumBytesAsUTF8();
    const bool written = ::write (fd, bytes, (size_t) size) == size;
    ::close (fd);
    return written && temporary.moveFileTo (target);
}
}

QLDaemonConnector* QLDaemonConnector::getInstance()
{
    static QLDaemonConnector* instance = new QLDaemonConnector();
    return instance;
}

int QLDaemonConnector::setUseEncryption (lua_State* L)     { return daemonNothing (L); }
int QLDaemonConnector::setServiceURL (lua_State* L)        { return daemonNothing (L); }
int QLDaemonConnector::getResource (lua_State* L)          { return daemonNothing (L); }
int QLDaemonConnector::getResourceData (lua_State* L)      { return daemonNothing (L); }
int QLDaemonConnector::downloadResource (lua_State* L)     { return daemonNothing (L); }
int QLDaemonConnector::tunequillLogin (lua_State* L)       { return daemonNothing (L); }
int QLDaemonConnector::startPlaylist (lua_State* L)        { return daemonNothing (L); }
int QLDaemonConnector::setPlaylistProgress (lua_State* L)  { return daemonNothing (L); }
int QLDaemonConnector::showPlaylists (lua_State* L)        { return daemonNothing (L); }
int QLDaemonConnector::showTracks (lua_State* L)           { return daemonNothing (L); }
int QLDaemonConnector::parseJSON (lua_State* L)            { return daemonNothing (L); }

juce::File QLDaemonConnector::getPasswordFile()
{
    auto app = QLApplication::getInstance();
    return (app != nullptr ? app->getSupportFolder() : juce::File::getSpecialLocation (juce::File::userHomeDirectory))
               .getChildFile (".tqlogins");
}

juce::String QLDaemonConnector::loadSavedPassword (const juce::String& address, const juce::String& user)
{
    const auto prefix = address + "\t" + user + "\t";
    for (const auto& line : readPasswordLines())
        if (line.startsWith (prefix))
            return line.substring (prefix.length());
    return {};
}

int QLDaemonConnector::saveLogin (lua_State* L)
{
    if (lua_gettop (L) < 3 || ! lua_isstring (L, 1) || ! lua_isstring (L, 2) || ! lua_isstring (L, 3))
        return raiseLuaError (L, "invalid parameters");

    auto** tree = static_cast<juce::ValueTree**> (lua_touserdata (L, lua_upvalueindex (1)));
    {
        const auto address = luaStringToText (L, 1);
        const auto user = luaStringToText (L, 2);
        const auto password = luaStringToText (L, 3);

        if (tree != nullptr && *tree != nullptr)
        {
            auto logins = (*tree)->getOrCreateChildWithName ("tqlogins", nullptr);
            logins.setProperty ("address", address, nullptr);
            logins.setProperty ("user", user, nullptr);
            logins.removeProperty ("password", nullptr);   // a password an older version kept there
        }

        // Tabs and line breaks would break the file's lines; such logins keep no password.
        const auto prefix = address + "\t" + user + "\t";
        if (! (address + user + password).containsAnyOf ("\t\r\n"))
        {
            auto lines = readPasswordLines();
            for (int i = lines.size(); --i >= 0;)
                if (lines[i].startsWith (prefix))
                    lines.remove (i);
            lines.add (prefix + password);
            writePasswordLines (lines);
        }
    }
    return 0;
}
