/*
 * Fits a crystal's temperature calibration from a combined overtone log and stores it as JSON, one
 * file per crystal type, to be loaded again later. calibrate_from() runs the whole way from log to
 * saved file: fit_combined_log() reads the CSV and the description beside it, path_for() picks the
 * target from the crystal's name, and save() writes what to_json() builds. load() goes the other
 * way and checks the range and the polynomials. Failures to read or fit are thrown as
 * std::runtime_error with the path in front.
 */
#include "core/temperatureCalibrationFile.h"

#include "common/constants.h"
#include "common/fileStorage.h"
#include "common/overtoneTables.h"
#include "processors/calibrationProcess.h"
#include "processors/serialProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

std::string TemperatureCalibrationFile::path_for(const std::string& crystal) {
    // A name without "10MHz" in it, even an empty one, gets the 5 MHz file. Crystals of one type
    // share a path, so saving a new calibration replaces the one before.
    const bool ten = crystal.find("10MHz") != std::string::npos;
    return std::string(Constants::csv_calibration_export_path) + Constants::slash() +
           (ten ? "TemperatureCalibration_10MHz.json" : "TemperatureCalibration_5MHz.json");
}

namespace {

// The centre temperature is not written with the polynomial: it follows from the range at the root
// of the file, and load() passes it back in through polynomial_of().
QJsonObject polynomial_json(const TemperaturePolynomial& p) {
    QJsonObject o;
    o["degree"] = p.degree();
    QJsonArray cs;
    for (double c : p.coefficients) cs.append(c);
    o["coefficients"] = cs;
    o["residual"] = p.residual;
    return o;
}

TemperaturePolynomial polynomial_of(const QJsonObject& o, double centre) {
    TemperaturePolynomial p;
    p.centre_c = centre;
    for (const QJsonValue v : o["coefficients"].toArray()) p.coefficients.push_back(v.toDouble());
    p.residual = o["residual"].toDouble();
    // The emptiness test comes first, so degree() is not asked of a polynomial without
    // coefficients. A missing or mistyped "coefficients" key gives an empty array and ends here
    // too.
    if (p.coefficients.empty() || p.degree() > TemperatureCalibration::max_degree)
        throw std::runtime_error("a polynomial has no coefficients or more than four");
    return p;
}

// Splits at plain commas and drops the CR of a CR LF line. Unlike an empty field in the middle, an
// empty one after the last comma is lost: "a,b," gives two fields. A row can thus be shorter than
// its header, which the reader of the rows has to allow for.
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ',')) {
        if (!field.empty() && field.back() == '\r') field.pop_back();
        fields.push_back(field);
    }
    return fields;
}

}  // namespace

std::string TemperatureCalibrationFile::to_json(const TemperatureCalibration& c) {
    QJsonObject root;
    root["kind"] = "bare-crystal temperature calibration";
    root["crystal"] = QString::fromStdString(c.crystal);
    root["from_c"] = c.min_c;
    root["to_c"] = c.max_c;
    // Tells a person reading the file what the coefficients multiply; load() checks neither this
    // text nor "kind". For a range of 20 to 30 °C the variable is T - 25.
    root["polynomial_in"] = "T - (from_c + to_c) / 2, K";
    root["harmonics"] = harmonics_json(c);
    return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

std::string TemperatureCalibrationFile::summary(const TemperatureCalibration& c) {
    std::string text;
    char buffer[160];
    for (const HarmonicTemperatureFit& h : c.harmonics) {
        std::snprintf(buffer, sizeof buffer,
                      "n=%d f/n degree %d (residual %.3g Hz), D degree %d (residual %.3g); ",
                      h.harmonic, h.frequency.degree(), h.frequency.residual,
                      h.dissipation.degree(), h.dissipation.residual);
        text += buffer;
    }
    // Each harmonic's part ends in "; ", so the range can follow directly, and it stands alone
    // when there are no harmonics.
    std::snprintf(buffer, sizeof buffer, "%.2f to %.2f °C", c.min_c, c.max_c);
    return text + buffer;
}

QJsonArray TemperatureCalibrationFile::harmonics_json(const TemperatureCalibration& c) {
    QJsonArray hs;
    for (const HarmonicTemperatureFit& h : c.harmonics) {
        QJsonObject o;
        o["harmonic"] = h.harmonic;
        // The cast picks one conversion: a std::size_t would be ambiguous between QJsonValue's
        // numeric constructors.
        o["points"] = static_cast<double>(h.points);
        o["frequency_over_n_hz"] = polynomial_json(h.frequency);
        o["dissipation"] = polynomial_json(h.dissipation);
        hs.append(o);
    }
    return hs;
}

TemperatureCalibration TemperatureCalibrationFile::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    QJsonParseError error{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromStdString(bytes.str()), &error);
    if (!doc.isObject()) throw std::runtime_error(path + ": not a JSON object");
    const QJsonObject root = doc.object();
    TemperatureCalibration c;
    c.crystal = root["crystal"].toString().toStdString();
    // A missing or non-numeric limit becomes NaN instead of 0, which could pass for a real
    // temperature.
    c.min_c = root["from_c"].toDouble(NAN);
    c.max_c = root["to_c"].toDouble(NAN);
    // The comparison is negated so that NaN is refused as well: any comparison with NaN is false,
    // and a plain "less than" test would let it through. A reversed range gives a negative span
    // and is refused too.
    if (!(c.max_c - c.min_c >= TemperatureCalibration::min_span_k))
        throw std::runtime_error(path + ": the range from_c to to_c spans less than 1 K");
    // polynomial_of() does not know the file, so its message is caught and thrown again with the
    // path in front.
    try {
        for (const QJsonValue v : root["harmonics"].toArray()) {
            const QJsonObject o = v.toObject();
            HarmonicTemperatureFit h;
            h.harmonic = o["harmonic"].toInt();
            h.points = static_cast<std::size_t>(o["points"].toDouble());
            // centre_c() depends on the range, so min_c and max_c have to be set before this loop.
            h.frequency = polynomial_of(o["frequency_over_n_hz"].toObject(), c.centre_c());
            h.dissipation = polynomial_of(o["dissipation"].toObject(), c.centre_c());
            c.harmonics.push_back(h);
        }
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
    // A root without a "harmonics" array skips the loop above and is caught here.
    if (c.harmonics.empty()) throw std::runtime_error(path + ": no harmonic");
    return c;
}

// The crystal type is worked out from the number of peaks in the stored frequencies file, not from
// a name. Throws like load() when that type has no calibration file yet.
TemperatureCalibration TemperatureCalibrationFile::load_for_crystal_in_use() {
    const std::vector<double> peaks = SerialProcess::load_frequencies_file();
    return load(path_for(OvertoneTables::crystal_for_peak_count(peaks.size()) == CrystalType::MHz5
                             ? CalibrationProcess::crystal_5MHz
                             : CalibrationProcess::crystal_10MHz));
}

void TemperatureCalibrationFile::save(const std::string& path, const TemperatureCalibration& c) {
    FileStorage::replace_file(path, to_json(c));
}

// Accepts the log itself or a folder. A file is returned as it is, whatever its name; a folder is
// searched together with its export subfolder, but no deeper. Exactly one match is required,
// because choosing among several would calibrate from an arbitrary run.
std::string TemperatureCalibrationFile::find_combined_log(const std::string& path) {
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) return path;
    std::vector<std::string> found;
    for (const fs::path& dir : {fs::path(path), fs::path(path) / Constants::csv_export_path}) {
        if (!fs::is_directory(dir, ec)) continue;
        // With the error code a folder that cannot be opened gives an empty iteration, which ends
        // in the "no combined overtone log" message.
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            const std::string name = entry.path().filename().string();
            const std::string tail = std::string("_overtones.") + Constants::csv_extension;
            // Strictly longer, so something has to stand before the tail; this also keeps the
            // subtraction in the next line from wrapping.
            if (name.size() > tail.size() &&
                name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
                found.push_back(entry.path().string());
        }
    }
    if (found.empty())
        throw std::runtime_error(path + ": no combined overtone log (*_overtones.csv)");
    if (found.size() > 1)
        throw std::runtime_error(path + ": several combined overtone logs; name one");
    return found.front();
}

// Finds the columns by name, reads every later line into a row and leaves the fitting to
// TemperatureCalibration::fit(). Cells without a usable number become NaN instead of stopping the
// read, so the rows passed on can have gaps.
TemperatureCalibration TemperatureCalibrationFile::fit_combined_log(const std::string& csv_path) {
    std::ifstream in(csv_path, std::ios::binary);
    if (!in) throw std::runtime_error(csv_path + ": cannot be read");
    std::string line;
    if (!std::getline(in, line)) throw std::runtime_error(csv_path + ": empty");
    const std::vector<std::string> header = split(line);
    int temperature = -1;
    std::vector<std::pair<int, std::pair<int, int>>> harmonics;  // n, (F column, D column)
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (header[i] == "Temperature") temperature = static_cast<int>(i);
        // Takes "F" followed by digits only: "F3" matches, "F3x" does not. The length test keeps a
        // bare "F" out, whose empty rest would make std::stoi throw.
        if (header[i].size() > 1 && header[i][0] == 'F' &&
            header[i].find_first_not_of("0123456789", 1) == std::string::npos) {
            const int n = std::stoi(header[i].substr(1));
            // The matching D column may stand anywhere in the header. An F column without one adds
            // nothing, so each harmonic listed has both.
            for (std::size_t j = 0; j < header.size(); ++j)
                if (header[j] == "D" + std::to_string(n))
                    harmonics.push_back({n, {static_cast<int>(i), static_cast<int>(j)}});
        }
    }
    if (temperature < 0 || harmonics.empty())
        throw std::runtime_error(csv_path +
                                 ": not a combined overtone log (no Temperature, F<n>, D<n>)");
    std::vector<TemperatureCalibrationRow> rows;
    const auto number = [](const std::vector<std::string>& f, int i) -> double {
        // The index test covers rows that are shorter than the header, such as one whose last cell
        // is empty.
        if (i >= static_cast<int>(f.size()) || f[static_cast<std::size_t>(i)].empty()) return NAN;
        try {
            return std::stod(f[static_cast<std::size_t>(i)]);
        } catch (const std::exception&) {
            return NAN;
        }
    };
    while (std::getline(in, line)) {
        const std::vector<std::string> f = split(line);
        TemperatureCalibrationRow row;
        row.temperature_c = number(f, temperature);
        for (const auto& [n, columns] : harmonics)
            row.readings.push_back({n, number(f, columns.first), number(f, columns.second), 0.0});
        rows.push_back(row);
    }
    // These defaults hold when the log has no description beside it, when that is not valid JSON,
    // or when a key is absent. For "run_overtones.csv" the description is "run_overtones.json".
    std::string crystal = "@5MHz_QCM";
    std::size_t average = 1;
    std::ifstream description(fs::path(csv_path).replace_extension(".json"), std::ios::binary);
    if (description) {
        std::ostringstream bytes;
        bytes << description.rdbuf();
        const QJsonObject root =
            QJsonDocument::fromJson(QByteArray::fromStdString(bytes.str())).object();
        if (root["crystal"].isString()) crystal = root["crystal"].toString().toStdString();
        // Zero, a negative number or a value that is not a number leaves the average at 1.
        if (root["average_sweeps"].toInt() > 0)
            average = static_cast<std::size_t>(root["average_sweeps"].toInt());
    }
    try {
        return TemperatureCalibration::fit(rows, crystal, average);
    } catch (const std::invalid_argument& e) {
        // Brings a refusal by the fit to the same exception type as the read errors, so a caller
        // needs to catch only one.
        throw std::runtime_error(csv_path + ": " + e.what());
    }
}

std::string TemperatureCalibrationFile::calibrate_from(const std::string& csv_path,
                                                       TemperatureCalibration& fitted) {
    // The result is handed to the caller before anything is written, so `fitted` holds the new
    // calibration even if creating the folder or saving then throws. If the fit itself throws, it
    // is left as it was.
    fitted = fit_combined_log(csv_path);
    const std::string path = path_for(fitted.crystal);
    const std::filesystem::path directory = std::filesystem::path(path).parent_path();
    // A path without a folder part has an empty parent, for which there is nothing to create.
    if (!directory.empty()) std::filesystem::create_directories(directory);
    save(path, fitted);
    return path;
}
