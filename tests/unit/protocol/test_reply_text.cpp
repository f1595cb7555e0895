/*
 * Pins down how raw reply text is taken apart before anything reads meaning into it: numbers are
 * parsed, bytes are classified as UTF-8, and text is split at a separator. Each test walks a table
 * or a short list of inputs through one ReplyText function and streams the input or its name on
 * failure. The functions are called independently, with no state carried from one case to the
 * next.
 */
#include "protocol/replyText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

TEST(ReplyNumber, GrammarOfTheDeviceNumbers) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // Blanks, tabs and line ends around a number are dropped, but one inside it refuses the text.
    // The spelled-out and hexadecimal forms that strtod would take are refused too.
    const Case cases[] = {
        {"3359", true, 3359}, {"-12", true, -12},  {"+7", true, 7},         {"25.00", true, 25},
        {".5", true, 0.5},    {"5.", true, 5},     {"1e3", true, 1000},     {"2.5E-2", true, 0.025},
        {"1e+2", true, 100},  {" 42\r", true, 42}, {"\t1\n", true, 1},      {"0", true, 0},
        {"", false, 0},       {"   ", false, 0},   {"\r", false, 0},        {"-", false, 0},
        {".", false, 0},      {"+-1", false, 0},   {"1e", false, 0},        {"1e+", false, 0},
        {"e5", false, 0},     {"1.2.3", false, 0}, {"12x", false, 0},       {"1 2", false, 0},
        {"nan", false, 0},    {"inf", false, 0},   {"-Infinity", false, 0}, {"0x10", false, 0},
        {"1_000", false, 0},  {"s", false, 0},
    };
    for (const Case& c : cases) {
        // No case expects -999, so a parse that reports success without storing a result fails
        // below.
        double value = -999;
        EXPECT_EQ(ReplyText::parse_number(c.text, value), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        }
    }
}

TEST(ReplyNumber, HugeExponentsStayNumbers) {
    double value = 0;
    // Too large for a double, yet accepted as infinity, although the word "inf" is refused. A
    // caller needing a finite value must check for it.
    ASSERT_TRUE(ReplyText::parse_number("1e999", value));
    EXPECT_TRUE(std::isinf(value));
    ASSERT_TRUE(ReplyText::parse_number("1e-999", value));
    EXPECT_EQ(value, 0.0);
}

TEST(ReplyUtf8, ClassifiesByteSequences) {
    using U = ReplyText::Utf8;
    struct Case {
        const char* name;
        std::string bytes;
        U expected;
    };
    // Incomplete means more bytes could still finish the last character; an invalid byte earlier
    // outweighs that. The literal before "C" is split because a hex escape would swallow the C as
    // another digit.
    const Case cases[] = {
        {"empty", "", U::valid},
        {"ASCII", "3359;25\ns", U::valid},
        {"two-byte character",
         "25\xc2\xb0"
         "C",
         U::valid},
        {"four-byte character", "\xf0\x9f\x99\x82", U::valid},
        {"lead byte at the end", "25\xc2", U::incomplete},
        {"three-byte character cut after two", "\xe2\x82", U::incomplete},
        {"lone continuation byte", "\x80", U::invalid},
        {"byte never in UTF-8", "1;\xff\n", U::invalid},
        {"lead byte followed by ASCII", "\xc3\x28", U::invalid},
        {"overlong slash", "\xc0\xaf", U::invalid},
        {"overlong three-byte form", "\xe0\x80\xaf", U::invalid},
        {"surrogate", "\xed\xa0\x80", U::invalid},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", U::invalid},
        {"invalid before an incomplete tail", "\xff\xc2", U::invalid},
    };
    for (const Case& c : cases) EXPECT_EQ(ReplyText::check_utf8(c.bytes), c.expected) << c.name;
}

TEST(ReplyUtf8, ReportsTheRunOfWholeCharacters) {
    struct Case {
        std::string bytes;
        std::size_t complete;
    };
    // The count is in bytes: "a" plus the two-byte character makes 3, and the cut-off tail adds
    // nothing.
    const Case cases[] = {{"abc", 3},
                          {"ab\xc2", 2},
                          {"a\xc2\xb0\xe2\x82", 3},
                          {"ab\xff"
                           "cd",
                           2}};
    for (const Case& c : cases) {
        std::size_t complete = 99;
        ReplyText::check_utf8(c.bytes, &complete);
        EXPECT_EQ(complete, c.complete) << c.bytes;
    }
}

TEST(ReplySplit, CountsEveryPieceIncludingEmptyOnes) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(ReplyText::split("", '\n'), V{""});
    EXPECT_EQ(ReplyText::split("s", '\n'), V{"s"});
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(ReplyText::split("1;2\n25\ns", '\n'), (V{"1;2", "25", "s"}));
    // Three separators give four pieces, the last one empty because the text ends in a separator.
    EXPECT_EQ(ReplyText::split("a\n\nb\n", '\n'), (V{"a", "", "b", ""}));
    EXPECT_EQ(ReplyText::split(";", ';'), (V{"", ""}));
}

}  // namespace
