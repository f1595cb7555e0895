#pragma once
#include <string>

// The one place where numbers become text. Every console line, log record, label,
// CSV field and numeric file goes through these three forms, so that the same value
// always reads the same everywhere (and independently of the user's locale).
class NumberFormat {
  public:
    // Shortest decimal text that reads back to the same double. Positional with at least
    // one fractional digit for magnitudes in [1e-4, 1e16) ("12.0", "0.0001"), otherwise
    // mantissa, "e", sign and at least two exponent digits ("3.4567e-05", "1e+16").
    // NaN is "nan", infinities "inf" and "-inf"; negative zero keeps its sign ("-0.0").
    static std::string round_trip(double value);

    // Formats with a fixed number of decimals (correctly rounded from the exact binary
    // value), reads that text back and writes it as round_trip: 12.30 -> "12.3",
    // 2.675 -> "2.67", -0.004 -> "-0.0".
    static std::string fixed_round_trip(double value, int decimals);

    // Exactly `decimals` decimals, trailing zeros kept, so that numbers of one column or
    // axis line up: 4.99 with 3 decimals -> "4.990", 5.0 with 0 -> "5". NaN is "nan",
    // infinities "inf" and "-inf".
    static std::string fixed(double value, int decimals);

    // A span of time as a person says it: below a minute in seconds with at most one
    // decimal ("2 s", "0.5 s"), otherwise in minutes with at most one decimal as
    // fixed_round_trip writes them ("10.0 min", "2.5 min"). NaN and infinities as fixed.
    static std::string duration(double seconds);

    // The value after rounding to a fixed number of decimals, as a double.
    static double round_to(double value, int decimals);

    // As round_to, but a result of zero is always +0.0: the windows show a figure that
    // rounds to zero without a sign (-0.004 with 1 decimal reads "0.0", not "-0.0"). The
    // files keep round_to's sign, their format is fixed.
    static double round_to_unsigned_zero(double value, int decimals) {
        return round_to(value, decimals) + 0.0;
    }

    // "%.18e": 4994500.0 -> "4.994500000000000000e+06"; nan, inf, -inf for the specials.
    static std::string sci18(double value);

    // Reads a decimal number the way the device and the data files write them: optional
    // blanks, sign, digits, fraction, exponent, or nan/inf. Returns false when the whole
    // text (blanks aside) is not one number.
    static bool parse_double(const std::string& text, double& out);
};
