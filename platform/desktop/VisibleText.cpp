// VisibleText: the escaping of control characters and broken UTF-8.
#include "platform/desktop/VisibleText.h"

#include "common/Text.h"

#include <cstdio>

namespace tollmark {

namespace {

// Takes an unsigned char because a negative char would widen to a long run of F digits. The result
// is always four characters.
void appendHex(std::string &out, unsigned char byte)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", byte);
    out += hex;
}

} // namespace

std::string VisibleText::escaped(std::string_view text, bool quote)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        std::size_t n = utf8SequenceAt(text, i, cp);
        // No valid sequence starts here: one byte is shown and skipped, so the scan moves on and
        // picks up again at the next good character.
        if (n == 0) {
            appendHex(out, static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        if (cp == '\n')
            out += "\\n";
        else if (cp == '\r')
            out += "\\r";
        else if (cp == '\t')
            out += "\\t";
        else if (cp == '\\')
            out += "\\\\";
        else if (cp == '"' && quote)
            out += "\\\"";
        else if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || cp == 0xFEFF) {
            // Shows the bytes, not the code point: U+0085 comes out as \xC2\x85.
            for (std::size_t k = 0; k < n; ++k)
                appendHex(out, static_cast<unsigned char>(text[i + k]));
        } else {
            out.append(text.substr(i, n));
        }
        i += n;
    }
    return out;
}

} // namespace tollmark
