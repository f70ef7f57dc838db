#pragma once

#include "QLJuce.h"

#include <mutex>
#include <vector>

/**
    The one place that hands an address or a file to the desktop: web pages to the browser, files
    to the file manager. JUCE's own calls for this run a shell over the text, so a quote, `$( )` or
    a backtick in an address would run commands; this launcher starts its helper programs with an
    argument array and no shell.

    Only http:// and https:// addresses that parse as URLs are opened as web pages, and only
    mailto: addresses of one mailbox are handed to the mail program; anything else is logged and
    ignored. Revealing a file asks the file manager over D-Bus to show it selected and, when no
    file manager answers, opens its folder. When nothing can be started for a request, the user
    is told so in a box and the log says why; every helper started is reaped when it ends. Tests
    install a recording launcher in place of the desktop one.
*/
class QLLauncher
{
public:
    virtual ~QLLauncher() = default;

    /** True when the address was accepted (and handed on). */
    virtual bool openURL (const juce::String& address) = 0;
    /** Hands a mailto: address to the mail program; true when it was accepted (and handed on). */
    virtual bool openMailAddress (const juce::String& address) = 0;
    /** True when the file exists and was handed on. When nothing could be started for it, the
        user is told so unless tellWhenNothingOpens is false (a reveal the user did not ask for,
        as the start's after a crash); the log says why either way. */
    virtual bool revealFile (const juce::File& file, bool tellWhenNothingOpens = true) = 0;

    /** The installed launcher, or the desktop one when none is installed. */
    static QLLauncher& current();
    /** Installs a launcher (not owned; null puts the desktop one back). */
    static void install (QLLauncher* launcher);

    /** Whether the text is an http:// or https:// address with a host; no other address is opened. */
    static bool isOpenableAddress (const juce::String& address);
    /** Whether the text is "mailto:" and one mailbox (a local part, "@" and a domain), optionally
        followed by "?" and header fields, with no blanks, control characters or quotes. */
    static bool isOpenableMailAddress (const juce::String& address);
};

/** The desktop launcher: xdg-open for addresses; the FileManager1 D-Bus service (through gdbus or
    dbus-send), else xdg-open on the parent folder, for files. */
class QLDesktopLauncher final : public QLLauncher
{
public:
    bool openURL (const juce::String& address) override;
    bool openMailAddress (const juce::String& address) override;
    bool revealFile (const juce::File& file, bool tellWhenNothingOpens = true) override;

    /** The argument arrays it would run, in the order tried (exposed for tests). */
    static std::vector<juce::StringArray> revealCommands (const juce::File& file);
};

/** A launcher for tests: keeps what it is asked to open (web and mail addresses in one list),
    applying the same address checks. */
class QLRecordingLauncher final : public QLLauncher
{
public:
    bool openURL (const juce::String& address) override;
    bool openMailAddress (const juce::String& address) override;
    bool revealFile (const juce::File& file, bool tellWhenNothingOpens = true) override;

    juce::StringArray openedURLs() const;
    juce::Array<juce::File> revealedFiles() const;
    void clear();

private:
    mutable std::mutex lock;
    juce::StringArray urls;
    juce::Array<juce::File> files;
};

/** Installs a launcher for the lifetime of the object and puts the earlier one back after. */
class QLScopedLauncher
{
public:
    explicit QLScopedLauncher (QLLauncher& launcher);
    ~QLScopedLauncher();

private:
    QLLauncher* previous;
    JUCE_DECLARE_NON_COPYABLE (QLScopedLauncher)
};
