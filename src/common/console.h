#pragma once
#include <iosfwd>
#include <string>

// Console lines: every module writes "<tag> <text>" to standard output, and the tag is
// empty, so a line begins with one blank. Lines meant to be overwritten (progress and
// warnings of a run) end with a carriage return instead of a line feed.
// The acquisition thread and the user-interface thread both write here; each call
// writes its whole text at once and flushes, so lines never interleave.
class Console {
  public:
    static constexpr const char* TAG = "";

    // " " + text + "\n"
    static void line(const std::string& text);
    // " " + text + "\r"
    static void overwrite(const std::string& text);
    // The text exactly as given (banner lines, bare line breaks, progress bar frames).
    static void raw(const std::string& text);

    // Redirects all console output (tests); nullptr restores standard output.
    static void set_stream(std::ostream* stream);
};

// Captures console output for the lifetime of the object (tests).
class ConsoleCapture {
  public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
    std::string text() const;
    void clear();

  private:
    struct Impl;
    Impl* impl_;
};
