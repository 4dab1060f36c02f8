#include "tool/format.h"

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
    format_message(tmpl, args, crlf, collect);
    std::string all;
    for (const std::string& p : pieces) {
        all += p;
    }
    return all;
}

TEST(Format, FillsNameAndNumber)
{
    struct row {
        const char* tmpl;
        message_args args;
        const char* want;
    };
    const row rows[] = {
        {"file '%s' ok.\n", {"CAR", ".3d", 0}, "file 'CAR.3d' ok.\n"},
        {"%u bytes\n", {"", "", 0}, "0 bytes\n"},
        {"%u bytes\n", {"", "", 48000}, "48000 bytes\n"},
        {"%u bytes\n", {"", "", 65535}, "65535 bytes\n"},
        {"%u bytes\n", {"", "", 4294967295u}, "4294967295 bytes\n"},
        {"100% sure %x\n", {}, "100% sure %x\n"},
        {"'%s'", {"", "", 0}, "''"},
        {"end %", {}, "end %"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(format(r.tmpl, r.args), r.want) << r.tmpl;
    }
}

TEST(Format, LineFeedsBecomeCrLfOnATextStream)
{
    EXPECT_EQ(format("a\n\nb %s\n", {"x\ny", "", 0}, true), "a\r\n\r\nb x\r\ny\r\n");
    EXPECT_EQ(format("a\n", {}, false), "a\n");
}

TEST(Format, OneMessageIsOnePiece)
{
    const std::string name(255, 'N');
    format("Error : cannot open '%s'.\n", {name.c_str(), "", 0});
    EXPECT_EQ(pieces.size(), 1u);
}

TEST(Format, ALongNameGoesOutWhole)
{
    const std::string name(5000, 'N');
    const std::string out = format("<%s>\n", {name.c_str(), ".3d", 0}, true);
    EXPECT_EQ(out, "<" + name + ".3d>\r\n");
    EXPECT_GT(pieces.size(), 1u);
}

TEST(Format, PercentSignsAtEveryBufferPosition)
{
    // Lone '%' signs must never be written past the buffer, wherever they fall.
    for (std::size_t len = 500; len < 530; ++len) {
        const std::string tmpl = std::string(len, 'a') + "%%%%" + std::string(len, '%');
        EXPECT_EQ(format(tmpl.c_str(), {}), tmpl);
    }
}

TEST(Format, CrLfIsNeverSplitOrPastTheBuffer)
{
    // The line feed at every position around the end of the formatter's buffer.
    for (std::size_t len = 500; len < 530; ++len) {
        const std::string name(len, 'n');
        const std::string out = format("'%s'\n", {name.c_str(), "", 0}, true);
        EXPECT_EQ(out, "'" + name + "'\r\n") << len;
        for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
            EXPECT_NE(pieces[i].back(), '\r') << "a piece ends between CR and LF, length " << len;
        }
    }
}

} // namespace
