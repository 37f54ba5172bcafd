// Names as velmora-cli writes them: GNU's shell-escape quoting, the safe message, TSV fields.
#include "name_quoting.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace velmora {
namespace {

struct QuoteCase {
    std::string name;
    std::string shown;  // ShellQuoted
    std::string always; // ShellQuotedAlways
};

void PrintTo(const QuoteCase &c, std::ostream *out) { *out << testing::PrintToString(c.name); }

class Quoting : public testing::TestWithParam<QuoteCase> {};

TEST_P(Quoting, WritesAShellWord)
{
    const QuoteCase &c = GetParam();
    EXPECT_EQ(ShellQuoted(c.name), c.shown);
    EXPECT_EQ(ShellQuotedAlways(c.name), c.always);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Quoting,
    testing::Values(
        QuoteCase{"IMG_0042.jpg", "IMG_0042.jpg", "'IMG_0042.jpg'"},
        QuoteCase{"/home/a/2024-05-01,v2:x+y%@z].png", "/home/a/2024-05-01,v2:x+y%@z].png",
                  "'/home/a/2024-05-01,v2:x+y%@z].png'"},
        QuoteCase{"плёнка.jpg", "плёнка.jpg", "'плёнка.jpg'"},
        QuoteCase{"", "''", "''"},
        QuoteCase{"my photo.jpg", "'my photo.jpg'", "'my photo.jpg'"},
        QuoteCase{"a$b", "'a$b'", "'a$b'"},
        QuoteCase{"a=b", "'a=b'", "'a=b'"},
        QuoteCase{"a\\b", "'a\\b'", "'a\\b'"},
        QuoteCase{"~a", "'~a'", "'~a'"},
        QuoteCase{"a~#b", "a~#b", "'a~#b'"},
        QuoteCase{"{", "'{'", "'{'"},
        QuoteCase{"a{b}", "a{b}", "'a{b}'"},
        // A quote: double quotes where nothing else needs them, else '\''.
        QuoteCase{"John's photo.jpg", "\"John's photo.jpg\"", "\"John's photo.jpg\""},
        QuoteCase{"a'b$c", "'a'\\''b$c'", "'a'\\''b$c'"},
        QuoteCase{"a#'b", "'a#'\\''b'", "'a#'\\''b'"},
        // Control characters and bytes that are not UTF-8 as $'...' outside the quotes.
        QuoteCase{"a\nb", "'a'$'\\n''b'", "'a'$'\\n''b'"},
        QuoteCase{"a\tb.jpg", "'a'$'\\t''b.jpg'", "'a'$'\\t''b.jpg'"},
        QuoteCase{"a\n\tb", "'a'$'\\n\\t''b'", "'a'$'\\n\\t''b'"},
        QuoteCase{"\xff.png", "''$'\\377''.png'", "''$'\\377''.png'"},
        QuoteCase{"\x7f", "''$'\\177'", "''$'\\177'"},
        QuoteCase{"a\a\b\v\f\rb", "'a'$'\\a\\b\\v\\f\\r''b'", "'a'$'\\a\\b\\v\\f\\r''b'"},
        QuoteCase{"a\x01" "b", "'a'$'\\001''b'", "'a'$'\\001''b'"},
        QuoteCase{"a\n'b", "'a'$'\\n'\\''b'", "'a'$'\\n'\\''b'"},
        // Not UTF-8: overlong, a surrogate, a cut sequence; a C1 control and U+2028 print nothing.
        QuoteCase{"\xc0\xaf", "''$'\\300\\257'", "''$'\\300\\257'"},
        QuoteCase{"\xed\xa0\x80", "''$'\\355\\240\\200'", "''$'\\355\\240\\200'"},
        QuoteCase{"a\xd0", "'a'$'\\320'", "'a'$'\\320'"},
        QuoteCase{"a\xc2\x85" "b", "'a'$'\\302\\205''b'", "'a'$'\\302\\205''b'"},
        QuoteCase{"a\xe2\x80\xa8" "b", "'a'$'\\342\\200\\250''b'", "'a'$'\\342\\200\\250''b'"}));

TEST(SafeMessage, QuotesANameThatHoldsAControlCharacter)
{
    EXPECT_EQ(SafeMessage("Unable to open file \"a\nb\"", "a\nb"), "Unable to open file \"'a'$'\\n''b'\"");
    EXPECT_EQ(SafeMessage("x\xff: Can not read TIFF directory", "x\xff"), "'x'$'\\377': Can not read TIFF directory");
    // A name that only needs quotes for the shell is left as the reader wrote it.
    EXPECT_EQ(SafeMessage("Unable to open file \"my photo.jpg\"", "my photo.jpg"),
              "Unable to open file \"my photo.jpg\"");
    // Whatever control character is left cannot end the line.
    EXPECT_EQ(SafeMessage("bad\nline\r", "a.jpg"), "bad?line?");
}

TEST(TsvField, EscapesWhatWouldSplitARowOrARecord)
{
    EXPECT_EQ(TsvField("a\tb\nc\rd\\e"), "a\\tb\\nc\\rd\\\\e");
    EXPECT_EQ(TsvField("plain name.jpg"), "plain name.jpg");
    EXPECT_EQ(TsvField("\xff"), "\xff");
}

} // namespace
} // namespace velmora
