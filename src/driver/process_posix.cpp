// Child processes on POSIX: posix_spawn with pipes, drained together by poll.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>

#include "driver/process.h"
#include "support/text_file.h"

extern char** environ;

namespace vyr::driver {
namespace {

// Takes the code as a parameter because the two callers differ: pipe2 leaves its error in errno,
// while posix_spawn returns it.
std::string reason(int code) {
    return std::generic_category().message(code);
}

// Closes its descriptors on every path out of run_process.
struct Pipe {
    // -1 marks an end that is not open, so a pipe that was never created is skipped by the
    // destructor.
    int ends[2] = {-1, -1};
    ~Pipe() {
        for (int end : ends) {
            if (end >= 0) close(end);
        }
    }
    void close_end(int which) {
        if (ends[which] >= 0) close(ends[which]);
        // Forgetting the descriptor keeps the destructor from closing the same number twice, which
        // could by then belong to another file.
        ends[which] = -1;
    }
};

struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    ~SpawnSetup() { posix_spawn_file_actions_destroy(&actions); }
};

// This process's environment with the one change applied.
std::vector<std::string> child_environment(const std::optional<EnvironmentChange>& change) {
    std::vector<std::string> entries;
    // The "=" is part of the prefix so that only the exact name matches: changing PATH drops
    // "PATH=..." but keeps "PATHEXT=...".
    std::string prefix = change ? change->name + "=" : std::string();
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        if (!change || !text.starts_with(prefix)) entries.emplace_back(text);
    }
    if (change) entries.push_back(prefix + change->value);
    return entries;
}

// The pointers lead into the strings of texts, so that vector must stay alive and unchanged until
// the spawn call is done. The closing null ends the list, as argv and envp require.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (std::string& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// Reads both pipes until both reach end of file.
void drain(int out_fd, int err_fd, ProcessResult& result) {
    std::array<pollfd, 2> fds = {{{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}}};
    std::array<std::string*, 2> sinks = {&result.standard_output, &result.standard_error};
    std::array<char, 65536> buffer;
    int open_count = 2;
    while (open_count > 0) {
        // Waits without a time limit until either pipe has data or is closed. Reading one pipe to
        // its end first could deadlock, with the child blocked on the other, full one.
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (size_t i = 0; i < fds.size(); ++i) {
            // A hang-up without data also sets revents, so testing for any event, not just POLLIN,
            // lets the read below see the end of file.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t count = read(fds[i].fd, buffer.data(), buffer.size());
            if (count < 0 && errno == EINTR) continue;
            if (count > 0) {
                sinks[i]->append(buffer.data(), static_cast<size_t>(count));
            } else {
                // poll ignores negative descriptors, so the finished pipe drops out while the
                // other is still read. The descriptor itself is closed later by its Pipe.
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
}

int wait_for(pid_t pid) {
    int status = 0;
    // A signal handled in this process can interrupt the wait; without the retry the child would
    // be left unreaped.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 1;
    }
    // A child killed by signal 9 gives 137, as a shell reports it.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

ProcessResult run_process(const ProcessSpec& spec) {
    ProcessResult result;
    Pipe out, err;
    // Close-on-exec keeps the original pipe descriptors out of the child. The copies that dup2
    // makes at 1 and 2 do not carry the flag, so those stay open.
    if (pipe2(out.ends, O_CLOEXEC) != 0 || pipe2(err.ends, O_CLOEXEC) != 0) {
        result.error = reason(errno);
        return result;
    }
    SpawnSetup setup;
    posix_spawn_file_actions_init(&setup.actions);
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, out.ends[1], 1);
    posix_spawn_file_actions_adddup2(&setup.actions, err.ends[1], 2);

    // By convention the first argument is the program's own name, so spec.arguments start at
    // argv[1].
    std::vector<std::string> argument_texts = {spec.program};
    argument_texts.insert(argument_texts.end(), spec.arguments.begin(), spec.arguments.end());
    std::vector<char*> argv = pointers(argument_texts);
    std::vector<std::string> environment_texts = child_environment(spec.environment_change);
    std::vector<char*> envp = pointers(environment_texts);

    // posix_spawnp looks the name up in this process's PATH, as documented.
    pid_t pid = 0;
    int code = spec.search_path ? posix_spawnp(&pid, spec.program.c_str(), &setup.actions, nullptr,
                                               argv.data(), envp.data())
                                : posix_spawn(&pid, spec.program.c_str(), &setup.actions, nullptr,
                                              argv.data(), envp.data());
    if (code != 0) {
        result.error = reason(code);
        return result;
    }
    result.started = true;
    // As long as this process holds a write end, the read end never reports end of file and drain
    // would not return. This can be done only after the spawn, which duplicates these ends into
    // the child.
    out.close_end(1);
    err.close_end(1);
    // Draining comes before waiting: a child blocked on a full pipe would never exit.
    drain(out.ends[0], err.ends[0], result);
    result.exit_code = wait_for(pid);
    return result;
}

std::optional<std::string> own_executable_path() {
    std::array<char, PATH_MAX + 1> buffer;
    // readlink adds no terminating zero, so the string is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", buffer.data(), PATH_MAX);
    if (length <= 0) return std::nullopt;
    return std::string(buffer.data(), static_cast<size_t>(length));
}

std::optional<std::string> environment_variable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr || !support::is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

}  // namespace vyr::driver
