// gcc.exe for tests under Wine: Wine has no Windows GCC, so this program hands
// its arguments, unchanged, to the Linux side script beside it (cross-gcc),
// which runs the MinGW-w64 cross compiler in its place.
//
// Wine starts a Linux program without a process handle and without the
// standard handles given to it, so the two sides meet through files: the
// script writes the compiler's output to <status>.log and, when the compiler
// has ended, its exit code to <status>; this program waits for <status>,
// copies the log to its standard error and ends with that exit code.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

// How long a compilation may take before this program gives up, in seconds.
#define COMPILE_LIMIT_SECONDS 600

// The command line after the program name, as the caller wrote it.
static const wchar_t* arguments_after_program(const wchar_t* line) {
    if (*line == L'"') {
        line = wcschr(line + 1, L'"');
        return line != NULL ? line + 1 : L"";
    }
    while (*line != L'\0' && *line != L' ' && *line != L'\t') ++line;
    return line;
}

// This program's folder, with a trailing backslash; 0 when too long.
static int own_folder(wchar_t* path, size_t size) {
    DWORD length = GetModuleFileNameW(NULL, path, (DWORD)size);
    if (length == 0 || length >= size) return 0;
    wchar_t* slash = wcsrchr(path, L'\\');
    if (slash == NULL) return 0;
    slash[1] = L'\0';
    return 1;
}

// Copies the file to standard error and deletes it.
static void relay_and_remove(const wchar_t* path) {
    FILE* log = _wfopen(path, L"rb");
    if (log != NULL) {
        char buffer[4096];
        size_t count;
        while ((count = fread(buffer, 1, sizeof buffer, log)) > 0) fwrite(buffer, 1, count, stderr);
        fclose(log);
    }
    DeleteFileW(path);
}

// Waits for the status file and returns the exit code written in it.
static int wait_for_status(const wchar_t* status) {
    for (int waited = 0; waited < COMPILE_LIMIT_SECONDS * 100; ++waited) {
        FILE* file = _wfopen(status, L"rb");
        if (file != NULL) {
            int code = 1;
            int read = fscanf(file, "%d", &code);
            fclose(file);
            DeleteFileW(status);
            return read == 1 ? code : 1;
        }
        Sleep(10);
    }
    fputs("gcc stand-in: the cross compiler did not finish in time\n", stderr);
    return 1;
}

int main(void) {
    static wchar_t folder[MAX_PATH], script[MAX_PATH], status[MAX_PATH], log[MAX_PATH];
    if (!own_folder(folder, MAX_PATH)) return 1;
    // Tests run many compilations at once: the status names are unique.
    unsigned long long tick = GetTickCount64();
    swprintf(script, MAX_PATH, L"%lscross-gcc", folder);
    swprintf(status, MAX_PATH, L"%lsstatus-%lu-%llu", folder, GetCurrentProcessId(), tick);
    swprintf(log, MAX_PATH, L"%ls.log", status);

    const wchar_t* rest = arguments_after_program(GetCommandLineW());
    size_t length = wcslen(script) + wcslen(status) + wcslen(rest) + 8;
    wchar_t* line = calloc(length, sizeof *line);
    if (line == NULL) return 1;
    swprintf(line, length, L"\"%ls\" \"%ls\"%ls", script, status, rest);

    STARTUPINFOW startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {0};
    if (!CreateProcessW(script, line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &info)) {
        fprintf(stderr, "gcc stand-in: cannot start %ls (error %lu)\n", script, GetLastError());
        return 1;
    }
    if (info.hProcess != NULL) CloseHandle(info.hProcess);
    if (info.hThread != NULL) CloseHandle(info.hThread);
    int code = wait_for_status(status);
    relay_and_remove(log);
    return code;
}
