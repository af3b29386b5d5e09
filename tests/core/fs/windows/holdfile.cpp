// A second program holding a file open with no sharing, as a disassembler may: "held" on
// standard output once it has the file, and the file is let go when standard input ends.
#include <cstdio>
#include <windows.h>

int wmain(int argc, wchar_t* argv[])
{
    if (argc != 2)
        return 2;
    const HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    std::puts("held");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    CloseHandle(file);
    return 0;
}
