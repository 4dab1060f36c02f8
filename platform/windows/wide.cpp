#include "wide.h"

namespace {

bool is_high_surrogate(char32_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

bool is_low_surrogate(char32_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// The length of the sequence that lead starts, or 0 when it starts none.
unsigned sequence_length(unsigned char lead)
{
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

} // namespace

std::size_t wtf8_from_utf16(const char16_t* in, std::size_t n, char* out, std::size_t room)
{
    std::size_t used = 0;
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = in[i];
        if (is_high_surrogate(c) && i + 1 < n && is_low_surrogate(in[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        }
        unsigned char bytes[4];
        unsigned length;
        if (c < 0x80) {
            bytes[0] = static_cast<unsigned char>(c);
            length = 1;
        } else if (c < 0x800) {
            bytes[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
            bytes[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            length = 2;
        } else if (c < 0x10000) {
            bytes[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
            bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            length = 3;
        } else {
            bytes[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
            bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            bytes[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            length = 4;
        }
        if (used + length > room) {
            return room + 1;
        }
        for (unsigned k = 0; k < length; ++k) {
            out[used++] = static_cast<char>(bytes[k]);
        }
    }
    return used;
}

std::size_t utf16_from_wtf8(const char* in, std::size_t n, char16_t* out, std::size_t room, std::size_t& used)
{
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < n) {
        const auto lead = static_cast<unsigned char>(in[i]);
        unsigned length = sequence_length(lead);
        char32_t c = 0xFFFD;
        if (length == 0) {
            length = 1;
        } else if (i + length > n) {
            // Cut off: unless a byte already shows it is no sequence, it waits for the rest.
            bool may_continue = true;
            for (std::size_t k = i + 1; k < n; ++k) {
                may_continue = may_continue && (static_cast<unsigned char>(in[k]) & 0xC0) == 0x80;
            }
            if (may_continue) {
                break;
            }
            length = 1;
        } else {
            static const unsigned char lead_bits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
            char32_t v = lead & lead_bits[length];
            bool whole = true;
            for (unsigned k = 1; k < length; ++k) {
                const auto b = static_cast<unsigned char>(in[i + k]);
                whole = whole && (b & 0xC0) == 0x80;
                v = (v << 6) | (b & 0x3F);
            }
            static const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
            if (whole && v >= least[length] && v <= 0x10FFFF) {
                c = v;
            } else {
                length = 1;
            }
        }
        const std::size_t units = c >= 0x10000 ? 2 : 1;
        if (count + units > room) {
            break;
        }
        if (units == 2) {
            out[count++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out[count++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out[count++] = static_cast<char16_t>(c);
        }
        i += length;
    }
    used = i;
    return count;
}
