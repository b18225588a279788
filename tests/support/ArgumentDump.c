/* A Windows console program for the tests that start programs through Wine.
 * It writes what it was given to the file named by ZARN_ARGDUMP_OUT (a
 * Windows path), each field in UTF-8 and ended by a NUL:
 *   the current folder, "same" or "differs" (the C runtime's argv against
 *   CommandLineToArgvW's split of the command line), then every argument
 *   after the program's name as CommandLineToArgvW splits it.
 * With ZARN_ARGDUMP_SPLIT set it splits each line of that text instead
 * (after a program name) and ends each line's arguments with a "\x1e" field.
 * It ends with the code in ZARN_ARGDUMP_EXIT (0 without it).
 * Built with x86_64-w64-mingw32-gcc -municode -static. */
#include <windows.h>
#include <shellapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

static void WriteField(FILE* out, const wchar_t* text)
{
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
    char* utf8 = malloc(size > 0 ? size : 1);
    if (size <= 0 || !utf8) {
        fputc(0, out);
        free(utf8);
        return;
    }
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, size, NULL, NULL);
    fwrite(utf8, 1, (size_t)size, out); /* with its NUL */
    free(utf8);
}

static void WriteSplit(FILE* out, const wchar_t* line)
{
    size_t length = wcslen(line);
    wchar_t* full = malloc((length + 6) * sizeof(wchar_t));
    int count = 0;
    wchar_t** parts;
    if (!full)
        return;
    /* The first word is the program's name, which has rules of its own. */
    wcscpy(full, L"prog ");
    wcscat(full, line);
    parts = CommandLineToArgvW(full, &count);
    for (int i = 1; parts && i < count; ++i)
        WriteField(out, parts[i]);
    WriteField(out, L"\x1e");
    LocalFree(parts);
    free(full);
}

int wmain(int argc, wchar_t** argv)
{
    const wchar_t* target = _wgetenv(L"ZARN_ARGDUMP_OUT");
    const wchar_t* split = _wgetenv(L"ZARN_ARGDUMP_SPLIT");
    const wchar_t* exitText = _wgetenv(L"ZARN_ARGDUMP_EXIT");
    int exitCode = exitText ? _wtoi(exitText) : 0;
    wchar_t partial[MAX_PATH + 8];
    wchar_t folder[MAX_PATH];
    FILE* out;

    if (!target)
        return exitCode;
    /* Written beside and renamed, so a file that exists is whole. */
    _snwprintf(partial, MAX_PATH + 8, L"%ls.part", target);
    partial[MAX_PATH + 7] = 0;
    out = _wfopen(partial, L"wb");
    if (!out)
        return 120;
    if (split) {
        const wchar_t* line = split;
        while (*line) {
            const wchar_t* end = wcschr(line, L'\n');
            size_t length = end ? (size_t)(end - line) : wcslen(line);
            wchar_t* copy = malloc((length + 1) * sizeof(wchar_t));
            if (!copy)
                break;
            wmemcpy(copy, line, length);
            copy[length] = 0;
            WriteSplit(out, copy);
            free(copy);
            line += length;
            if (*line)
                ++line;
        }
    } else {
        int count = 0;
        wchar_t** parts = CommandLineToArgvW(GetCommandLineW(), &count);
        int same = parts && count == argc;
        GetCurrentDirectoryW(MAX_PATH, folder);
        WriteField(out, folder);
        for (int i = 1; same && i < argc; ++i)
            same = wcscmp(parts[i], argv[i]) == 0;
        WriteField(out, same ? L"same" : L"differs");
        for (int i = 1; parts && i < count; ++i)
            WriteField(out, parts[i]);
        LocalFree(parts);
    }
    fclose(out);
    if (!MoveFileExW(partial, target, MOVEFILE_REPLACE_EXISTING))
        return 121;
    return exitCode;
}
