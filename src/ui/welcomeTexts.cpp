/*
 * Turns four rich-text messages into plain plot items and stacks them, centred, down the axis
 * rect. The constructor stores each unwrapped text as a property of its item, and lay_out() wraps
 * from that copy, so it can run again at any size without piling up old line breaks. After
 * remove() has nulled the items, lay_out() returns at once.
 */
#include "ui/welcomeTexts.h"

#include "ui/plotTexts.h"

#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

namespace {

struct WelcomeText {
    QString text;
    double point_size;
};

// The text broken into lines no wider than `width` pixels in the font, at blanks.
QString wrapped(const QString& text, const QFont& font, int width) {
    const QFontMetrics metrics(font);
    QStringList lines;
    QString line;
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + ' ' + word;
        // A single word wider than the line is not split: the empty-line test lets it stand alone
        // without a blank line before it.
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty()) lines << line;
    return lines.join('\n');
}

// The plot's text items show plain text in one font: read the span's text and point size
// from its rich text.
WelcomeText read_welcome(const QString& html) {
    QTextDocument doc;
    doc.setHtml(html);
    double size = doc.defaultFont().pointSizeF();
    const QTextBlock block = doc.begin();
    // Only the first block is searched, and its first fragment with an explicit size wins;
    // fontPointSize() gives 0 where none is set, which leaves the default size.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const double s = it.fragment().charFormat().fontPointSize();
        if (s > 0) {
            size = s;
            break;
        }
    }
    return {doc.toPlainText().trimmed(), size};
}

}  // namespace

WelcomeTexts::WelcomeTexts(QCPAxisRect* rect) : _rect(rect) {
    for (QCPAxis* axis : rect->axes()) axis->setRange(0, 1);
    const struct {
        QColor colour;
        QString html;
    } texts[] = {
        {QColor(255, 255, 255), PlotTexts::welcome1},
        {QColor(250, 250, 250), PlotTexts::welcome2},
        {QColor(250, 250, 250), PlotTexts::welcome3},
        {QColor(250, 250, 250), PlotTexts::welcome4()},
    };
    for (std::size_t i = 0; i < _items.size(); ++i) {
        const WelcomeText welcome = read_welcome(texts[i].html);
        auto* item = new QCPItemText(rect->parentPlot());
        item->setClipAxisRect(rect);
        item->position->setType(QCPItemPosition::ptAxisRectRatio);
        item->position->setAxisRect(rect);
        item->setPositionAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        item->setTextAlignment(Qt::AlignHCenter);
        item->setProperty("full_text", welcome.text);
        item->setText(welcome.text);
        QFont font = item->font();
        font.setPointSizeF(welcome.point_size);
        item->setFont(font);
        item->setColor(texts[i].colour);
        _items[i] = item;
    }
    lay_out();
}

void WelcomeTexts::lay_out() {
    if (!shown()) return;
    const QRect area = _rect->rect();
    // The floors keep the wrap width usable and the height, a divisor below, above zero even for
    // an empty rect.
    const int width = std::max(area.width(), 100);
    const int height = std::max(area.height(), 1);
    const int line_width = int(0.92 * width);
    std::array<int, 4> heights{};
    int total = 0;
    for (std::size_t i = 0; i < _items.size(); ++i) {
        QCPItemText* item = _items[i];
        item->setText(wrapped(item->property("full_text").toString(), item->font(), line_width));
        const QFontMetrics metrics(item->font());
        heights[i] = metrics.boundingRect(QRect(), Qt::AlignHCenter, item->text()).height();
        total += heights[i];
    }
    const int gap = QFontMetrics(_items[1]->font()).height() / 2;
    // The greeting stands apart from the three notes below it.
    const int spacing[] = {0, 2 * gap, gap, gap};
    for (int s : spacing) total += s;
    // A height of 600, a greeting of 60 and a total of 300 give min(170, 300) = 170; a height of
    // 300 with a total of 280 gives min(70, 20) = 20, so the last note still fits. A stack taller
    // than the plot starts at 0.
    int top = std::max(0, std::min(height / 3 - heights[0] / 2, height - total));
    for (std::size_t i = 0; i < _items.size(); ++i) {
        top += spacing[i];
        // The items are centred on their position, so y is the middle of the block as a share of
        // the height: top 170 and height 60 in 600 give 200 / 600.
        _items[i]->position->setCoords(0.5, (top + 0.5 * heights[i]) / double(height));
        top += heights[i];
    }
}

void WelcomeTexts::remove() {
    for (QCPItemText*& item : _items) {
        if (!item) continue;
        // removeItem() deletes the item, so the pointer is nulled through the reference, and a
        // second call skips it.
        _rect->parentPlot()->removeItem(item);
        item = nullptr;
    }
}
