#pragma once
#include <memory>
#include <optional>
#include <string>

class QMainWindow;
class Worker;

// File → Export… of a window: the latest run's combined log as the table other programs
// read (CombinedExport), as CSV or .xlsx, to a file the user names (beside the log by
// default). A run without a combined log yet, or a file that cannot be written, is said in
// a message box.
class ExportMenu {
  public:
    static constexpr const char* menu_name = "menu_File";
    static constexpr const char* action_name = "action_Export";

    // The menu, part of the window's layout from its construction.
    static void add_to(QMainWindow& window);
    // What it does: `worker` is the windows' Worker of the latest START, whose combined
    // log is exported at the moment the user asks (it outlives the window).
    static void serve(QMainWindow& window, const std::unique_ptr<Worker>& worker);
    // What the action does, once the file is chosen; why not, or nullopt.
    static std::optional<std::string> export_to(const std::string& combined_log,
                                                const std::string& path);
};
