/*
 * Finds the session file open in Pro Tools and reads its format. The application's recent-files
 * list supplies candidate paths, the edit window's title supplies the session name, and the newest
 * file with that name wins. The list's last content is kept between calls, so unchanged content is
 * not evaluated twice. QLProToolsSession wraps this search and the session parser, and two static
 * hooks can replace either.
 */
#include "spotting/connectors/QLProToolsSession.h"

#include "platform/hostwindows/QLHostWindows.h"
#include "platform/system/QLSystemFolders.h"
#include "spotting/connectors/ProToolsSession.h"
#include "platform/text/QLUTF8Text.h"

#include <algorithm>

namespace
{
juce::MemoryBlock& lastRecentFilesContent()
{
    static juce::MemoryBlock content;
    return content;
}

/** The session name from the edit window's title ("Edit: <name>"), empty when Pro Tools shows
    no edit window. The first main window ends the walk, found or not. */
juce::String openProToolsSessionName()
{
    const auto editName = [] (const QLHostWindow& window) -> juce::String
    {
        // The text after the first space is the name, so "Edit: My Song" gives "My Song" with its
        // inner space kept.
        if (window.className == "DigiMDIWndClass" && window.title.startsWith ("Edit: "))
            return window.title.fromFirstOccurrenceOf (" ", false, false);
        return {};
    };

    for (const auto& window : QLHostWindows::enumerate())
    {
        // Inside the main window the edit window is a child, so the top-level walk alone would not
        // see it.
        if (window.className == "DigiAppWndClass")
        {
            for (const auto& child : QLHostWindows::children (window.handle))
                if (const auto name = editName (child); name.isNotEmpty())
                    return name;
            return {};
        }

        // Also accepts an edit window that is itself top-level, provided it comes before the main
        // window in the walk.
        if (const auto name = editName (window); name.isNotEmpty())
            return name;
    }
    return {};
}
}

juce::String findOpenProToolsSession()
{
    const auto folder = QLSystemFolders::roamingApplicationData().getChildFile ("Avid").getChildFile ("Pro Tools");
    // The German file name is tried first; when both lists exist, "Recent Files" is not read.
    auto list = folder.getChildFile ("Zuletzt verwendete Dateien");
    if (! list.existsAsFile())
        list = folder.getChildFile ("Recent Files");
    if (! list.existsAsFile())
        return {};

    juce::MemoryBlock content;
    if (! list.loadFileAsData (content) || content.getSize() == 0 || content == lastRecentFilesContent())
        return {};
    // Stored before the window is looked up, so the next call with the same bytes returns empty
    // whatever this one finds.
    lastRecentFilesContent() = content;

    struct Candidate
    {
        juce::File file;
        juce::int64 modified;
    };
    std::vector<Candidate> candidates;

    const auto* bytes = static_cast<const char*> (content.getData());
    const auto size = content.getSize();
    // The list is treated as text runs separated by null bytes. Empty runs are skipped, and a last
    // run without a terminator ends at the size.
    for (std::size_t start = 0; start < size;)
    {
        auto end = start;
        while (end < size && bytes[end] != 0)
            ++end;

        if (end > start)
        {
            const auto path = QLUTF8Text::toString (bytes + start, (int) (end - start));
            // Runs that are not paths are dropped here, before a juce::File is built, since that
            // class expects an absolute path.
            if (juce::File::isAbsolutePath (path))
                if (const juce::File file (path); file.existsAsFile())
                    candidates.push_back ({ file, file.getLastModificationTime().toMilliseconds() });
        }
        start = end + 1;
    }

    const auto name = openProToolsSessionName();
    if (name.isEmpty())
        return {};

    // Newest first; files of equal times keep the list's order.
    std::stable_sort (candidates.begin(), candidates.end(),
                      [] (const Candidate& a, const Candidate& b) { return a.modified > b.modified; });

    // The comparison is case-sensitive and ignores the extension. Of two "My Song.ptx" files in
    // different folders, the one modified last is returned.
    for (const auto& candidate : candidates)
        if (candidate.file.getFileNameWithoutExtension() == name)
            return candidate.file.getFullPathName();
    return {};
}

void resetOpenProToolsSessionMemory()
{
    // An empty block never equals a list that passed the size check, so the next call evaluates
    // the list again.
    lastRecentFilesContent().reset();
}

//==============================================================================
std::function<juce::File()> QLProToolsSession::recentSessionFinder;
std::function<std::unique_ptr<QLProToolsSession::Reader>()> QLProToolsSession::readerFactory;

juce::File QLProToolsSession::getProToolsRecentSession()
{
    // A finder that is set replaces the search completely, even when it returns an empty File.
    if (recentSessionFinder)
        return recentSessionFinder();

    const auto path = findOpenProToolsSession();
    return path.isNotEmpty() ? juce::File (path) : juce::File();
}

int QLProToolsSession::Reader::load (const juce::String& sessionPath)
{
    ProToolsSession session;
    initProToolsSession (session);
    const auto result = parseProToolsSession (session, sessionPath.toStdString());
    // Members are written only on success, so after a failed load they keep their earlier values.
    // The copy has to come before the reset below, which runs in both cases.
    if (result == 0)
    {
        sampleRate = (int) session.sessionRate;
        bitDepth = session.bitDepth;
        fileTypeCode = session.fileTypeCode;
    }
    resetProToolsSession (session);
    return result;
}

std::unique_ptr<QLProToolsSession::Reader> QLProToolsSession::makeReader()
{
    // A factory that returns null falls through to the standard Reader, so the result is never
    // null.
    if (readerFactory)
        if (auto reader = readerFactory())
            return reader;

    return std::make_unique<Reader>();
}
