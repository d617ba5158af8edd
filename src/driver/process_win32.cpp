// Child processes on Windows: CreateProcessW with an explicit list of the three
// inherited handles; standard error is drained on a second thread while this
// thread drains standard output, so neither pipe can fill up and block.
#include <windows.h>

#include <string>
#include <thread>

#include "driver/process.h"

namespace vyr::driver {
namespace {

std::wstring wide(const std::string& text) {
    // MultiByteToWideChar treats a length of zero as an error, so empty text is answered here.
    if (text.empty()) return {};
    // The first call only measures, the second converts. As the length is passed explicitly, no
    // terminating zero is counted or written.
    int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                        length);
    return result;
}

// UTF-16 to UTF-8; nullopt when the text holds an unpaired surrogate.
std::optional<std::string> narrow(const std::wstring& text) {
    if (text.empty()) return std::string();
    int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(),
                                     static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    // WC_ERR_INVALID_CHARS makes the measuring call fail on an unpaired surrogate, so the second
    // call only sees text that converts.
    if (length <= 0) return std::nullopt;
    std::string result(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                        length, nullptr, nullptr);
    return result;
}

std::string reason(DWORD code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the buffer
    // argument, hence the cast; LocalFree must release it. IGNORE_INSERTS leaves placeholders such
    // as %1 as they are, since no values are supplied for them.
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length > 0 ? std::wstring(buffer, length) : std::wstring();
    if (buffer != nullptr) LocalFree(buffer);
    // System messages end in a line break, which would split the line that gets the error number
    // appended.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
        text.pop_back();
    }
    std::string message = narrow(text).value_or("");
    if (message.empty()) message = "system error";
    return message + " (os error " + std::to_string(code) + ")";
}

// Owns one handle. Both null and INVALID_HANDLE_VALUE count as empty, because CreateFileW reports
// failure with the latter. After a reset the value is null, so the destructor does not close it
// again.
struct Handle {
    HANDLE value = nullptr;
    ~Handle() { reset(); }
    void reset() {
        if (value != nullptr && value != INVALID_HANDLE_VALUE) CloseHandle(value);
        value = nullptr;
    }
};

// One argument quoted so that the C runtime's parser gives it back unchanged:
// backslashes are doubled only where they precede a quote.
std::wstring quote_argument(const std::wstring& argument) {
    // An empty argument must be quoted, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, each pending backslash is doubled and one more escapes the quote: one
        // backslash and a quote become three backslashes and a quote. Before any other character
        // the backslashes are literal and are written as counted.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    // Backslashes at the end stand before the closing quote, so they are doubled too; otherwise
    // the last one would escape it. The argument "a b\" is written with two backslashes before the
    // final quote.
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

std::wstring command_line(const std::wstring& program, const std::vector<std::string>& arguments) {
    // The program name is read up to the next quote, without backslash escapes.
    std::wstring line = L"\"" + program + L"\"";
    for (const std::string& argument : arguments) line += L" " + quote_argument(wide(argument));
    return line;
}

bool is_file(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring variable(const wchar_t* name) {
    // With no buffer the call returns the size including the terminating zero, while the second
    // call returns the length without it: for "abc" first 4, then 3.
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    DWORD length = GetEnvironmentVariableW(name, value.data(), size);
    // If the variable grew between the two calls, the second returns a size that does not fit, and
    // the result is empty.
    value.resize(length < size ? length : 0);
    return value;
}

// A bare name looked up in the directories of our own PATH only (not in the
// current directory), with ".exe" added when the name has no extension.
std::wstring find_in_path(const std::wstring& name) {
    bool has_extension = name.find(L'.') != std::wstring::npos;
    std::wstring path = variable(L"PATH");
    size_t start = 0;
    // The comparison includes path.size() so that an empty last entry is still visited; the step
    // past the final end then stops the loop.
    while (start <= path.size()) {
        size_t end = path.find(L';', start);
        if (end == std::wstring::npos) end = path.size();
        std::wstring directory = path.substr(start, end - start);
        // PATH entries may be wrapped in quotes, which are not part of the directory name.
        if (directory.size() >= 2 && directory.front() == L'"' && directory.back() == L'"') {
            directory = directory.substr(1, directory.size() - 2);
        }
        // An empty entry would turn the candidate into a path from the root of the current drive.
        if (!directory.empty()) {
            std::wstring candidate = directory + L"\\" + name;
            if (is_file(candidate)) return candidate;
            if (!has_extension && is_file(candidate + L".exe")) return candidate + L".exe";
        }
        start = end + 1;
    }
    return {};
}

bool same_name(const std::wstring& entry, const std::wstring& name) {
    // "=C:=C:\dir" entries start with '='; their name runs to the second '='.
    size_t equals = entry.find(L'=', 1);
    if (equals == std::wstring::npos || equals != name.size()) return false;
    // Windows variable names ignore case, so a change to PATH also replaces an entry spelled
    // "Path".
    return CompareStringOrdinal(entry.data(), static_cast<int>(equals), name.data(),
                                static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
}

// This process's environment block with the one change applied.
std::wstring environment_block(const EnvironmentChange& change) {
    std::wstring name = wide(change.name);
    std::wstring block;
    wchar_t* strings = GetEnvironmentStringsW();
    // The block is a run of zero-terminated strings closed by an empty one. Each step passes the
    // text and its zero.
    for (const wchar_t* entry = strings; entry != nullptr && *entry != L'\0';) {
        std::wstring text(entry);
        if (!same_name(text, name)) block += text + L'\0';
        entry += text.size() + 1;
    }
    if (strings != nullptr) FreeEnvironmentStringsW(strings);
    block += name + L"=" + wide(change.value) + L'\0';
    // This second zero is the empty string that ends the block.
    block += L'\0';
    return block;
}

void read_all(HANDLE pipe, std::string& sink) {
    char buffer[65536];
    DWORD count = 0;
    // ReadFile fails once every write end is closed and the pipe is empty, which is the normal end
    // of the loop.
    while (ReadFile(pipe, buffer, sizeof buffer, &count, nullptr) && count > 0) {
        sink.append(buffer, count);
    }
}

struct ChildHandles {
    Handle input, out_read, out_write, err_read, err_write;
};

bool make_handles(ChildHandles& handles) {
    // TRUE makes the handles created with this structure inheritable, which the handle list in
    // start requires.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    handles.input.value = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inherit, OPEN_EXISTING, 0, nullptr);
    // On a false return the caller reads GetLastError, so nothing that could change it may run
    // before that. Handles already opened are closed by their owner.
    if (handles.input.value == INVALID_HANDLE_VALUE) return false;
    if (!CreatePipe(&handles.out_read.value, &handles.out_write.value, &inherit, 0)) return false;
    if (!CreatePipe(&handles.err_read.value, &handles.err_write.value, &inherit, 0)) return false;
    // Only the child's ends are inheritable.
    SetHandleInformation(handles.out_read.value, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(handles.err_read.value, HANDLE_FLAG_INHERIT, 0);
    return true;
}

// Starts the child with exactly the three handles inherited; 0 or the error.
DWORD start(const std::wstring& program, std::wstring line, std::wstring* environment,
            ChildHandles& handles, PROCESS_INFORMATION& info) {
    HANDLE inherited[3] = {handles.input.value, handles.out_write.value, handles.err_write.value};
    SIZE_T size = 0;
    // This call is meant to fail: it only stores the number of bytes that a list with one
    // attribute needs.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::string storage(size, '\0');
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return GetLastError();
    DWORD error = 0;
    // The list keeps a pointer to inherited rather than a copy, so the array must live until the
    // list is deleted.
    if (UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                  sizeof inherited, nullptr, nullptr)) {
        STARTUPINFOEXW startup{};
        // The size is that of the extended structure, matching EXTENDED_STARTUPINFO_PRESENT;
        // otherwise the attribute list would not be used.
        startup.StartupInfo.cb = sizeof startup;
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = inherited[0];
        startup.StartupInfo.hStdOutput = inherited[1];
        startup.StartupInfo.hStdError = inherited[2];
        DWORD flags = EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT;
        // Inheritance must be TRUE for the handle list to work; the list then narrows it to the
        // three handles. The line is a by-value copy because CreateProcessW may write into it. A
        // null environment passes on our own.
        if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                            environment != nullptr ? environment->data() : nullptr, nullptr,
                            &startup.StartupInfo, &info)) {
            // Saved at once, since the cleanup below could overwrite the last error.
            error = GetLastError();
        }
    } else {
        error = GetLastError();
    }
    DeleteProcThreadAttributeList(attributes);
    return error;
}

}  // namespace

ProcessResult run_process(const ProcessSpec& spec) {
    ProcessResult result;
    std::wstring program = wide(spec.program);
    // A name that is not found comes back empty and is reported as a missing file below.
    if (spec.search_path) program = find_in_path(program);
    if (program.empty()) {
        result.error = reason(ERROR_FILE_NOT_FOUND);
        return result;
    }
    ChildHandles handles;
    if (!make_handles(handles)) {
        result.error = reason(GetLastError());
        return result;
    }
    std::wstring environment;
    if (spec.environment_change) environment = environment_block(*spec.environment_change);
    PROCESS_INFORMATION info{};
    DWORD error = start(program, command_line(program, spec.arguments),
                        spec.environment_change ? &environment : nullptr, handles, info);
    if (error != 0) {
        result.error = reason(error);
        return result;
    }
    result.started = true;
    // Both handles belong to this process and are closed on return; closing them does not end the
    // child.
    Handle process{info.hProcess}, thread{info.hThread};
    // Our copies of the child's ends must go, or the pipes never report their end.
    handles.input.reset();
    handles.out_write.reset();
    handles.err_write.reset();
    std::thread err_reader(read_all, handles.err_read.value, std::ref(result.standard_error));
    read_all(handles.out_read.value, result.standard_output);
    // The reader thread writes into result.standard_error, so it must have finished before result
    // is returned.
    err_reader.join();
    WaitForSingleObject(process.value, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.value, &code);
    // The code is unsigned in Windows, so large values turn negative: 0xC0000005 becomes
    // -1073741819.
    result.exit_code = static_cast<int>(code);
    return result;
}

std::optional<std::string> own_executable_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    while (true) {
        DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::nullopt;
        // A full path returns its length without the zero, hence less than the buffer size. A
        // truncated one returns the whole size, and the buffer is doubled: 260, 520 and so on up
        // to 33280, where the search gives up.
        if (length < buffer.size()) {
            buffer.resize(length);
            return narrow(buffer);
        }
        if (buffer.size() >= 32768) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<std::string> environment_variable(const std::string& name) {
    std::wstring wide_name = wide(name);
    DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (size == 0) {
        // Only this error means that the variable is not set; any other zero result gives an empty
        // text.
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
    }
    return narrow(variable(wide_name.c_str()));
}

}  // namespace vyr::driver
