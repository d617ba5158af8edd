// An output stream that drops everything written to it, for the reports of
// inputs that are meant to fail.
#pragma once

#include <ostream>
#include <streambuf>

namespace vyr::fuzz {

class NullBuffer : public std::streambuf {
  protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

class NullStream : public std::ostream {
  public:
    NullStream() : std::ostream(&buffer_) {}

  private:
    NullBuffer buffer_;
};

}  // namespace vyr::fuzz
