// The entry point of fcw.exe: the arguments as Windows holds them, in UTF-16, so that a
// name reaches the file it names and no other. (main's char arguments come through the
// ANSI code page, which turns what it lacks into look-alikes: "ｃｕｂｅ.3d" into
// "cube.3d", "x¥y.3d" into "x\y.3d".) The tool gets them as WTF-8.

#include <windows.h>

#include "tool/run.h"
#include "wide.h"

namespace {

// The longest command line Windows passes is 32,767 units; each unit is at most three
// bytes of WTF-8.
char program[3 * MAX_PATH + 1];
char first_argument[3 * 32768 + 1];

char* to_wtf8(const wchar_t* arg, char* out, std::size_t room)
{
    const std::size_t length = wtf8_from_utf16(reinterpret_cast<const char16_t*>(arg),
                                               static_cast<std::size_t>(lstrlenW(arg)), out, room - 1);
    out[length < room ? length : 0] = '\0';
    return out;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");
    char* args[3] = {to_wtf8(argv[0], program, sizeof program), nullptr, nullptr};
    if (argc >= 2) {
        args[1] = to_wtf8(argv[1], first_argument, sizeof first_argument);
    }
    return fcw_main(argc >= 2 ? 2 : 1, args);
}
