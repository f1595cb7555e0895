// The rows a run feeds to the control port: the combined log's columns as JSON, numbered,
// the newest kept, and a new run told apart from the old one.
#include "core/combinedColumns.h"
#include "core/rowFeed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

CombinedReading reading(double shift, std::int64_t stamp = 1765793472123456) {
    CombinedReading r;
    r.timestamp = stamp;
    r.relative_time = 12.345;
    r.temperature = 25.004;
    for (int n : {1, 3}) {
        OvertoneRowValues v;
        v.harmonic = n;
        v.frequency_hz = 5e6 * n + shift * n;
        v.dissipation = 1e-5;
        v.normalised_shift_hz = shift;
        v.dissipation_shift = 2e-7;
        v.areal_mass_ng_per_cm2 = -17.7 * shift;
        v.half_bandwidth_hz = 25.0 * n;
        v.half_bandwidth_shift_hz = 0.5 * n;
        r.values.push_back(v);
    }
    r.validity_verdict = "Sauerbrey applies";
    r.status = "n=5: \"sweep\" failed";
    return r;
}

QJsonObject object(const std::string& json) {
    QJsonParseError error{};
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    EXPECT_EQ(json.find('\n'), std::string::npos) << "one line";
    return d.object();
}

}  // namespace

TEST(RowFeed, ARowHoldsEveryColumnOfTheFileWithTheFilesNumbers) {
    const std::vector<int> harmonics{1, 3, 5};
    const QJsonObject o = object(RowFeed::json(reading(-4.005), harmonics));
    for (const auto& column : CombinedColumns::columns(harmonics))
        EXPECT_TRUE(o.contains(QString::fromStdString(column.name))) << column.name;
    EXPECT_EQ(o["Date"].toString(), "2025-12-15");
    // The file's rounding: two decimals where the file has two.
    EXPECT_EQ(o["Relative_time"].toDouble(), 12.35);
    EXPECT_EQ(o["DeltaF3_n"].toDouble(), -4.0);
    EXPECT_EQ(o["D1"].toDouble(), 1e-5);
    EXPECT_EQ(o["DeltaGamma3"].toDouble(), 1.5);
    // A harmonic without values in the row: null, as its cells are empty.
    EXPECT_TRUE(o["F5"].isNull());
    EXPECT_EQ(o["Status"].toString(), "n=5: \"sweep\" failed") << "JSON-escaped, not CSV-quoted";
    EXPECT_EQ(o["timestamp_us"].toDouble(), 1765793472123456.0);

    CombinedReading odd = reading(std::numeric_limits<double>::quiet_NaN());
    odd.temperature = std::numeric_limits<double>::infinity();
    const QJsonObject nan = object(RowFeed::json(odd, {1, 3}));
    EXPECT_TRUE(nan["DeltaF1_n"].isNull());
    EXPECT_TRUE(nan["Temperature"].isNull());
}

TEST(RowFeed, KeepsTheNewestRowsNumberedAndTellsANewRunApart) {
    RowFeed feed;
    EXPECT_TRUE(feed.after(0).empty());
    EXPECT_EQ(feed.latest(), "");
    const std::size_t total = RowFeed::capacity + 10;
    for (std::size_t i = 0; i < total; ++i) feed.add(reading(-static_cast<double>(i)), {1, 3});
    EXPECT_EQ(feed.count(), total);
    EXPECT_EQ(feed.after(total).size(), 0u);
    EXPECT_EQ(feed.after(total - 2).size(), 2u);
    // A reader that fell behind by more than the capacity gets the newest ones.
    const auto all = feed.after(0);
    ASSERT_EQ(all.size(), RowFeed::capacity);
    EXPECT_EQ(object(all.front())["DeltaF1_n"].toDouble(), -10.0);
    EXPECT_EQ(all.back(), feed.latest());

    const auto generation = feed.generation();
    feed.clear();
    EXPECT_NE(feed.generation(), generation);
    EXPECT_EQ(feed.count(), 0u);
    EXPECT_NE(RowFeed().generation(), feed.generation()) << "every feed of the program differs";
}
