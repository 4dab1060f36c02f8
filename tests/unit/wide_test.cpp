#include "platform/windows/wide.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string to_bytes(const std::u16string& s)
{
    std::string out(s.size() * 3, '\0');
    const std::size_t n = wtf8_from_utf16(s.data(), s.size(), out.data(), out.size());
    EXPECT_LE(n, out.size());
    out.resize(n);
    return out;
}

std::u16string to_units(const std::string& s, std::size_t* used = nullptr)
{
    std::u16string out(s.size() + 1, u'\0');
    std::size_t taken = 0;
    out.resize(utf16_from_wtf8(s.data(), s.size(), out.data(), out.size(), taken));
    if (used != nullptr) {
        *used = taken;
    }
    return out;
}

TEST(Wide, NamesGoToBytesAndBackUnchanged)
{
    const struct {
        const char* what;
        std::u16string name;
    } names[] = {
        {"ASCII", u"cube.3d"},
        {"full-width letters", u"ｃｕｂｅ.3d"},
        {"a kanji", u"車.3d"},
        {"a Latin-1 letter", u"café.3d"},
        {"the yen sign", u"x¥y.3d"},
        {"a full-width full stop", u"ｘ．ｙ"},
        {"a pair of surrogates", u"\U0001F600.3d"},
        {"a high surrogate alone", std::u16string(u"a") + char16_t(0xD800) + u"b"},
        {"a low one alone, at the end", std::u16string(u"a") + char16_t(0xDC00)},
        {"a high one alone, at the end", std::u16string(1, char16_t(0xDBFF))},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.what);
        const std::string bytes = to_bytes(n.name);
        EXPECT_EQ(to_units(bytes), n.name);
    }
}

TEST(Wide, BytesAreUtf8)
{
    EXPECT_EQ(to_bytes(u"車"), "\xE8\xBB\x8A");
    EXPECT_EQ(to_bytes(u"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(to_bytes(std::u16string(1, char16_t(0xD800))), "\xED\xA0\x80");
    // A full stop is only ever the byte 0x2E, so the tool's search for it is exact.
    EXPECT_EQ(to_bytes(u"ｘ．ｙ").find('.'), std::string::npos);
}

TEST(Wide, ACutOffCharacterWaitsForTheRest)
{
    std::size_t used = 0;
    EXPECT_EQ(to_units("ab\xE8\xBB", &used), u"ab");
    EXPECT_EQ(used, 2u);
    EXPECT_EQ(to_units("\xF0\x9F\x98", &used), u"");
    EXPECT_EQ(used, 0u);
    // A byte that cannot continue it shows it is no character.
    EXPECT_EQ(to_units("\xE8"
                       "a",
                       &used),
              u"\uFFFDa");
    EXPECT_EQ(used, 2u);
}

TEST(Wide, BytesThatAreNoCharacterBecomeReplacementCharacters)
{
    EXPECT_EQ(to_units("\x80z"), u"\uFFFDz");
    EXPECT_EQ(to_units("\xC0\xAF"), u"\uFFFD\uFFFD");                     // an overlong '/'
    EXPECT_EQ(to_units("\xF4\x90\x80\x80"), u"\uFFFD\uFFFD\uFFFD\uFFFD"); // beyond U+10FFFF
}

// Pairs at the ends of the surrogate ranges, and units just beside them that pair with
// nothing: each goes to its bytes and back.
TEST(Wide, SurrogatesPairOnlyWithinTheirRanges)
{
    const struct {
        const char* what;
        std::u16string units;
        std::string bytes;
    } cases[] = {
        {"D800 DC00", u"\U00010000", "\xF0\x90\x80\x80"},
        {"DBFF DFFF", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        {"D800 DFFF", u"\U000103FF", "\xF0\x90\x8F\xBF"},
        {"DBFF DC00", u"\U0010FC00", "\xF4\x8F\xB0\x80"},
        {"D800 DBFF: two high ones", {char16_t(0xD800), char16_t(0xDBFF)}, "\xED\xA0\x80\xED\xAF\xBF"},
        {"DC00 DC00: two low ones", {char16_t(0xDC00), char16_t(0xDC00)}, "\xED\xB0\x80\xED\xB0\x80"},
        {"D7FF DC00: below the high range", {char16_t(0xD7FF), char16_t(0xDC00)}, "\xED\x9F\xBF\xED\xB0\x80"},
        {"DBFF E000: above the low range", {char16_t(0xDBFF), char16_t(0xE000)}, "\xED\xAF\xBF\xEE\x80\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(to_bytes(c.units), c.bytes);
        EXPECT_EQ(to_units(c.bytes), c.units);
    }
}

// A character in more bytes than it needs is none: E0 80 AF would be a '/' that a check
// for folder separators never sees. The shortest forms at each length are characters.
TEST(Wide, OverlongSequencesAreNoCharacters)
{
    const struct {
        const char* what;
        std::string bytes;
        std::u16string units;
    } cases[] = {
        {"'/' in three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"'/' in four bytes", "\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"U+07FF in three bytes", "\xE0\x9F\xBF", u"\uFFFD\uFFFD\uFFFD"},
        {"U+FFFF in four", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"the shortest in two bytes", "\xC2\x80", u"\u0080"},
        {"the shortest in three bytes", "\xE0\xA0\x80", u"\u0800"},
        {"the shortest in four bytes", "\xF0\x90\x80\x80", u"\U00010000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(to_units(c.bytes), c.units);
    }
}

// Each byte after the first of a sequence that the bytes hold in full must continue it.
TEST(Wide, EveryByteOfASequenceContinuesIt)
{
    EXPECT_EQ(to_units("\xE8"
                       "ab"),
              u"\uFFFDab");
    EXPECT_EQ(to_units("\xE8\xBB"
                       "a"),
              u"\uFFFD\uFFFDa");
    EXPECT_EQ(to_units("\xF0\x9F\x98"
                       "z"),
              u"\uFFFD\uFFFD\uFFFDz");
    EXPECT_EQ(to_units("\xC3"
                       "a"),
              u"\uFFFDa");
}

TEST(Wide, NothingIsWrittenPastTheRoom)
{
    char out[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(wtf8_from_utf16(u"a車", 2, out, 3), 4u); // room + 1: it does not fit
    EXPECT_EQ(out[3], 'x');
    EXPECT_EQ(wtf8_from_utf16(u"a車", 2, out, 4), 4u); // exactly room: it fits
    EXPECT_EQ(std::string(out, 4), "a\xE8\xBB\x8A");
    char16_t units[2] = {u'x', u'x'};
    std::size_t used = 0;
    // A pair is never split: one unit of room takes only the 'a'.
    EXPECT_EQ(utf16_from_wtf8("a\xF0\x9F\x98\x80", 5, units, 1, used), 1u);
    EXPECT_EQ(used, 1u);
    EXPECT_EQ(units[1], u'x');
}

} // namespace
