/*
 * Gives the tests their build-time directories, file and table reading, a time factor for slow
 * builds, scratch directories and a CSV parser. The sanitizer checks choose a macro, from which
 * time_scale() takes its base factor and scaled_ms() its bounds. Tables go from read_table() to
 * column() as rows of doubles. Files that cannot be opened raise an exception, while the scratch
 * directory's cleanup ignores errors.
 */
#include "test_support.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

fs::path golden_dir() {
    return fs::path(LUNARO_GOLDEN_DIR);
}
fs::path source_dir() {
    return fs::path(LUNARO_SOURCE_DIR);
}
fs::path binary_dir() {
    return fs::path(LUNARO_BINARY_DIR);
}

// GCC says which sanitizer a build has by these macros, Clang by __has_feature.
#if defined(__SANITIZE_THREAD__)
#define LUNARO_TEST_UNDER_TSAN 1
#elif defined(__SANITIZE_ADDRESS__)
#define LUNARO_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LUNARO_TEST_UNDER_TSAN 1
#elif __has_feature(address_sanitizer)
#define LUNARO_TEST_UNDER_ASAN 1
#endif
#endif

double time_scale() {
    // Worked out once, at the first call, so a later change of the environment variable has no
    // effect in the same process.
    static const double scale = [] {
#if defined(LUNARO_TEST_UNDER_TSAN)
        double s = 10.0;
#elif defined(LUNARO_TEST_UNDER_ASAN)
        double s = 3.0;
#else
        double s = 1.0;
#endif
        if (const char* given = std::getenv("LUNARO_TEST_TIME_SCALE")) {
            char* end = nullptr;
            const double factor = std::strtod(given, &end);
            // The whole text must be a finite positive number: "2.5" turns 3 into 7.5 under
            // AddressSanitizer, while "2x", "" or "inf" leave 3.
            if (end != given && *end == '\0' && std::isfinite(factor) && factor > 0) s *= factor;
        }
        return s;
    }();
    return scale;
}

int scaled_ms(int ms) {
    if (ms <= 0) return ms;
    // The limit is applied while the value is still a double, since converting one beyond int's
    // range is undefined. With a factor of 1.5, 5 ms becomes 7.5 and then 8.
    return static_cast<int>(std::min<double>(std::ceil(ms * time_scale()), INT_MAX));
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path.string());
    out << bytes;
}

std::vector<std::vector<double>> read_table(const fs::path& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    std::vector<std::vector<double>> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::vector<double> row;
        // Fields are split as text and converted by strtod, which also reads "nan" and "inf"; a
        // word that is no number becomes 0.
        std::string field;
        while (ls >> field) row.push_back(std::strtod(field.c_str(), nullptr));
        if (!row.empty()) rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<double> column(const std::vector<std::vector<double>>& table, std::size_t c) {
    std::vector<double> out;
    out.reserve(table.size());
    // A row too short for the column throws std::out_of_range.
    for (const auto& row : table) out.push_back(row.at(c));
    return out;
}

TempDir::TempDir(bool enter) {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    path_ = fs::temp_directory_path() /
            ("lunaro-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    fs::create_directories(path_);
    if (enter) {
        previous_ = fs::current_path();
        fs::current_path(path_);
        entered_ = true;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // The working directory is left before it is deleted; the error code keeps the destructor from
    // throwing.
    if (entered_) fs::current_path(previous_, ec);
    // Make read-only leftovers of fault tests removable.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Done before the iterator advances, because advancing is what opens a subdirectory.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

std::vector<std::vector<std::string>> csv_records(const std::string& text) {
    // One record with one empty field exists from the start, so back().back() is valid at the
    // first character.
    std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        std::string& field = records.back().back();
        if (quoted) {
            // Looks ahead before closing the field: "a""b" in quotes reads as a"b.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            records.back().emplace_back();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            records.emplace_back(1);
            ++i;
        } else {
            // A CR or LF on its own lands here and stays in the field.
            field += c;
        }
    }
    if (records.back() == std::vector<std::string>(1)) records.pop_back();  // after the last CR LF
    return records;
}

}  // namespace testsupport
