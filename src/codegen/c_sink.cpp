// The buffered C output file and the in-memory text in blocks.
#include "codegen/c_sink.h"

#include <algorithm>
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

void CSink::write_beyond_window(std::string_view text) {
    overflow(text);
}

// A null window means nothing was written since construction or take_text, so text_ is already
// exact. Otherwise window_next_ marks where the text ends.
void StringSink::settle() {
    if (!window_next_) return;
    text_.resize(static_cast<std::size_t>(window_next_ - text_.data()));
    // The empty window sends the next write through overflow, which counts `used` from
    // window_next_ and so appends right after the text.
    window_next_ = window_end_ = text_.data() + text_.size();
}

void StringSink::overflow(std::string_view text) {
    // Counted before the resize below, which may move the string's bytes and leave the window
    // pointers dangling.
    const std::size_t used =
        window_next_ ? static_cast<std::size_t>(window_next_ - text_.data()) : text_.size();
    // Room for the text and as much again, so appends stay amortised
    // constant; the string's own short buffer is used first.
    const std::size_t wanted = used + text.size();
    std::size_t size = text_.capacity() == 0 ? 16 : text_.capacity();
    while (size < wanted) size *= 2;
    text_.resize(size);
    char* data = text_.data();
    if (!text.empty()) std::memcpy(data + used, text.data(), text.size());
    window_next_ = data + wanted;
    window_end_ = data + size;
}

SpoolSink::SpoolSink() : file_(std::tmpfile()) {
    new_window();
}

SpoolSink::~SpoolSink() {
    if (file_) std::fclose(file_);
}

void SpoolSink::new_window() {
    // With a file the single block is reused once its bytes are written out; without one the full
    // block stays as part of the text and a new one is added.
    if (!file_ || blocks_.empty()) blocks_.push_back(std::unique_ptr<char[]>(new char[block_size]));
    window_next_ = blocks_.back().get();
    window_end_ = window_next_ + block_size;
}

void SpoolSink::overflow(std::string_view text) {
    while (!text.empty()) {
        const std::size_t room = static_cast<std::size_t>(window_end_ - window_next_);
        // Text is split so that a block is filled to its last byte before the next one starts;
        // move_to relies on this when it takes block_size bytes from each block but the last.
        const std::size_t n = std::min(room, text.size());
        if (n != 0) std::memcpy(window_next_, text.data(), n);
        window_next_ += n;
        text.remove_prefix(n);
        if (text.empty()) return;
        if (file_ && std::fwrite(blocks_.back().get(), 1, block_size, file_) != block_size) {
            fail_output(errno);
        }
        new_window();
    }
}

void SpoolSink::move_to(CSink& out) {
    const std::size_t last = block_size - static_cast<std::size_t>(window_end_ - window_next_);
    if (!file_) {
        for (std::size_t i = 0; i < blocks_.size(); ++i) {
            out.write(
                std::string_view(blocks_[i].get(), i + 1 == blocks_.size() ? last : block_size));
            blocks_[i].reset();
        }
    } else {
        char* block = blocks_.back().get();
        // The partly filled block goes to the file first, because its memory then serves as the
        // read buffer.
        if (std::fwrite(block, 1, last, file_) != last || std::fflush(file_) != 0) {
            fail_output(errno);
        }
        std::rewind(file_);
        for (;;) {
            const std::size_t n = std::fread(block, 1, block_size, file_);
            out.write(std::string_view(block, n));
            // A short read means end of file or an error; the ferror check after the loop tells
            // them apart.
            if (n < block_size) break;
        }
        if (std::ferror(file_)) fail_output(errno);
        std::fclose(file_);
        file_ = nullptr;
    }
    blocks_.clear();
    window_next_ = window_end_ = nullptr;
}

FileSink::FileSink(const std::string& path) : path_(path) {
    file_ = support::open_file(path, "wb");
    if (!file_) fail_output(errno);
    // The buffer here is the only one; stdio's own would copy every byte twice.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    buffer_ = std::make_unique<char[]>(buffer_size);
    window_next_ = buffer_.get();
    window_end_ = buffer_.get() + buffer_size;
}

// Closes without writing the buffer: text still held there reaches the file only through close().
FileSink::~FileSink() {
    if (file_) std::fclose(file_);
}

void FileSink::overflow(std::string_view text) {
    // Flushing first keeps the text in order and frees the whole buffer, so a text shorter than
    // buffer_size fits below.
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
    // Cleared before closing, so neither the destructor nor a second close() touches the handle
    // again.
    file_ = nullptr;
    if (std::fflush(file) != 0 || std::fclose(file) != 0) fail_output(errno);
}

void FileSink::replace_and_close(std::string_view text) {
    // Drops the buffered text; reopening with "wb" then truncates what had already reached the
    // file.
    window_next_ = buffer_.get();
    if (file_) std::fclose(file_);
    file_ = support::open_file(path_, "wb");
    if (!file_) fail_output(errno);
    write(text);
    close();
}

}  // namespace vyr::codegen
