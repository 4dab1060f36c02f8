#include "messages.h"

// UTF-8, for terminals that do not use Shift_JIS: the texts as written, in a UTF-8 source.

namespace {

constexpr char banner[] = "Facewend Version 0.00   Quarn用の.3Dデータのポリゴンを表裏反転します.\n\n";
constexpr char usage[] = "使い方 : FCW <filename>[.3d]\n";
constexpr char cannot_open[] = "エラー : ファイル '%s' をオープンできません.\n";
constexpr char processing[] = "ファイル '%s' を処理します.\n";
constexpr char read[] = "%u バイト読み込みました.\n";
constexpr char corrupt[] = "エラー: ファイルが壊れています.\n";
constexpr char reversed[] = "%u 個のポリゴンを表裏反転しました.\n";
constexpr char wrote[] = "%u バイト書き込みました.\n";
constexpr char succeeded[] = "成功しました.\n";
constexpr char put_back[] = "ファイルを元に戻しました.\n";
constexpr char not_put_back[] = "エラー: ファイルを元に戻せませんでした.\n";
constexpr char needs_386[] = "エラー : 386 以上の CPU が必要です.\n";

} // namespace

const char* const messages_utf8[message_count] = {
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
