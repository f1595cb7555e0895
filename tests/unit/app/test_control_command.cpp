// The control port's lines read into commands, or refused with a reason; whatever a line
// holds, the reading never throws.
#include "app/controlCommand.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Kind = ControlCommand::Kind;

// Gives the tests a command to look into. A refused line is recorded as a failure and yields a
// default ControlCommand, so the calling test goes on instead of std::get throwing. The streamed
// std::get<std::string> is evaluated only when the check fails, which is when the variant holds
// the reason.
ControlCommand read(const std::string& line) {
    const auto parsed = ControlCommand::parse(line);
    EXPECT_TRUE(std::holds_alternative<ControlCommand>(parsed))
        << line << ": " << std::get<std::string>(parsed);
    return std::holds_alternative<ControlCommand>(parsed) ? std::get<ControlCommand>(parsed)
                                                          : ControlCommand{};
}

// The mirror of read: an accepted line is the failure here. The empty string returned then
// contains none of the reasons looked for, so the caller's search fails as well.
std::string refusal(const std::string& line) {
    const auto parsed = ControlCommand::parse(line);
    EXPECT_TRUE(std::holds_alternative<std::string>(parsed)) << line;
    return std::holds_alternative<std::string>(parsed) ? std::get<std::string>(parsed) : "";
}

}  // namespace

TEST(ControlCommand, ReadsEveryCommandWithItsArguments) {
    const std::pair<const char*, Kind> simple[] = {
        {"help", Kind::help},
        {"status", Kind::status},
        {"  status\t", Kind::status},
        {"stop", Kind::stop},
        {"subscribe rows", Kind::subscribe_rows},
        {"reference set", Kind::reference_set},
        {"reference reset", Kind::reference_reset},
        {"start", Kind::start},
    };
    for (const auto& [line, kind] : simple) EXPECT_EQ(read(line).kind, kind) << line;

    // Blanks between the word and its text are dropped, however many there are, but the two at the
    // end belong to the text and stay.
    const ControlCommand mark = read("mark  buffer in, 2 µl  ");
    EXPECT_EQ(mark.kind, Kind::mark);
    EXPECT_EQ(mark.text, "buffer in, 2 µl  ") << "the rest of the line as typed";

    // Both numbers have exact binary forms, so plain equality is enough; 2e1 shows that exponents
    // are read, as 20.
    const ControlCommand mean = read("reference mean 10.5 2e1");
    EXPECT_EQ(mean.kind, Kind::reference_mean);
    EXPECT_EQ(mean.from_s, 10.5);
    EXPECT_EQ(mean.to_s, 20.0);

    // Overtones may be parted by blanks, commas or both, and the two arguments may come in either
    // order. The list must end at the word average and not take 10 as a harmonic.
    for (const char* line : {"start overtones 1 3 5 average 10", "start average 10 overtones 1,3,5",
                             "start overtones 1, 3 ,5 average 10"}) {
        const ControlCommand start = read(line);
        EXPECT_EQ(start.overtones, (std::vector<int>{1, 3, 5})) << line;
        EXPECT_EQ(start.average, 10) << line;
    }
    EXPECT_FALSE(read("start overtones 3").average);
}

TEST(ControlCommand, RefusesWhatIsNoCommandAndSaysWhy) {
    // Each reason is a fragment looked for inside the refusal, so the wording around it is free.
    // Commands are case-sensitive (STATUS), nan is refused although number readers commonly take
    // it, and a mean from 5 to 3 is refused because its end must come after its start.
    const std::pair<const char*, const char*> refused[] = {
        {"", "empty line"},
        {"   ", "empty line"},
        {"STATUS", "unknown command"},
        {"status now", "takes no arguments"},
        {"mark", "text"},
        {"mark   ", "text"},
        {"subscribe", "subscribe rows"},
        {"subscribe sweeps", "subscribe rows"},
        {"reference", "usage"},
        {"reference mean 1", "usage"},
        {"reference mean a b", "seconds"},
        {"reference mean nan 3", "seconds"},
        {"reference mean 5 3", "after"},
        {"start overtones", "at least one"},
        {"start overtones x", "not a harmonic"},
        {"start overtones 0", "not a harmonic"},
        {"start average", "number of sweeps"},
        {"start average ten", "not a whole number"},
        {"start overtones 1 overtones 3", "twice"},
        {"start fast", "unknown argument"},
    };
    for (const auto& [line, why] : refused)
        EXPECT_NE(refusal(line).find(why), std::string::npos) << line << ": " << refusal(line);
    // Every usage help lists is read.
    for (const std::string& usage : ControlCommand::usage())
        if (usage.find_first_of("[.ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos) read(usage);
}

TEST(ControlCommand, AnyBytesAreReadOrRefusedWithoutThrowing) {
    // The fixed seed gives the same 2000 lines on each run, so a failure can be repeated.
    std::mt19937 random(5);
    for (int i = 0; i < 2000; ++i) {
        std::string line(random() % 64, '\0');
        for (char& c : line) c = static_cast<char>(random() % 256);
        // Random bytes seldom begin with a command word, so every second line gets a valid start
        // that carries them on to the argument reading.
        if (i % 2) line = "start overtones " + line;
        EXPECT_NO_THROW(ControlCommand::parse(line));
    }
}
