/*
 * Wraps ICU's C regex calls: a pattern is compiled or cloned into an expression, the subject is
 * converted to UTF-16 and attached, and matches are read back as offsets or strings. The
 * constructors take one use of the process-wide pattern cache and the destructor gives it back. A
 * subject has to be attached by setText or find before findNext and the group readers have
 * something to work on.
 */
#include "foundation/text/QLRegEx.h"
#include "foundation/text/JuceStringToICU.h"
#include "foundation/text/QLICUConverter.h"

#include <unicode/ustring.h>

#include <vector>

namespace
{
juce::SpinLock cacheLock;
int cacheUsers = 0;
QLRegEx::PatternCache* currentCache = nullptr;

void logStatus (const char* prefix, UErrorCode status)
{
    juce::Logger::writeToLog (juce::String (prefix) + juce::String ((int) status));
}
} // namespace

QLRegEx::PatternCache::PatternCache()
{
    static const std::pair<const char*, bool> patterns[] =
    {
        { "([A-Z][a-z]+)",          true },
        { "[_\\.#!:\\'\\-]",        false },
        { "(\\d++)(\\D)",           false },
        { "(\\D)(\\d++)",           false },
        { "(\\s.\\s)|(\\s.$)|(^.\\s)", false },
        { "\\s{2,}",                false },
    };

    for (const auto& [pattern, caseSensitive] : patterns)
    {
        // A pattern that fails to compile is logged by openPattern and left out, so find returns
        // null for it and compile opens it afresh.
        auto status = U_ZERO_ERROR;
        if (auto* compiled = QLRegEx::openPattern (pattern, caseSensitive, status))
            expressions.set (pattern, compiled);
    }
}

QLRegEx::PatternCache::~PatternCache()
{
    clear();
}

URegularExpression* QLRegEx::PatternCache::find (const juce::String& pattern) const
{
    return expressions[pattern];
}

void QLRegEx::PatternCache::clear()
{
    // The map holds raw handles and would not close them itself.
    for (juce::HashMap<juce::String, URegularExpression*>::Iterator i (expressions); i.next();)
        uregex_close (i.getValue());

    expressions.clear();
}

QLRegEx::PatternCache* QLRegEx::acquirePatternCache()
{
    const juce::SpinLock::ScopedLockType lock (cacheLock);

    // The first user builds the cache while the spin lock is held. PatternCache therefore calls
    // openPattern directly: creating a QLRegEx in there would ask for the same lock, which is not
    // re-entrant, and hang.
    if (cacheUsers++ == 0)
    {
        delete currentCache;
        currentCache = new PatternCache();
    }

    return currentCache;
}

void QLRegEx::releasePatternCache()
{
    const juce::SpinLock::ScopedLockType lock (cacheLock);

    // The old count is tested: with two objects alive, the first release goes from 2 to 1 and
    // keeps the cache, the second from 1 to 0 and deletes it.
    if (cacheUsers-- == 1)
    {
        delete currentCache;
        currentCache = nullptr;
    }
}

QLRegEx::QLRegEx (const juce::String& pattern, bool caseSensitive)
    : cache (acquirePatternCache())
{
    if (pattern.isNotEmpty())
        compile (pattern, caseSensitive);
}

// A copy takes its own use of the cache, because its destructor gives one back.
QLRegEx::QLRegEx (const QLRegEx& other)
    : cache (acquirePatternCache())
{
    *this = other;
}

QLRegEx& QLRegEx::operator= (const QLRegEx& other)
{
    // Without this check closeExpression would destroy the very expression that is to be cloned.
    if (this == &other)
        return *this;

    closeExpression();
    text = other.text;

    if (other.expression != nullptr)
    {
        auto status = U_ZERO_ERROR;
        expression = uregex_clone (other.expression, &status);

        if (U_FAILURE (status))
        {
            logStatus ("Error:", status);
            closeExpression();
        }
        else if (text != nullptr)
        {
            // A clone starts without a subject; give it the shared one so groups stay readable.
            uregex_setText (expression, text.get(), u_strlen (text.get()), &status);
        }
    }

    return *this;
}

QLRegEx::~QLRegEx()
{
    closeExpression();
    releasePatternCache();
}

void QLRegEx::closeExpression()
{
    if (expression != nullptr)
        uregex_close (expression);

    expression = nullptr;
}

// The caller owns the returned handle and must close it with uregex_close. On failure the result
// is null and status keeps the ICU code, which compile puts into its message.
URegularExpression* QLRegEx::openPattern (const juce::String& pattern, bool caseSensitive, UErrorCode& status)
{
    const JuceStringToICU icuPattern (pattern);
    UParseError parseError {};
    auto* compiled = uregex_open (icuPattern.getBuffer(), -1, caseSensitive ? 0 : UREGEX_CASE_INSENSITIVE,
                                  &parseError, &status);

    if (U_FAILURE (status))
    {
        juce::Logger::writeToLog ("Error:" + juce::String ((int) status) + " pattern:" + pattern);

        if (compiled != nullptr)
            uregex_close (compiled);

        return nullptr;
    }

    return compiled;
}

juce::String QLRegEx::compile (const juce::String& pattern, bool caseSensitive)
{
    // The old expression goes first, so a failed compile leaves the object without one rather than
    // with the previous pattern.
    closeExpression();
    auto status = U_ZERO_ERROR;

    // The cache is read without the lock: it is never changed while this object holds a use of it.
    if (auto* cached = cache != nullptr ? cache->find (pattern) : nullptr)
    {
        // The clone keeps the flags the cached pattern was compiled with, so caseSensitive has no
        // effect on this path. A failed clone falls through to a fresh compile.
        expression = uregex_clone (cached, &status);

        if (U_FAILURE (status))
        {
            logStatus ("Clone Error:", status);
            closeExpression();
        }
        else
        {
            return {};
        }
    }

    status = U_ZERO_ERROR;
    expression = openPattern (pattern, caseSensitive, status);

    if (expression == nullptr)
        return "The RegEx library returned an error:" + juce::String ((int) status);

    return {};
}

void QLRegEx::setText (const juce::String& subject)
{
    if (expression == nullptr)
        return;

    // ICU keeps a pointer to the subject and makes no copy, so text must hold the buffer as long
    // as the expression may read it.
    text = JuceStringToICU (subject).getSharedBuffer();
    auto status = U_ZERO_ERROR;
    uregex_setText (expression, text.get(), u_strlen (text.get()), &status);

    if (U_FAILURE (status))
        logStatus ("Error:", status);
}

bool QLRegEx::find (const juce::String& subject)
{
    if (expression == nullptr)
    {
        // What the engine reports for a missing expression, without handing it a null handle.
        logStatus ("Error:", U_ILLEGAL_ARGUMENT_ERROR);
        return false;
    }

    setText (subject);
    auto status = U_ZERO_ERROR;
    const auto found = uregex_find (expression, 0, &status);

    if (U_FAILURE (status))
    {
        logStatus ("Error:", status);
        return false;
    }

    return found != 0;
}

// Continues after the previous match, so a loop starts with find and goes on with this.
bool QLRegEx::findNext()
{
    if (expression == nullptr)
        return false;

    auto status = U_ZERO_ERROR;
    const auto found = uregex_findNext (expression, &status);
    return U_SUCCESS (status) && found != 0;
}

int QLRegEx::groupCount() const
{
    if (expression == nullptr)
        return 0;

    auto status = U_ZERO_ERROR;
    const auto count = uregex_groupCount (expression, &status);
    return U_SUCCESS (status) ? count : 0;
}

int QLRegEx::start (int group) const
{
    return groupOffset (group, uregex_start);
}

int QLRegEx::end (int group) const
{
    return groupOffset (group, uregex_end);
}

// Offsets count UTF-16 units, so a character outside the basic plane takes two. -1 stands for a
// group that took no part in the match as well as for an engine error.
int QLRegEx::groupOffset (int group, int32_t (*offsetOf) (URegularExpression*, int32_t, UErrorCode*)) const
{
    if (expression == nullptr)
        return -1;

    auto status = U_ZERO_ERROR;
    const auto position = offsetOf (expression, group, &status);
    return U_SUCCESS (status) ? position : -1;
}

juce::String QLRegEx::group (int n) const
{
    const auto from = start (n);
    const auto to = end (n);

    if (from < 0 || to < 0 || to <= from || text == nullptr)
        return {};

    return stringFromUTF16 (text.get() + from, to - from);
}

juce::String QLRegEx::replaceAll (const juce::String& subject, const juce::String& replacement, bool all)
{
    if (expression == nullptr)
        return subject;

    setText (subject);
    const JuceStringToICU icuReplacement (replacement);
    juce::String result;

    // The output size is not known beforehand, so a round that runs out of room is repeated with a
    // larger buffer. For a subject of 2 characters n is 4 and the capacity 5: a result of 9 units
    // overflows and sets n to 18, while one of exactly 5 units leaves no room for the terminator
    // and sets n to 7. An empty subject skips the loop and comes back as it is.
    for (auto n = 2 * subject.length(); n > 0;)
    {
        std::vector<UChar> buffer ((size_t) n + 11, 0);
        auto status = U_ZERO_ERROR;
        auto length = all ? uregex_replaceAll (expression, icuReplacement.getBuffer(), -1, buffer.data(), n + 1, &status)
                          : uregex_replaceFirst (expression, icuReplacement.getBuffer(), -1, buffer.data(), n + 1, &status);

        if (status == U_ZERO_ERROR)
        {
            if (length == -1)
                length = u_strlen (buffer.data());

            result = stringFromUTF16 (buffer.data(), length);
            break;
        }

        if (status == U_BUFFER_OVERFLOW_ERROR)
            n = 2 * length;
        else if (status == U_STRING_NOT_TERMINATED_WARNING)
            n = length + 2;
        else
            break; // a group reference beyond the pattern's groups, or any other failure
    }

    return result.isNotEmpty() ? result : subject;
}
