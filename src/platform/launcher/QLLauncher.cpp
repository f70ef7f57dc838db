#include "platform/launcher/QLLauncher.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "platform/process/QLDetachedProcess.h"

#include <atomic>
#include <csignal>

namespace
{
    std::atomic<QLLauncher*> installedLauncher { nullptr };

    QLDesktopLauncher& desktopLauncher()
    {
        static QLDesktopLauncher launcher;
        return launcher;
    }

    /** The program of that name in a folder of the PATH; none when it is not there. */
    juce::File helperOnPath (const juce::String& name)
    {
        auto path = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin");
        for (auto& folder : juce::StringArray::fromTokens (path, ":", {}))
            if (folder.isNotEmpty())
                if (const auto program = juce::File (folder).getChildFile (name); program.existsAsFile())
                    return program;
        return {};
    }

    bool programOnPath (const juce::String& name)  { return helperOnPath (name) != juce::File(); }

    /** Starts a helper program of the PATH with its arguments, apart from us and reaped when it
        ends (so that none is left defunct); null when it is not there or cannot be started. */
    QLDetachedProcess::Ptr startHelper (const juce::StringArray& arguments)
    {
        const auto program = helperOnPath (arguments[0]);
        if (program == juce::File())
            return {};
        juce::StringArray rest (arguments);
        rest.remove (0);
        return QLDetachedProcess::start (program, nullptr, {}, rest);
    }

    // Starts a helper program detached from us: it runs on. False when it could not be started.
    bool launchDetached (const juce::StringArray& arguments)
    {
        if (startHelper (arguments) != nullptr)
            return true;
        juce::Logger::writeToLog ("Unable to start " + arguments[0].quoted());
        return false;
    }

    /** Runs a helper that answers at once; whether it ended well within the time. One that does
        not is killed. */
    bool answersWithin (const juce::StringArray& arguments, int milliseconds)
    {
        const auto helper = startHelper (arguments);
        if (helper == nullptr)
            return false;
        if (helper->waitForExit (milliseconds))
            return helper->getExitCode() == 0;
        ::kill (helper->getProcessId(), SIGKILL);
        return false;
    }

    /** Tells the log, and the user unless told not to, that nothing could show what was asked
        for, and why. */
    void sayNothingCouldOpen (const juce::String& what, const juce::String& why, bool tellTheUser = true)
    {
        juce::Logger::writeToLog ("Nothing could open " + what.quoted() + ": " + why);
        if (tellTheUser)
            QLAlertPresenter::showMessage (TRANS ("Unable to Open"), TRANS ("Nothing could open") + " " + what.quoted() + ": " + why + ".",
                                       QLAlert::Icon::warning);
    }
}

QLLauncher& QLLauncher::current()
{
    if (auto* launcher = installedLauncher.load())
        return *launcher;
    return desktopLauncher();
}

void QLLauncher::install (QLLauncher* launcher)
{
    installedLauncher = launcher;
}

bool QLLauncher::isOpenableAddress (const juce::String& address)
{
    auto text = address.trim();
    if (text != address || text.isEmpty())
        return false;
    if (! (text.startsWithIgnoreCase ("http://") || text.startsWithIgnoreCase ("https://")))
        return false;
    // Control characters and blanks never belong in an address handed to another program.
    for (auto c : text)
        if (c < 0x21 || c == 0x7f)
            return false;
    juce::URL url (text);
    return url.isWellFormed() && url.getDomain().isNotEmpty();
}

bool QLLauncher::isOpenableMailAddress (const juce::String& address)
{
    if (! address.startsWithIgnoreCase ("mailto:"))
        return false;

    const auto rest = address.substring (7);
    const auto mailbox = rest.upToFirstOccurrenceOf ("?", false, false);
    const auto at = mailbox.indexOfChar ('@');

    // One mailbox: something before a single "@" and a dotted domain after it.
    if (at <= 0 || mailbox.lastIndexOfChar ('@') != at || ! mailbox.substring (at + 1).containsChar ('.'))
        return false;

    // Nothing that another program could read as a second argument, a quote or a command.
    for (auto c : rest)
        if (c < 0x21 || c == 0x7f || c == '"' || c == '\'' || c == '`' || c == '\\' || c == '<' || c == '>')
            return false;

    return true;
}

//==============================================================================
bool QLDesktopLauncher::openURL (const juce::String& address)
{
    if (! isOpenableAddress (address))
    {
        juce::Logger::writeToLog ("Not opening an address that is not http or https: " + address.quoted());
        return false;
    }
    if (launchDetached ({ "xdg-open", address }))
        return true;
    sayNothingCouldOpen (address, TRANS ("xdg-open could not be started"));
    return false;
}

bool QLDesktopLauncher::openMailAddress (const juce::String& address)
{
    if (! isOpenableMailAddress (address))
    {
        juce::Logger::writeToLog ("Not opening a text that is not a mail address: " + address.quoted());
        return false;
    }
    if (launchDetached ({ "xdg-open", address }))
        return true;
    sayNothingCouldOpen (address, TRANS ("xdg-open could not be started"));
    return false;
}

std::vector<juce::StringArray> QLDesktopLauncher::revealCommands (const juce::File& file)
{
    auto uri = juce::URL (file).toString (false);
    std::vector<juce::StringArray> commands;
    if (programOnPath ("gdbus"))
        commands.push_back ({ "gdbus", "call", "--session", "--dest", "org.freedesktop.FileManager1",
                              "--object-path", "/org/freedesktop/FileManager1",
                              "--method", "org.freedesktop.FileManager1.ShowItems",
                              "['" + uri.replace ("'", "%27") + "']", "" });
    if (programOnPath ("dbus-send"))
        commands.push_back ({ "dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.FileManager1",
                              "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
                              "array:string:" + uri, "string:" });
    commands.push_back ({ "xdg-open", (file.isDirectory() ? file : file.getParentDirectory()).getFullPathName() });
    return commands;
}

bool QLDesktopLauncher::revealFile (const juce::File& file, bool tellWhenNothingOpens)
{
    if (! file.exists())
        return false;

    auto commands = revealCommands (file);
    // The D-Bus calls answer when a file manager took the request; the last entry is the
    // fall-back that needs no answer.
    for (size_t i = 0; i + 1 < commands.size(); ++i)
        if (answersWithin (commands[i], 3000))
            return true;
    if (launchDetached (commands.back()))
        return true;
    sayNothingCouldOpen (file.getFullPathName(), TRANS ("no file manager answered and xdg-open could not be started"),
                         tellWhenNothingOpens);
    return false;
}

//==============================================================================
bool QLRecordingLauncher::openURL (const juce::String& address)
{
    if (! isOpenableAddress (address))
        return false;
    std::lock_guard<std::mutex> guard (lock);
    urls.add (address);
    return true;
}

bool QLRecordingLauncher::openMailAddress (const juce::String& address)
{
    if (! isOpenableMailAddress (address))
        return false;
    std::lock_guard<std::mutex> guard (lock);
    urls.add (address);
    return true;
}

bool QLRecordingLauncher::revealFile (const juce::File& file, bool)
{
    std::lock_guard<std::mutex> guard (lock);
    files.add (file);
    return true;
}

juce::StringArray QLRecordingLauncher::openedURLs() const
{
    std::lock_guard<std::mutex> guard (lock);
    return urls;
}

juce::Array<juce::File> QLRecordingLauncher::revealedFiles() const
{
    std::lock_guard<std::mutex> guard (lock);
    return files;
}

void QLRecordingLauncher::clear()
{
    std::lock_guard<std::mutex> guard (lock);
    urls.clear();
    files.clear();
}

//==============================================================================
QLScopedLauncher::QLScopedLauncher (QLLauncher& launcher)
    : previous (installedLauncher.exchange (&launcher))
{
}

QLScopedLauncher::~QLScopedLauncher()
{
    installedLauncher = previous;
}
