#pragma once
#include <filesystem>
#include <string>
#include <vector>

// Helpers shared by the test programs.
namespace testsupport {

// ../shared/golden (reference vectors of the team).
std::filesystem::path golden_dir();
// Root of the source tree and of the build tree.
std::filesystem::path source_dir();
std::filesystem::path binary_dir();

// Whole file as bytes.
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// A blank-separated numeric table (the golden files' format), row by row.
std::vector<std::vector<double>> read_table(const std::filesystem::path& path);
// One column of such a table.
std::vector<double> column(const std::vector<std::vector<double>>& table, std::size_t c);

// The records of a CSV text by its quoting rules: a quoted field may hold commas, quotes
// (doubled) and line breaks; a record ends at CR LF outside quotes.
std::vector<std::vector<std::string>> csv_records(const std::string& text);

// How many times slower than a plain build the code under test may run. A bound that only
// a hang should reach (the reply wait of a healthy sweep, STOP's promptness) is multiplied
// by it, so that the sanitizer builds keep the margin the plain build has: 10 under
// ThreadSanitizer, 3 under AddressSanitizer, 1 otherwise, times LUNARO_TEST_TIME_SCALE
// (a positive number) when the environment sets it, for a machine known to be slow.
double time_scale();
// `ms` times time_scale(), rounded up and kept within int; 0 or less (no bound) stays.
int scaled_ms(int ms);

// A fresh empty directory under the system's temporary directory, removed on destruction;
// optionally made the working directory for its lifetime.
class TempDir {
  public:
    explicit TempDir(bool enter = false);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
    bool entered_ = false;
};

}  // namespace testsupport
