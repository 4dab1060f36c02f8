#include "messages.h"

const char* message_text(message_id id)
{
#if defined(FCW_CONSOLE_SHIFT_JIS)
    return messages_shift_jis[id];
#else
    return messages_utf8[id];
#endif
}
