#include "tool/format.h"

#include "tool/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> pieces;

void collect(const char* text, unsigned n)
{
    pieces.emplace_back(text, n);
}

std::string format(const char* tmpl, const message_args& args, bool crlf = false)
{
    pieces.clear();
    format_message(tmpl, &args, crlf, collect);
    std::string all;
    for (const std::string& p : pieces) {
        all += p;
    }
    return all;
}

TEST(Format, FillsNameAndNumber)
{
    struct row {
        const char* what;
        const char* tmpl;
        message_args args;
        const char* want;
    };
    const row rows[] = {
        {"a name and its extension", "file '%s' ok.\n", {"CAR", ".3d", 0, nullptr}, "file 'CAR.3d' ok.\n"},
        {"the number 0", "%u bytes\n", {"", "", 0, nullptr}, "0 bytes\n"},
        {"the buffer's size", "%u bytes\n", {"", "", 48000, nullptr}, "48000 bytes\n"},
        {"the largest 16-bit number", "%u bytes\n", {"", "", 65535, nullptr}, "65535 bytes\n"},
        {"the largest 32-bit number", "%u bytes\n", {"", "", 4294967295u, nullptr}, "4294967295 bytes\n"},
        {"a % that is no slot", "100% sure %x\n", {"", "", 0, nullptr}, "100% sure %x\n"},
        {"an empty name", "'%s'", {"", "", 0, nullptr}, "''"},
        {"a % at the end", "end %", {"", "", 0, nullptr}, "end %"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(format(r.tmpl, r.args), r.want);
    }
}

TEST(Format, LineFeedsBecomeCrLfOnATextStream)
{
    EXPECT_EQ(format("a\n\nb %s\n", {"x\ny", "", 0, nullptr}, true), "a\r\n\r\nb x\r\ny\r\n");
    EXPECT_EQ(format("a\n", {"", "", 0, nullptr}, false), "a\n");
}

TEST(Format, OneMessageIsOnePiece)
{
    const std::string name(255, 'N');
    format("Error : cannot open '%s'.\n", {name.c_str(), "", 0, nullptr});
    EXPECT_EQ(pieces.size(), 1u);
}

TEST(Format, ALongNameGoesOutWhole)
{
    const std::string name(5000, 'N');
    const std::string out = format("<%s>\n", {name.c_str(), ".3d", 0, nullptr}, true);
    EXPECT_EQ(out, "<" + name + ".3d>\r\n");
    EXPECT_GT(pieces.size(), 1u);
}

TEST(Format, PercentSignsAtEveryBufferPosition)
{
    // Lone '%' signs must never be written past the buffer, wherever they fall.
    for (std::size_t len = 500; len < 530; ++len) {
        const std::string tmpl = std::string(len, 'a') + "%%%%" + std::string(len, '%');
        EXPECT_EQ(format(tmpl.c_str(), {"", "", 0, nullptr}), tmpl) << "length " << len;
    }
}

TEST(Format, CrLfIsNeverSplitOrPastTheBuffer)
{
    // The line feed at every position around the end of the formatter's buffer.
    for (std::size_t len = 500; len < 530; ++len) {
        const std::string name(len, 'n');
        const std::string out = format("'%s'\n", {name.c_str(), "", 0, nullptr}, true);
        EXPECT_EQ(out, "'" + name + "'\r\n") << len;
        for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
            EXPECT_NE(pieces[i].back(), '\r') << "a piece ends between CR and LF, length " << len;
        }
    }
}

bool always()
{
    return true;
}

// What a name shows on a screen, where its controls are masked.
std::string on_screen(const char* name)
{
    const message_args args = {name, "", 0, always};
    return format("%s", args);
}

TEST(Format, ControlsOfANameAreMaskedWholeOnAScreen)
{
    const bool shift_jis = message_text(msg_banner) == messages_shift_jis[msg_banner];
    struct row {
        const char* what;
        const char* name;
        const char* utf8;      // as the UTF-8 builds show it
        const char* shift_jis; // as the Shift_JIS builds show it
    };
    const row rows[] = {
        {"C0 and DEL, but not blank or '~'", "a\x1f b~\x7f", "a? b~?", "a? b~?"},
        {"é", "caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"車: a byte 0x8A within it", "\xE8\xBB\x8A", "\xE8\xBB\x8A", "\xE8\xBB\x8A"},
        {"a character in four bytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"a surrogate alone (WTF-8)", "\xED\xA0\x80", "\xED\xA0\x80", "\xED\xA0\x80"},
        {"C1: CSI, OSC and the ends of the range, but not U+00A0",
         "<\xC2\x9B"
         "2J\xC2\x9D\xC2\x80\xC2\x9F\xC2\xA0>",
         "<?2J???\xC2\xA0>",
         "<\xC2\x9B"
         "2J\xC2\x9D\xC2\x80\xC2\x9F\xC2\xA0>"},
        {"bytes 0x80-0x9F that start no sequence and end none; 0xA0 alone is no control", "<\x9B\x80\x9F\xA0>",
         "<???\xA0>", "<\x9B\x80\x9F\xA0>"},
        {"cut short: the lead byte is no control",
         "\xE8\x9B"
         "a",
         "\xE8?a",
         "\xE8\x9B"
         "a"},
        {"an overlong form is no sequence", "\xE0\x80\x9B", "\xE0??", "\xE0\x80\x9B"},
        {"an overlong form in two bytes", "\xC0\x9B", "\xC0?", "\xC0\x9B"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xF4???", "\xF4\x90\x80\x80"},
        {"the right-to-left override",
         "invoice\xE2\x80\xAE"
         "d3.exe",
         "invoice?d3.exe",
         "invoice\xE2\x80\xAE"
         "d3.exe"},
        {"the overrides' ends, and their neighbours", "\xE2\x80\xA7\xE2\x80\xAA\xE2\x80\xAE\xE2\x80\xAF",
         "\xE2\x80\xA7??\xE2\x80\xAF", "\xE2\x80\xA7\xE2\x80\xAA\xE2\x80\xAE\xE2\x80\xAF"},
        {"the marks LRM and RLM, and their neighbours", "\xE2\x80\x8D\xE2\x80\x8E\xE2\x80\x8F\xE2\x80\x90",
         "\xE2\x80\x8D??\xE2\x80\x90", "\xE2\x80\x8D\xE2\x80\x8E\xE2\x80\x8F\xE2\x80\x90"},
        {"the line and paragraph separators", "\xE2\x80\xA8\xE2\x80\xA9", "??", "\xE2\x80\xA8\xE2\x80\xA9"},
        {"the Arabic letter mark, and its neighbours", "\xD8\x9B\xD8\x9C\xD8\x9D", "\xD8\x9B?\xD8\x9D",
         "\xD8\x9B\xD8\x9C\xD8\x9D"},
        {"the isolates' ends, and their neighbours", "\xE2\x81\xA5\xE2\x81\xA6\xE2\x81\xA9\xE2\x81\xAA",
         "\xE2\x81\xA5??\xE2\x81\xAA", "\xE2\x81\xA5\xE2\x81\xA6\xE2\x81\xA9\xE2\x81\xAA"},
        {"Shift_JIS: a double-byte character whose second byte is 0x9B", "\x83\x9B", "??", "\x83\x9B"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(on_screen(r.name), shift_jis ? r.shift_jis : r.utf8);
    }
}

} // namespace
