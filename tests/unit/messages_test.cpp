#include "tool/messages.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// The texts as the tool's users read them.
const char* const expected_texts[message_count] = {
    "Facewend Version 0.00   Quarn用の.3Dデータのポリゴンを表裏反転します.\n\n",
    "使い方 : FCW <filename>[.3d]\n",
    "エラー : ファイル '%s' をオープンできません.\n",
    "ファイル '%s' を処理します.\n",
    "%u バイト読み込みました.\n",
    "エラー: ファイルが壊れています.\n",
    "%u 個のポリゴンを表裏反転しました.\n",
    "%u バイト書き込みました.\n",
    "成功しました.\n",
    "ファイルを元に戻しました.\n",
    "エラー: ファイルを元に戻せませんでした.\n",
    "エラー : メモリが足りません.\n",
};

// glibc's converter, which knows nothing of the tool's tables.
std::string convert(const char* from, const char* to, const std::string& text)
{
    iconv_t cd = iconv_open(to, from);
    EXPECT_NE(reinterpret_cast<std::intptr_t>(cd), -1); // iconv_open's failure value
    std::string in = text;
    std::string out(text.size() * 4 + 16, '\0');
    char* inp = in.data();
    char* outp = out.data();
    std::size_t inleft = in.size();
    std::size_t outleft = out.size();
    const std::size_t done = iconv(cd, &inp, &inleft, &outp, &outleft);
    EXPECT_NE(done, static_cast<std::size_t>(-1)) << "not valid " << from;
    EXPECT_EQ(inleft, 0u);
    iconv_close(cd);
    out.resize(out.size() - outleft);
    return out;
}

TEST(Messages, Utf8TableIsTheTextsAsWritten)
{
    for (int i = 0; i < message_count; ++i) {
        EXPECT_STREQ(messages_utf8[i], expected_texts[i]) << "message " << i + 1;
    }
}

TEST(Messages, ShiftJisTableDecodesToTheSameTexts)
{
    for (int i = 0; i < message_count; ++i) {
        EXPECT_EQ(convert("CP932", "UTF-8", messages_shift_jis[i]), expected_texts[i]) << "message " << i + 1;
        EXPECT_EQ(convert("UTF-8", "CP932", expected_texts[i]), messages_shift_jis[i]) << "message " << i + 1;
    }
}

TEST(Messages, HyouIsTheTwoBytesWithABackslash)
{
    // 表 is 0x95 0x5C; the escape before the backslash must not have eaten it.
    const std::string banner = messages_shift_jis[msg_banner];
    EXPECT_NE(banner.find("\x95\\\x97\xA0"), std::string::npos);
    const std::string reversed = messages_shift_jis[msg_reversed];
    EXPECT_NE(reversed.find("\x95\\\x97\xA0"), std::string::npos);
}

TEST(Messages, ShiftJisBannerBytes)
{
    const unsigned char want[] = {
        'F',  'a',  'c',  'e',  'w',  'e',  'n',  'd',  ' ',  'V',  'e',  'r',  's',  'i',  'o',  'n',  ' ',  '0',
        '.',  '0',  '0',  ' ',  ' ',  ' ',  'Q',  'u',  'a',  'r',  'n',  0x97, 0x70, 0x82, 0xCC, '.',  '3',  'D',
        0x83, 0x66, 0x81, 0x5B, 0x83, 0x5E, 0x82, 0xCC, 0x83, 0x7C, 0x83, 0x8A, 0x83, 0x53, 0x83, 0x93, 0x82, 0xF0,
        0x95, 0x5C, 0x97, 0xA0, 0x94, 0xBD, 0x93, 0x5D, 0x82, 0xB5, 0x82, 0xDC, 0x82, 0xB7, '.',  '\n', '\n'};
    ASSERT_EQ(std::strlen(messages_shift_jis[msg_banner]), sizeof want);
    EXPECT_EQ(std::memcmp(messages_shift_jis[msg_banner], want, sizeof want), 0);
}

} // namespace
