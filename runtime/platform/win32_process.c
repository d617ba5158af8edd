/* Child processes on Windows: commands run through cmd /c in the caller's console. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "vyr_sys.h"

/* A child travels as its process handle widened to 64 bits: spawning hands it out, killing leaves
   it open and waiting closes it, so the wait comes last and once per child. */
int vyr_sys_spawn_shell(const char* command, int64_t* handle) {
    char line[4096];
    /* The prefix takes 7 bytes and the terminator 1, so a command of up to 4088 bytes fits. */
    int n = snprintf(line, sizeof line, "cmd /c %s", command);
    if (n < 0 || (size_t)n >= sizeof line) return -1; /* never run a cut command */
    STARTUPINFOA startup;
    PROCESS_INFORMATION info;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    if (!CreateProcessA(NULL, line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &info)) {
        return -1;
    }
    /* Closing the thread handle does not stop the child. */
    CloseHandle(info.hThread);
    *handle = (int64_t)(intptr_t)info.hProcess;
    return 0;
}

int vyr_sys_wait(int64_t handle) {
    HANDLE process = (HANDLE)(intptr_t)handle;
    DWORD code = 0;
    int result = -1;
    if (WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(process, &code)) {
        /* An exit code of 0xFFFFFFFF becomes -1, the same as a failed wait. */
        result = (int)code;
    }
    CloseHandle(process);
    return result;
}

int vyr_sys_kill(int64_t handle) {
    return TerminateProcess((HANDLE)(intptr_t)handle, 1) ? 0 : -1;
}

void vyr_sys_exit(int code) {
    ExitProcess((UINT)code);
}
