#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>
#include <unicode/uregex.h>

/** The program's regular expression: a compiled ICU expression and the UTF-16 subject it runs on.

    A process-wide cache compiles six patterns once (the ones the readable-name conversion runs for
    every file name); an object made from one of them clones the cached expression instead of
    compiling it. The cache lives while any QLRegEx exists. Each object is used by one thread at a
    time. Failures never throw: they are logged, and matching then finds nothing while replacing
    returns the subject unchanged.
*/
class QLRegEx
{
public:
    class PatternCache
    {
    public:
        PatternCache();
        ~PatternCache();

        /** The cached expression for exactly this pattern text, whatever case flag it was asked with. */
        URegularExpression* find (const juce::String& pattern) const;
        void clear();

    private:
        juce::HashMap<juce::String, URegularExpression*> expressions { 101 };
        JUCE_DECLARE_NON_COPYABLE (PatternCache)
    };

    explicit QLRegEx (const juce::String& pattern = {}, bool caseSensitive = true);
    QLRegEx (const QLRegEx& other);
    QLRegEx& operator= (const QLRegEx& other);
    virtual ~QLRegEx();

    /** Empty on success, else "The RegEx library returned an error:" and the ICU status. */
    juce::String compile (const juce::String& pattern, bool caseSensitive);

    void setText (const juce::String& subject);
    bool find (const juce::String& subject);
    bool findNext();
    int groupCount() const;
    int start (int group) const;
    int end (int group) const;
    juce::String group (int n) const;

    /** Every match (all) or the first one replaced; "$1" and kin refer to groups. A replacement
        that leaves nothing, or any engine failure, gives back the subject itself. */
    juce::String replaceAll (const juce::String& subject, const juce::String& replacement, bool all);

    bool isValid() const noexcept  { return expression != nullptr; }

    static URegularExpression* openPattern (const juce::String& pattern, bool caseSensitive, UErrorCode& status);
    static PatternCache* acquirePatternCache();
    static void releasePatternCache();

private:
    URegularExpression* expression = nullptr;
    boost::shared_ptr<UChar> text;
    PatternCache* cache = nullptr;

    void closeExpression();
    int groupOffset (int group, int32_t (*offsetOf) (URegularExpression*, int32_t, UErrorCode*)) const;
};
