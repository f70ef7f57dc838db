/*
 * Checks how delimited text is cut into a header and data rows, and how the character stream
 * beneath such work cuts lines and fields while respecting quotes. The importer reads the header
 * in its constructor, so headers and columnCount are ready before the first getNextRow(). Rows
 * then come one at a time until a null pointer marks the end. An early tab settles the delimiter
 * for the whole text; otherwise each line settles its own.
 */
#include "QLTestSupport.h"

#include "foundation/text/QLImportText.h"
#include "foundation/text/QLStringInputStream.h"

namespace
{
std::vector<juce::StringArray> allRows (QLImportText& importer)
{
    // Reads the importer to its end; a second call on the same importer would find nothing left.
    std::vector<juce::StringArray> rows;
    while (auto row = importer.getNextRow())
        rows.push_back (*row);
    return rows;
}
} // namespace

TEST (QLImportText, TabModeOnlyWhenTheFirstTabIsWithinTheFirstHundredCharacters)
{
    // The tab at index 8 selects tab mode, and the comma in "soft, steady" stays data. A tab at
    // index 0 or 100 doesn't count: the headers come out empty, yet the next line still splits at
    // its tab. In the fourth text the comma wins over the semicolon, and blanks around header
    // names are trimmed.
    const struct { juce::String text; bool perLine; juce::StringArray headers; juce::StringArray firstRow; } cases[] =
    {
        { "Filename\tDescription\nrain.wav\tsoft, steady\n",      false, { "Filename", "Description" }, { "rain.wav", "soft, steady" } },
        { "\tDescription\nx\ty\n",                                  true,  {},                           { "x", "y" } },
        { juce::String::repeatedString ("h", 100) + "\tB\nx\ty\n",  true,  {},                           { "x", "y" } },
        { " Filename , Category ;x\nrain.wav,AMB\n",                true,  { "Filename", "Category ;x" }, { "rain.wav", "AMB" } },
        { "Filename;Category\nrain.wav;AMB\n",                      true,  { "Filename", "Category" },   { "rain.wav", "AMB" } },
    };

    for (const auto& c : cases)
    {
        QLImportText importer (c.text, 0);
        EXPECT_EQ (importer.perLineDelimiter, c.perLine) << c.text;
        EXPECT_EQ (*importer.headers, c.headers) << c.text;
        EXPECT_EQ (importer.columnCount, c.headers.size()) << c.text;

        auto row = importer.getNextRow();
        // The row is dereferenced next, so a null pointer has to end the test here.
        ASSERT_NE (row, nullptr) << c.text;
        EXPECT_EQ (*row, c.firstRow) << c.text;
    }
}

TEST (QLImportText, EachCommaOrSemicolonLineChoosesItsOwnDelimiter)
{
    QLImportText importer ("Filename,Category,Notes\n"
                           "a.wav;DOOR;slam\n"
                           "\"b, c.wav\",\"two\nlines\",x\n"
                           "d.wav,,e,\n",
                           1);

    const std::vector<juce::StringArray> expected
    {
        { "a.wav", "DOOR", "slam" },
        { "\"b, c.wav\"", "\"two\nlines\"", "x" },     // quotes kept, quoted break inside the field
        { "d.wav", "", "e" },                           // empty middle field kept, trailing one dropped
    };
    // The header's comma doesn't bind the lines below it: the first row is split at semicolons.
    EXPECT_EQ (allRows (importer), expected);
}

TEST (QLImportText, LineEndingsAndBlankLinesGiveTheSameRows)
{
    const std::vector<juce::StringArray> expected { { "1", "2" }, { "3", "4" } };

    // The third text ends without a line break, so its last row must come from the end of the text
    // alone. The fourth puts blank lines before the header, which must not be taken for an empty
    // header.
    for (const auto* text : { "A,B\n1,2\n3,4\n", "A,B\r1,2\r3,4\r", "A,B\r\n1,2\r\n\r\n3,4", "\n\nA,B\n\n1,2\n3,4\n\n" })
    {
        QLImportText importer (text, 1);
        EXPECT_EQ (*importer.headers, juce::StringArray ({ "A", "B" }));
        // Line breaks are spelled out so that a failure message shows which variant broke.
        EXPECT_EQ (allRows (importer), expected) << juce::String (text).replace ("\r", "<CR>").replace ("\n", "<LF>");
    }
}

TEST (QLImportText, EmptyHeaderLogsAndYieldsNoRows)
{
    // The capture has to exist before the importer, whose constructor writes the message.
    qltest::LogCapture log;
    QLImportText importer ("\n\r\n", 0);

    EXPECT_TRUE (log.contains ("No Headers in text file"));
    EXPECT_EQ (importer.columnCount, 0);
    EXPECT_EQ (importer.getNextRow(), nullptr);
}

TEST (QLStringInputStream, QuotedLineBreaksStayInTheLineAndCRLFInsideQuotesKeepsOnlyCR)
{
    QLStringInputStream stream ("a\"b\r\nc\"d\r\n\r\nlast");

    // The break inside the quotes doesn't end the line, but its LF is dropped. The empty line
    // after it is skipped, so the next read gives "last".
    EXPECT_EQ (stream.readNextLine(), juce::String ("a\"b\rc\"d"));
    EXPECT_EQ (stream.readNextLine(), juce::String ("last"));
    EXPECT_TRUE (stream.isExhausted());
    EXPECT_EQ (stream.readNextLine(), juce::String());
    // The whole text comes back with its breaks untouched, although the position is already at the
    // end.
    EXPECT_EQ (stream.readString(), juce::String ("a\"b\r\nc\"d\r\n\r\nlast"));
}

TEST (QLStringInputStream, FieldsPositionsAndRawReads)
{
    QLStringInputStream stream ("12,,ab");

    EXPECT_EQ (stream.readNextField(), juce::String ("12"));
    // The field "12" covers indices 0 and 1; the position is now past the comma at index 2.
    EXPECT_EQ (stream.getPosition(), 3);
    EXPECT_EQ (stream.readNextField(), juce::String());
    EXPECT_EQ (stream.readNextField(), juce::String ("ab"));
    EXPECT_TRUE (stream.isExhausted());
    // Reading past the end gives the same empty string as an empty field, so isExhausted() is what
    // tells the two apart.
    EXPECT_EQ (stream.readNextField(), juce::String());

    // Positions are clamped, not refused: -5 becomes 0, and 99 below becomes the total length of
    // 6.
    EXPECT_TRUE (stream.setPosition (-5));
    EXPECT_EQ (stream.getPosition(), 0);
    char bytes[8] = {};
    EXPECT_EQ (stream.read (bytes, 4), 4);
    EXPECT_STREQ (bytes, "12,,");
    // Two of the six bytes are left, so a request for eight returns 2 and the next one 0.
    EXPECT_EQ (stream.read (bytes, 8), 2);
    EXPECT_EQ (stream.read (bytes, 8), 0);

    EXPECT_TRUE (stream.setPosition (99));
    EXPECT_EQ (stream.getPosition(), stream.getTotalLength());
}
