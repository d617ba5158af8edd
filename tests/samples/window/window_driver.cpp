// Drives a window program from outside, as a person at the screen would: starts it, waits for
// its top-level window, moves the pointer and clicks, takes a picture of the window's client
// area into a PNG file, checks pixels of it, then closes the window as its close button does
// (unless the program ends by itself), and passes on the program's exit code. The program's
// standard output goes straight to this one's; the driver writes only to standard error.
//
//   window_driver --title TEXT --png FILE [STEP...] -- PROGRAM [ARG...]
//
// Steps, in order:
//   --click X,Y        press and release the left button at (X, Y) of the client area
//   --press X,Y        move there and press the left button, held until the end
//   --wait MS          let the program run MS milliseconds
//   --shot             take the picture now (else before the first check, or at the end);
//                      with the button held, the program is paused meanwhile
//   --probe X,Y,RRGGBB the picture's pixel there has this colour
//   --count L,T,R,B,RRGGBB,N   at least N pixels of the box l <= x < r, t <= y < b have it
//   --last             take pictures until the program ends by itself and keep the last one
//   --no-close         let the program end by itself
// Checks on a picture the driver took itself are tried again on fresh pictures for up to 10 s
// before they fail. The title is matched as a part of the window's title. Failures give exit code 1 with a
// message; a program that does not end within 60 s is ended.
#include "samples/window/window_driver.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "runtime/png_writer.h"

namespace {

struct Step {
    std::string kind;
    std::vector<long> numbers;
};

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "window_driver: %s\n", message.c_str());
    window_driver::kill();
    std::exit(1);
}

// count comma-separated numbers, decimal except the one at hex_index (-1: none).
std::vector<long> numbers_of(const std::string& text, size_t count, int hex_index) {
    std::vector<long> out;
    size_t pos = 0;
    while (true) {
        size_t comma = text.find(',', pos);
        std::string piece =
            text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        char* end = nullptr;
        long v = std::strtol(piece.c_str(), &end, int(out.size()) == hex_index ? 16 : 10);
        if (piece.empty() || *end != '\0') fail("bad numbers: " + text);
        out.push_back(v);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    if (out.size() != count) fail("expected " + std::to_string(count) + " numbers: " + text);
    return out;
}

void sleep_ms(long ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

class Picture {
  public:
    void take(bool held) {
        if (!try_take(held)) fail("no picture of the window");
    }
    bool try_take(bool held) {
        if (held) window_driver::pause(true);
        bool ok = window_driver::capture(width_, height_, pixels_);
        if (held) window_driver::pause(false);
        taken_ = taken_ || ok;
        return ok;
    }
    bool taken() const { return taken_; }
    uint32_t at(long x, long y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) fail("a probe outside the window");
        const uint8_t* p = &pixels_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    long count(long l, long t, long r, long b, uint32_t rgb) const {
        long n = 0;
        for (long y = t; y < b; y++)
            for (long x = l; x < r; x++) n += at(x, y) == rgb;
        return n;
    }
    void save(const std::string& path) const {
        if (!png::write_bgrx(path, pixels_.data(), width_, height_)) {
            std::fprintf(stderr, "window_driver: cannot write %s\n", path.c_str());
        }
    }

  private:
    bool taken_ = false;
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
};

// The first of the checks steps[begin, end) that `picture` fails, as a
// message; empty when they all pass.
std::string first_failure(const Picture& picture, const std::vector<Step>& steps, std::size_t begin,
                          std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) {
        const Step& s = steps[k];
        if (s.kind == "--probe") {
            uint32_t got = picture.at(s.numbers[0], s.numbers[1]);
            if (got != uint32_t(s.numbers[2])) {
                char text[128];
                std::snprintf(text, sizeof text, "pixel (%ld, %ld) is %06X, expected %06lX",
                              s.numbers[0], s.numbers[1], unsigned(got), s.numbers[2]);
                return text;
            }
        } else {
            long n = picture.count(s.numbers[0], s.numbers[1], s.numbers[2], s.numbers[3],
                                   uint32_t(s.numbers[4]));
            if (n < s.numbers[5]) {
                char text[160];
                std::snprintf(text, sizeof text,
                              "%ld pixels of %06lX in (%ld, %ld)-(%ld, %ld), expected %ld or more",
                              n, s.numbers[4], s.numbers[0], s.numbers[1], s.numbers[2],
                              s.numbers[3], s.numbers[5]);
                return text;
            }
        }
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    std::string title, png_path;
    std::vector<Step> steps;
    bool close_window = true;
    int i = 1;
    for (; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--") break;
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) fail("missing value after " + a);
            return argv[++i];
        };
        if (a == "--title") {
            title = value();
        } else if (a == "--png") {
            png_path = value();
        } else if (a == "--click" || a == "--press") {
            steps.push_back({a, numbers_of(value(), 2, -1)});
        } else if (a == "--wait") {
            steps.push_back({a, numbers_of(value(), 1, -1)});
        } else if (a == "--shot") {
            steps.push_back({a, {}});
        } else if (a == "--probe") {
            steps.push_back({a, numbers_of(value(), 3, 2)});
        } else if (a == "--count") {
            steps.push_back({a, numbers_of(value(), 6, 4)});
        } else if (a == "--last") {
            steps.push_back({a, {}});
            close_window = false;
        } else if (a == "--no-close") {
            close_window = false;
        } else {
            fail("unknown argument " + a);
        }
    }
    if (i + 1 >= argc || title.empty() || png_path.empty()) {
        fail("usage: window_driver --title TEXT --png FILE [STEP...] -- PROGRAM [ARG...]");
    }
    std::fflush(stdout);
    if (!window_driver::start(argv + i + 1)) fail(std::string("cannot start ") + argv[i + 1]);
    if (!window_driver::find_window(title, 30000)) fail("no window titled like \"" + title + "\"");
    sleep_ms(100);

    Picture picture;
    bool held = false;
    bool taken_for_checks = false;  // the picture was taken by a run of checks
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const Step& s = steps[k];
        if (s.kind == "--click" || s.kind == "--press") {
            window_driver::move(s.numbers[0], s.numbers[1]);
            sleep_ms(80);
            window_driver::button(true);
            // The program reads the button once a frame, so a press released
            // before its next frame is never seen. Hold it long enough for a
            // frame of its own even on a loaded machine under the sanitizers,
            // where one frame has taken over 150 ms.
            sleep_ms(400);
            held = s.kind == "--press";
            if (!held) {
                window_driver::button(false);
                sleep_ms(150);
            }
        } else if (s.kind == "--wait") {
            sleep_ms(s.numbers[0]);
        } else if (s.kind == "--shot") {
            picture.take(held);
            taken_for_checks = false;
        } else if (s.kind == "--last") {
            // The window goes with the program: the last picture that could be taken stays.
            while (window_driver::wait(0) < 0) {
                Picture next;
                if (next.try_take(held)) picture = next;
                sleep_ms(20);
            }
            if (!picture.taken()) fail("no picture of the window before the program ended");
            taken_for_checks = false;
        } else {
            // A run of checks. A picture the driver took for them is taken
            // again until they all pass or 10 s have gone by, so a busy
            // machine that draws the awaited frame late does not fail them;
            // a picture asked for with --shot or --last stays as it was.
            std::size_t end = k;
            while (end < steps.size() &&
                   (steps[end].kind == "--probe" || steps[end].kind == "--count")) {
                ++end;
            }
            const bool retake = !picture.taken() || taken_for_checks;
            if (!picture.taken()) picture.take(held);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            std::string failure = first_failure(picture, steps, k, end);
            while (!failure.empty() && retake && std::chrono::steady_clock::now() < deadline) {
                sleep_ms(100);
                picture.take(held);
                failure = first_failure(picture, steps, k, end);
            }
            if (!failure.empty()) {
                picture.save(png_path);
                fail(failure);
            }
            taken_for_checks = retake;
            k = end - 1;
        }
    }
    if (!picture.taken()) picture.take(held);
    picture.save(png_path);
    if (held) window_driver::button(false);
    if (close_window) window_driver::close();
    int code = window_driver::wait(60000);
    if (code < 0) fail("the program did not end");
    return code;
}
