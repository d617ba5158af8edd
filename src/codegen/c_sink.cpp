// The buffered C output file.
#include "codegen/c_sink.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "support/text_file.h"

namespace vyr::codegen {
namespace {

[[noreturn]] void fail_output(int error) {
    std::cerr << "failed to create C output file: " << std::strerror(error) << "\n";
    std::exit(101);
}

}  // namespace

FileSink::FileSink(const std::string& path) : path_(path) {
    file_ = support::open_file(path, "wb");
    if (!file_) fail_output(errno);
    // The buffer here is the only one; stdio's own would copy every byte twice.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    buffer_ = std::make_unique<char[]>(buffer_size);
    window_next_ = buffer_.get();
    window_end_ = buffer_.get() + buffer_size;
}

FileSink::~FileSink() {
    if (file_) std::fclose(file_);
}

void FileSink::overflow(std::string_view text) {
    flush_buffer();
    if (text.size() >= buffer_size) {
        if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) fail_output(errno);
        return;
    }
    std::memcpy(window_next_, text.data(), text.size());
    window_next_ += text.size();
}

void FileSink::flush_buffer() {
    const std::size_t used = static_cast<std::size_t>(window_next_ - buffer_.get());
    if (used == 0) return;
    if (std::fwrite(buffer_.get(), 1, used, file_) != used) fail_output(errno);
    window_next_ = buffer_.get();
}

void FileSink::close() {
    if (!file_) return;
    flush_buffer();
    std::FILE* file = file_;
    file_ = nullptr;
    if (std::fflush(file) != 0 || std::fclose(file) != 0) fail_output(errno);
}

void FileSink::replace_and_close(std::string_view text) {
    window_next_ = buffer_.get();
    if (file_) std::fclose(file_);
    file_ = support::open_file(path_, "wb");
    if (!file_) fail_output(errno);
    write(text);
    close();
}

}  // namespace vyr::codegen
