// The information window's tables keep the sizes of the first text of their shape: every
// text, whatever its numbers, must take exactly the room a plain label of it takes, or the
// table is cut or leaves a gap; a row more, a dash for a number, a longer number or another
// font must be measured anew.
#include "ui/overtoneInformation.h"
#include "ui/tableLabel.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QLabel>

#include <string>
#include <vector>

namespace {

std::vector<OvertoneRowValues> rows(const std::vector<int>& harmonics, double scale) {
    std::vector<OvertoneRowValues> values;
    for (int n : harmonics) {
        OvertoneRowValues v;
        v.harmonic = n;
        v.frequency_hz = 4.99e6 * n + 13.7 * scale;
        v.dissipation = 3.5027e-4 * scale;
        v.normalised_shift_hz = -1.25 * scale;
        v.dissipation_shift = 2.1e-7 * scale;
        v.areal_mass_ng_per_cm2 = 22.1 * scale;
        values.push_back(v);
    }
    return values;
}

QString table(const std::vector<int>& harmonics, const std::vector<OvertoneRowValues>* values) {
    return QString::fromStdString(OvertoneInformation::text(harmonics, values));
}

void set_up(QLabel& label) {
    label.setTextFormat(Qt::RichText);
    label.setWordWrap(true);
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

}  // namespace

TEST(TableLabel, TakesTheRoomOfAPlainLabelOfEveryText) {
    const std::vector<int> three = {1, 3, 5}, five = {1, 3, 5, 7, 9};
    const auto a = rows(three, 1.0), b = rows(three, 1.7), c = rows(three, 80.0);
    const auto d = rows(five, 1.3), e = rows(five, -1.3);
    const struct {
        const char* what;
        QString text;
        int point_size;  // 0: the default font
    } steps[] = {
        {"dashes before the first row", table(three, nullptr), 0},
        {"numbers", table(three, &a), 0},
        {"other numbers of the same shape", table(three, &b), 0},
        {"longer numbers", table(three, &c), 0},
        {"the first numbers again", table(three, &a), 0},
        {"two rows more", table(five, &d), 0},
        {"signs flipped", table(five, &e), 0},
        {"a larger font", table(five, &e), 16},
        {"the first table in it", table(three, &a), 16},
    };
    TableLabel table_label;
    set_up(table_label);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.point_size) {
            QFont font = table_label.font();
            font.setPointSize(step.point_size);
            table_label.setFont(font);
        }
        table_label.setText(step.text);
        QLabel plain;
        set_up(plain);
        plain.setFont(table_label.font());
        plain.setText(step.text);
        EXPECT_EQ(table_label.sizeHint(), plain.sizeHint());
        // No least width of its own (the column's is the table's), the label's least height.
        EXPECT_EQ(table_label.minimumSizeHint(), QSize(0, plain.minimumSizeHint().height()));
        for (int width : {180, 268, 360}) {
            EXPECT_EQ(table_label.heightForWidth(width), plain.heightForWidth(width)) << width;
            EXPECT_EQ(TableLabel::table_height(table_label, width),
                      TableLabel::table_height(plain, width))
                << width;
        }
        EXPECT_EQ(TableLabel::table_height(table_label, -1), TableLabel::table_height(plain, -1));
    }
}
