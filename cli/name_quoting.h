// How velmora-cli writes names it did not make up (file names, arguments), so that no name can
// split a line, forge one, or hide what it holds. One rule, GNU's "shell-escape" quoting (as
// `ls --quoting-style=shell-escape` and coreutils' messages show names): the result is a
// shell word that gives the name back.
//   - a name of letters, digits, non-ASCII characters and  % + , - . / : @ ] _  stays as it is;
//   - any other is put in single quotes ('my photo.jpg'), a quote inside as '\'' , or in double
//     quotes when the name is plain but for quotes and blanks ("John's photo.jpg");
//   - a control character, a byte that is not UTF-8 or another character the C.UTF-8 locale
//     cannot print is written outside the quotes as $'\n', $'\t' or octal $'\377'.
//
//   ShellQuoted("IMG_0042.jpg")  -> IMG_0042.jpg
//   ShellQuoted("a\nb")          -> 'a'$'\n''b'
//   ShellQuoted("a\tb.jpg")      -> 'a'$'\t''b.jpg'
//   ShellQuoted("\xff.png")      -> ''$'\377''.png'
//   ShellQuotedAlways("1536")    -> '1536'      (for an argument named inside a message)
#pragma once

#include <string>
#include <string_view>

namespace velmora {

std::string ShellQuoted(std::string_view name);
std::string ShellQuotedAlways(std::string_view text);

// A library's message about the file `name`, made safe for one line: where the message quotes
// a name that holds a control character or a byte that is not UTF-8, the name is written as
// ShellQuoted() writes it; any control character left becomes "?".
//   SafeMessage("Unable to open file \"a\nb\"", "a\nb") -> Unable to open file "'a'$'\n''b'"
std::string SafeMessage(std::string_view message, std::string_view name);

// A field of a tab-separated table: backslash, tab, newline and carriage return written as
// \\, \t, \n and \r, so that a field never splits a row or a record.
//   TsvField("a\tb\nc\\d") -> a\tb\nc\\d  (with the backslashes literal)
std::string TsvField(std::string_view text);

} // namespace velmora
