// VisibleText: texts from other programs made safe to print on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace tollmark {

// Window texts, class names and program names come from any program of the desktop; printed as
// they are, an escape sequence among them could rewrite the user's terminal. escaped() keeps
// printable UTF-8 as it is and shows everything else in a visible form: "\n", "\r", "\t", "\\"
// for those characters and the backslash, and "\xHH" for every byte of another control
// character (C0, DEL, the C1 range U+0080 to U+009F), of the byte-order mark U+FEFF (which a
// terminal shows as nothing at all) and for each byte that is not valid UTF-8.
// With `quote` a double quote becomes "\"" as well, for texts printed between quotes.
class VisibleText
{
public:
    static std::string escaped(std::string_view text, bool quote = false);
};

} // namespace tollmark
