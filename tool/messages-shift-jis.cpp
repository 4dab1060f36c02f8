#include "messages.h"

// Code page 932, a byte above 0x7F an octal escape: three digits at most, so a following
// character is never taken into it (a hex escape would take any hex digit that follows).

// Facewend Version 0.00   Quarn用の.3Dデータのポリゴンを表裏反転します.\n\n
static const char banner[] =
    "Facewend Version 0.00   Quarn\227p\202\314.3D\203f\201[\203^\202\314\203|\203\212\203S\203\223\202\360\225\\\227\240\224\275\223]\202\265\202\334\202\267.\n\n";
// 使い方 : FCW <filename>[.3d]\n
static const char usage[] = "\216g\202\242\225\373 : FCW <filename>[.3d]\n";
// エラー : ファイル '%s' をオープンできません.\n
static const char cannot_open[] =
    "\203G\203\211\201[ : \203t\203@\203C\203\213 '%s' \202\360\203I\201[\203v\203\223\202\305\202\253\202\334\202\271\202\361.\n";
// ファイル '%s' を処理します.\n
static const char processing[] = "\203t\203@\203C\203\213 '%s' \202\360\217\210\227\235\202\265\202\334\202\267.\n";
// %u バイト読み込みました.\n
static const char read[] = "%u \203o\203C\203g\223\307\202\335\215\236\202\335\202\334\202\265\202\275.\n";
// エラー: ファイルが壊れています.\n
static const char corrupt[] =
    "\203G\203\211\201[: \203t\203@\203C\203\213\202\252\211\363\202\352\202\304\202\242\202\334\202\267.\n";
// %u 個のポリゴンを表裏反転しました.\n
static const char reversed[] =
    "%u \214\302\202\314\203|\203\212\203S\203\223\202\360\225\\\227\240\224\275\223]\202\265\202\334\202\265\202\275.\n";
// %u バイト書き込みました.\n
static const char wrote[] = "%u \203o\203C\203g\217\221\202\253\215\236\202\335\202\334\202\265\202\275.\n";
// 成功しました.\n
static const char succeeded[] = "\220\254\214\367\202\265\202\334\202\265\202\275.\n";
// ファイルを元に戻しました.\n
static const char put_back[] =
    "\203t\203@\203C\203\213\202\360\214\263\202\311\226\337\202\265\202\334\202\265\202\275.\n";
// エラー: ファイルを元に戻せませんでした.\n
static const char not_put_back[] =
    "\203G\203\211\201[: \203t\203@\203C\203\213\202\360\214\263\202\311\226\337\202\271\202\334\202\271\202\361\202\305\202\265\202\275.\n";
// エラー : メモリが足りません.\n
static const char no_memory[] =
    "\203G\203\211\201[ : \203\201\203\202\203\212\202\252\221\253\202\350\202\334\202\271\202\361.\n";

const char* const messages_shift_jis[message_count] = FCW_MESSAGE_TABLE;
