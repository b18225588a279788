/* zarnfakegame-windows.exe: the demo's stand-in game as a Windows program,
 * which the launcher starts through Wine as it starts the real "zarn.exe".
 * Like the Linux stand-in it prints its working directory and its arguments,
 * one a line (into the runner's log when the launcher started it), shows them
 * in a message box until it is closed, and holds the lock "zarn" (or, as
 * "zarncloud.exe", the cloud client's "ZOZEZUZA") while it runs.
 * The lock is the launcher's own lock file in $XDG_RUNTIME_DIR/zarn, locked
 * through Wine, so the launcher on this side sees the game running.
 * Built with x86_64-w64-mingw32-gcc -municode -static. */
#include <windows.h>
#include <shellapi.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

/* Lines shown in the box; the command line is bounded by Windows' own limit. */
#define TEXT_LIMIT 40000

static wchar_t g_text[TEXT_LIMIT];

static void AppendText(const wchar_t* part)
{
    size_t used = wcslen(g_text);
    if (used + 1 < TEXT_LIMIT)
        wcsncat(g_text, part, TEXT_LIMIT - 1 - used);
}

/* Prints one line in UTF-8, whatever the console's code page. */
static void PrintLine(FILE* stream, const wchar_t* line)
{
    int size = WideCharToMultiByte(CP_UTF8, 0, line, -1, NULL, 0, NULL, NULL);
    char* utf8 = size > 0 ? malloc((size_t)size) : NULL;
    if (utf8 && WideCharToMultiByte(CP_UTF8, 0, line, -1, utf8, size, NULL, NULL) > 0)
        fprintf(stream, "%s\n", utf8);
    free(utf8);
}

static void AddLine(const wchar_t* label, const wchar_t* value)
{
    size_t length = wcslen(label) + wcslen(value) + 1;
    wchar_t* line = malloc(length * sizeof(wchar_t));
    if (!line)
        return;
    _snwprintf(line, length, L"%ls%ls", label, value);
    line[length - 1] = 0;
    PrintLine(stdout, line);
    AppendText(line);
    AppendText(L"\n");
    free(line);
}

/* Takes the launcher's lock file for `name`. Without a runtime folder the
 * launcher made (it is private to the user, so it is not made from here)
 * there is nothing to take, and the game runs without it. FALSE only when
 * another holder has the lock. */
static BOOL TakeLock(const wchar_t* name)
{
    const wchar_t* runtime = _wgetenv(L"XDG_RUNTIME_DIR");
    wchar_t path[MAX_PATH];
    OVERLAPPED whole;
    HANDLE file;
    if (!runtime || runtime[0] != L'/')
        return TRUE;
    if (_snwprintf(path, MAX_PATH, L"Z:%ls/zarn/%ls.lock", runtime, name) < 0)
        return TRUE;
    path[MAX_PATH - 1] = 0;
    for (wchar_t* c = path; *c; ++c) {
        if (*c == L'/')
            *c = L'\\';
    }
    file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return TRUE;
    memset(&whole, 0, sizeof whole);
    /* Held until the process ends: the handle is never closed. */
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole);
}

int wmain(int argc, wchar_t** argv)
{
    wchar_t self[MAX_PATH];
    wchar_t folder[MAX_PATH];
    const wchar_t* fileName;
    BOOL cloud;
    int count = 0;
    wchar_t** arguments;
    (void)argc;
    (void)argv;

    /* Keyed on the program's name, as the Linux stand-in: the launcher starts
     * the cloud client by its file name with no option telling the two apart. */
    if (!GetModuleFileNameW(NULL, self, MAX_PATH))
        self[0] = 0;
    fileName = wcsrchr(self, L'\\');
    fileName = fileName ? fileName + 1 : self;
    cloud = _wcsicmp(fileName, L"zarncloud.exe") == 0;

    /* Lines end as on the Linux side, where the runner's log is read. */
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    if (!TakeLock(cloud ? L"ZOZEZUZA" : L"zarn")) {
        fprintf(stderr, "%s is already running\n", cloud ? "zarncloud.exe" : "zarn.exe");
        return 1;
    }

    AppendText(cloud ? L"The launcher started the cloud client like this:\n\n"
                     : L"The launcher started the game like this:\n\n");
    if (!GetCurrentDirectoryW(MAX_PATH, folder))
        folder[0] = 0;
    AddLine(L"working directory: ", folder);
    /* The split the game itself makes of its command line. */
    arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; arguments && i < count; ++i) {
        wchar_t label[32];
        _snwprintf(label, 32, L"argument %d: ", i);
        label[31] = 0;
        AddLine(label, arguments[i]);
    }
    LocalFree(arguments);
    fflush(stdout);

    /* Without a display Wine cannot make the box (-1): stay up as the game
     * would, until ended. */
    if (MessageBoxW(NULL, g_text, cloud ? L"zarncloud.exe (demo cloud client)" : L"zarn.exe (demo game)",
                    MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND) <= 0) {
        Sleep(INFINITE);
    }
    return 0;
}
