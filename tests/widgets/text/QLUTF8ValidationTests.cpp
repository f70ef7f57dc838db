#include "QLTestSupport.h"

#include "widgets/text/QLUTF8Validation.h"

#include <string>

namespace
{
TEST (QLUTF8Validation, AcceptsWellFormedTextUpToTheFirstZeroAndRejectsTheRest)
{
    const std::pair<std::string, bool> cases[] = {
        { "",                              true },
        { "door slam",                     true },
        { "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", true },
        { std::string ("ok\0\xff", 4),     true },    // bytes after the zero are not read
        { "\x80",                          false },   // stray continuation
        { "\xc3",                          false },   // truncated
        { "\xe2\x82",                      false },
        { "\xc0\xaf",                      false },   // overlong '/'
        { "\xe0\x80\xaf",                  false },
        { "\xed\xa0\x80",                  false },   // surrogate half
        { "\xf4\x90\x80\x80",              false },   // above U+10FFFF
        { "\xf5\x80\x80\x80",              false },
        { "a\xc3(",                        false },
    };
    for (const auto& [bytes, valid] : cases)
        EXPECT_EQ (isValidUTF8 (bytes.data(), bytes.size()), valid) << juce::String::toHexString (bytes.data(), (int) bytes.size());
    EXPECT_TRUE (isValidUTF8 (nullptr, 0));
}
}
