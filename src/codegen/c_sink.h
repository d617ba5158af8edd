// Where generated C text goes: the output file through an 8192-byte buffer,
// or an in-memory text when an emitter needs a sub-expression's text first.
// Both take the same text, so every emitter is written once over CSink.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace vyr::codegen {

class CSink {
  public:
    virtual ~CSink() = default;
    virtual void write(std::string_view text) = 0;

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
        write(std::string_view(&c, 1));
        return *this;
    }
};

class StringSink : public CSink {
  public:
    void write(std::string_view text) override { text_.append(text); }
    const std::string& text() const { return text_; }

  private:
    std::string text_;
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

    void write(std::string_view text) override;
    // Writes out the buffer and closes the file.
    void close();
    // Replaces everything written so far by `text` alone and closes the
    // file: a generation that stopped leaves a file that holds no half of
    // a program, yet is still recognisably the generator's.
    void replace_and_close(std::string_view text);

  private:
    void flush_buffer();

    std::string path_;
    static constexpr std::size_t buffer_size = 8192;
    std::FILE* file_ = nullptr;
    std::string buffer_;
};

}  // namespace vyr::codegen
