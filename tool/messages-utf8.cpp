#include "messages.h"

// UTF-8, for terminals that do not use Shift_JIS: the texts as written, in a UTF-8 source.

static const char banner[] = "Facewend Version 0.00   Quarn用の.3Dデータのポリゴンを表裏反転します.\n\n";
static const char usage[] = "使い方 : FCW <filename>[.3d]\n";
static const char cannot_open[] = "エラー : ファイル '%s' をオープンできません.\n";
static const char processing[] = "ファイル '%s' を処理します.\n";
static const char read[] = "%u バイト読み込みました.\n";
static const char corrupt[] = "エラー: ファイルが壊れています.\n";
static const char reversed[] = "%u 個のポリゴンを表裏反転しました.\n";
static const char wrote[] = "%u バイト書き込みました.\n";
static const char succeeded[] = "成功しました.\n";
static const char put_back[] = "ファイルを元に戻しました.\n";
static const char not_put_back[] = "エラー: ファイルを元に戻せませんでした.\n";
static const char no_memory[] = "エラー : メモリが足りません.\n";

const char* const messages_utf8[message_count] = FCW_MESSAGE_TABLE;
