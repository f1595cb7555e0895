#pragma once
#include <QString>

#include <optional>

class QCustomPlot;

// A plot saved as a figure: PNG at a chosen resolution, SVG (Qt SVG) or PDF, every one
// drawn from the plot itself (vector output for SVG and PDF), at the plot's size on the
// screen unless another is given. And the context menu that offers it on a plot of the
// windows: "Save as PNG…", "Save as SVG…", "Save as PDF…".
class PlotExport {
  public:
    enum class Format { png, svg, pdf };
    // By the file's extension (any case): .png, .svg, .pdf; nullopt for another.
    static std::optional<Format> format_of(const QString& path);

    // `dpi`: the PNG's resolution, 96 being one pixel a screen pixel; `width`, `height`:
    // the figure's size in screen pixels (0: the plot's own). False when the file could
    // not be written.
    static bool save(QCustomPlot& plot, const QString& path, Format format, int dpi = 96,
                     int width = 0, int height = 0);

    // Adds the context menu to `plot` (a plot of the windows): the user picks the file and,
    // for PNG, the resolution.
    static void offer_on(QCustomPlot* plot);
};
