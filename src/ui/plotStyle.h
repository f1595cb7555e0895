#pragma once
#include "ui/plotTexts.h"

#include <qcustomplot.h>
#include <QColor>
#include <optional>

class NumberTicker;

// The look of every plot of the plot window, in one place: the dark background and its
// colours, how an axis, a curve, a titled plot and a text box are drawn, and the colour of
// each quantity and of each harmonic. Stateless.
struct PlotStyle {
    static inline const QColor background{"#0e1c20"};
    static inline const QColor foreground{150, 150, 150};  // axes, tick texts, plain captions
    static inline const QColor title{200, 200, 200};
    static inline const QColor grid{150, 150, 150, 77};
    static inline const QColor mark_background{14, 28, 32, 220};  // text boxes over curves
    static inline const QColor legend_background{14, 28, 32, 200};
    static inline const QColor marker{240, 200, 90};  // event markers: apart from every curve

    // The colours of the single-resonance quantities (Constants::plot_colors).
    enum Colour {
        amplitude_c = 0,
        phase_c = 1,
        frequency_c = 2,
        dissipation_c = 3,
        temperature_c = 4,
        relative_frequency_c = 6,
        relative_dissipation_c = 7
    };
    static QColor colour(int index);
    // The colour of harmonic n in every plot of a run of several overtones.
    static QColor overtone_colour(int harmonic);

    // A plot widget drawn in this style, its layout emptied, dragging and zooming on.
    // Its side captions fit their axis: one longer than a short plot is tall (a small
    // screen) is shown smaller, down to least_caption_pt, instead of cut at both ends.
    static void style_widget(QCustomPlot* plot);
    static constexpr int least_caption_pt = 7;
    static void fit_side_captions(QCustomPlot* plot);
    // A plot in `column` of the widget's layout: its title in row 0 (in `title_pt` points,
    // or the widget's font for 0), the axis rect below, all four axes styled with fitting
    // ticks, the right axis shown without a grid, dragged and zoomed in both directions.
    static QCPAxisRect* add_plot(QCustomPlot* plot, int column, const char* title_text,
                                 int title_pt, QCPTextElement** title_element);
    static void style_axis(QCPAxis* axis);
    // Numbers on the axis in units of 1/scale, placed so that they never overlap.
    static QSharedPointer<NumberTicker> number_ticks(QCPAxis* axis, double scale = 1.0);
    // Clock times, and dates where the day changes (DateAxis).
    static void date_ticks(QCPAxis* axis);
    // The caption "Label (unit)", in the quantity's colour and the caption size when given.
    static void label_axis(QCPAxis* axis, const PlotTexts::Label& label, std::optional<int> colour);
    // A caption in the title colour and the caption size (the shifts of several overtones).
    static void caption_axis(QCPAxis* axis, const char* text);
    static QCPGraph* add_curve(QCPAxis* key, QCPAxis* value, int colour);
    // A framed text box on the mark background (follow marks, sweep tabs).
    static QCPItemText* add_box(QCustomPlot* plot, const QString& text, const QMargins& padding);
};
