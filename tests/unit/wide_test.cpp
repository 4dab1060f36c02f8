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
    const std::u16string names[] = {
        u"cube.3d", u"ｃｕｂｅ.3d", u"車.3d", u"café.3d", u"x¥y.3d", u"ｘ．ｙ",
        u"\U0001F600.3d",                     // a pair of surrogates
        std::u16string(u"a") + char16_t(0xD800) + u"b", // a high surrogate alone
        std::u16string(u"a") + char16_t(0xDC00),        // a low one alone, at the end
        std::u16string(1, char16_t(0xDBFF)),             // a high one alone, at the end
    };
    for (const std::u16string& name : names) {
        const std::string bytes = to_bytes(name);
        EXPECT_EQ(to_units(bytes), name);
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
    EXPECT_EQ(to_units("\xE8" "a", &used), u"\uFFFDa");
    EXPECT_EQ(used, 2u);
}

TEST(Wide, BytesThatAreNoCharacterBecomeReplacementCharacters)
{
    EXPECT_EQ(to_units("\x80z"), u"\uFFFDz");
    EXPECT_EQ(to_units("\xC0\xAF"), u"\uFFFD\uFFFD");       // an overlong '/'
    EXPECT_EQ(to_units("\xF4\x90\x80\x80"), u"\uFFFD\uFFFD\uFFFD\uFFFD"); // beyond U+10FFFF
}

TEST(Wide, NothingIsWrittenPastTheRoom)
{
    char out[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(wtf8_from_utf16(u"a車", 2, out, 3), 4u); // room + 1: it does not fit
    EXPECT_EQ(out[3], 'x');
    char16_t units[2] = {u'x', u'x'};
    std::size_t used = 0;
    // A pair is never split: one unit of room takes only the 'a'.
    EXPECT_EQ(utf16_from_wtf8("a\xF0\x9F\x98\x80", 5, units, 1, used), 1u);
    EXPECT_EQ(used, 1u);
    EXPECT_EQ(units[1], u'x');
}

} // namespace
