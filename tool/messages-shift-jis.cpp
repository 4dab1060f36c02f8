#include "messages.h"

// Code page 932. Each byte above 0x7F is a hex escape of its own, closed off before the
// next character, so that a following hex digit is never taken into the escape.

namespace {

// Facewend Version 0.00   Quarn用の.3Dデータのポリゴンを表裏反転します.\n\n
constexpr char banner[] =
    "Facewend Version 0.00   Quarn\x97" "p\x82\xCC" ".3D\x83" "f\x81" "[\x83" "^\x82\xCC\x83" "|\x83\x8A\x83" "S\x83\x93\x82\xF0\x95" "\\\x97\xA0\x94\xBD\x93" "]\x82\xB5\x82\xDC\x82\xB7" ".\n\n";
// 使い方 : FCW <filename>[.3d]\n
constexpr char usage[] =
    "\x8E" "g\x82\xA2\x95\xFB" " : FCW <filename>[.3d]\n";
// エラー : ファイル '%s' をオープンできません.\n
constexpr char cannot_open[] =
    "\x83" "G\x83\x89\x81" "[ : \x83" "t\x83" "@\x83" "C\x83\x8B" " '%s' \x82\xF0\x83" "I\x81" "[\x83" "v\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1" ".\n";
// ファイル '%s' を処理します.\n
constexpr char processing[] =
    "\x83" "t\x83" "@\x83" "C\x83\x8B" " '%s' \x82\xF0\x8F\x88\x97\x9D\x82\xB5\x82\xDC\x82\xB7" ".\n";
// %u バイト読み込みました.\n
constexpr char read[] =
    "%u \x83" "o\x83" "C\x83" "g\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xDC\x82\xB5\x82\xBD" ".\n";
// エラー: ファイルが壊れています.\n
constexpr char corrupt[] =
    "\x83" "G\x83\x89\x81" "[: \x83" "t\x83" "@\x83" "C\x83\x8B\x82\xAA\x89\xF3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7" ".\n";
// %u 個のポリゴンを表裏反転しました.\n
constexpr char reversed[] =
    "%u \x8C\xC2\x82\xCC\x83" "|\x83\x8A\x83" "S\x83\x93\x82\xF0\x95" "\\\x97\xA0\x94\xBD\x93" "]\x82\xB5\x82\xDC\x82\xB5\x82\xBD" ".\n";
// %u バイト書き込みました.\n
constexpr char wrote[] =
    "%u \x83" "o\x83" "C\x83" "g\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xDC\x82\xB5\x82\xBD" ".\n";
// 成功しました.\n
constexpr char succeeded[] =
    "\x90\xAC\x8C\xF7\x82\xB5\x82\xDC\x82\xB5\x82\xBD" ".\n";
// ファイルを元に戻しました.\n
constexpr char put_back[] =
    "\x83" "t\x83" "@\x83" "C\x83\x8B\x82\xF0\x8C\xB3\x82\xC9\x96\xDF\x82\xB5\x82\xDC\x82\xB5\x82\xBD" ".\n";
// エラー: ファイルを元に戻せませんでした.\n
constexpr char not_put_back[] =
    "\x83" "G\x83\x89\x81" "[: \x83" "t\x83" "@\x83" "C\x83\x8B\x82\xF0\x8C\xB3\x82\xC9\x96\xDF\x82\xB9\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD" ".\n";
// エラー : 386 以上の CPU が必要です.\n
constexpr char needs_386[] =
    "\x83" "G\x83\x89\x81" "[ : 386 \x88\xC8\x8F\xE3\x82\xCC" " CPU \x82\xAA\x95" "K\x97" "v\x82\xC5\x82\xB7" ".\n";

} // namespace

const char* const messages_shift_jis[message_count] = {
    banner,
    usage,
    cannot_open,
    processing,
    read,
    corrupt,
    reversed,
    wrote,
    succeeded,
    put_back,
    not_put_back,
    needs_386,
};
