/*
 * Rewrites text so that a terminal shows control characters instead of obeying them.
 * terminalSafe() walks the text, sequenceLength() checks and decodes what stands at each position,
 * and the result is copied whole or written as an escape. Backslashes in the input stay as they
 * are, so an escape cannot be told from the same characters in the source text.
 */
#include "engine/TerminalText.h"

#include <cstdint>

namespace ghost {

namespace {

constexpr char HEX[] = "0123456789abcdef";

void escapeByte(std::string& out, unsigned char c) {
    out += "\\x";
    out += HEX[c >> 4];
    out += HEX[c & 0xF];
}

/// Length of the well-formed UTF-8 sequence at text[at] (1 to 4), or 0 when there is none:
/// a stray continuation byte, a cut sequence, an overlong form, a surrogate, or past U+10FFFF.
size_t sequenceLength(std::string_view text, size_t at, uint32_t& codePoint) {
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    uint32_t least = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        least = 0x80;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        least = 0x800;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        least = 0x10000;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    // Checked before the loop, which reads up to length bytes from at.
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // The bytes C0 AF decode to 0x2F, below the least value 0x80 for two bytes, and are refused as
    // overlong.
    if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
}

} // namespace

std::string terminalSafe(std::string_view text, LineBreaks lineBreaks) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        uint32_t codePoint = 0;
        const size_t length = sequenceLength(text, at, codePoint);
        if (length == 0) {
            escapeByte(out, static_cast<unsigned char>(text[at]));
            // Skips one byte only, so a valid character after a broken lead survives: E2 28 gives
            // the escape for E2, then "(".
            ++at;
            continue;
        }
        const bool keep = codePoint == '\t' || (codePoint == '\n' && lineBreaks == LineBreaks::Keep);
        if ((codePoint < 0x20 || codePoint == 0x7F) && !keep) {
            escapeByte(out, static_cast<unsigned char>(codePoint));
        } else if (codePoint >= 0x80 && codePoint <= 0x9F) {
            out += "\\u00";
            out += HEX[codePoint >> 4];
            // Two digits are enough, as the value is at most 0x9F: 0x9B gives 9 and b.
            out += HEX[codePoint & 0xF];
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    return out;
}

} // namespace ghost
