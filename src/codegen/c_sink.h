// Where generated C text goes: the output file through an 8192-byte buffer,
// or an in-memory text when an emitter needs a sub-expression's text first.
// Both take the same text, so every emitter is written once over CSink.
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vyr::codegen {

class CSink {
  public:
    virtual ~CSink() = default;

    // Copies text into the sink's window when it fits there; anything else
    // goes to the sink's own overflow. Only the copy into the window is
    // here, small enough to inline at every caller.
    void write(std::string_view text) {
        if (text.size() <= static_cast<std::size_t>(window_end_ - window_next_)) {
            if (!text.empty()) std::memcpy(window_next_, text.data(), text.size());
            window_next_ += text.size();
            return;
        }
        write_beyond_window(text);
    }

    CSink& operator<<(std::string_view text) {
        write(text);
        return *this;
    }
    CSink& operator<<(const std::string& text) {
        write(text);
        return *this;
    }
    CSink& operator<<(const char* text) {
        write(text);
        return *this;
    }
    CSink& operator<<(char c) {
        if (window_next_ != window_end_) {
            *window_next_++ = c;
            return *this;
        }
        write_beyond_window(std::string_view(&c, 1));
        return *this;
    }

  protected:
    // Takes text that did not fit the window.
    virtual void overflow(std::string_view text) = 0;

    // A buffer the sink owns that write fills directly: [window_next_,
    // window_end_) is still free. Empty unless the sink sets one.
    char* window_next_ = nullptr;
    char* window_end_ = nullptr;

  private:
    // Out of line, so the inlined fast path carries none of the call to
    // overflow.
    [[gnu::noinline]] void write_beyond_window(std::string_view text);
};

// The window is the string's own spare room: the string is grown ahead of
// the text written and cut back to it when the text is read.
class StringSink : public CSink {
  public:
    StringSink() = default;
    // The window points into the sink's own string.
    StringSink(const StringSink&) = delete;
    StringSink& operator=(const StringSink&) = delete;

    // The text written so far.
    const std::string& text() {
        settle();
        return text_;
    }
    // The text written, leaving the sink empty.
    std::string take_text() {
        settle();
        std::string taken = std::move(text_);
        text_.clear();
        window_next_ = window_end_ = nullptr;
        return taken;
    }

  protected:
    void overflow(std::string_view text) override;

  private:
    // Cuts the string back to the text written; the window is then empty.
    void settle();

    std::string text_;
};

// Text set aside until its writer knows it is wanted: in an unnamed
// temporary file when the system gives one (gone with the sink), else in
// memory blocks of a fixed size. A long text then takes no memory, or at
// least none spare. Writing or reading the temporary file fails as FileSink
// fails.
class SpoolSink : public CSink {
  public:
    SpoolSink();
    ~SpoolSink() override;
    SpoolSink(const SpoolSink&) = delete;
    SpoolSink& operator=(const SpoolSink&) = delete;

    // Writes everything written so far to `out`; the sink is then empty and
    // of no further use.
    void move_to(CSink& out);

  protected:
    void overflow(std::string_view text) override;

  private:
    void new_window();

    static constexpr std::size_t block_size = 65536;
    std::FILE* file_ = nullptr;  // null: the text is in blocks_
    // With a file, the one block is the window before the file; without,
    // the blocks hold the text, each full but the last.
    std::vector<std::unique_ptr<char[]>> blocks_;
};

// The generated C file. Opening, writing or flushing failures end the
// toolchain with exit code 101 after "failed to create C output file" and the
// system's reason: a half-written C file must never reach the C compiler.
class FileSink : public CSink {
  public:
    explicit FileSink(const std::string& path);
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    // Writes out the buffer and closes the file.
    void close();
    // Replaces everything written so far by `text` alone and closes the
    // file: a generation that stopped leaves a file that holds no half of
    // a program, yet is still recognisably the generator's.
    void replace_and_close(std::string_view text);

  protected:
    void overflow(std::string_view text) override;

  private:
    void flush_buffer();

    std::string path_;
    static constexpr std::size_t buffer_size = 8192;
    std::FILE* file_ = nullptr;
    std::unique_ptr<char[]> buffer_;  // the window, buffer_size bytes
};

}  // namespace vyr::codegen
