#pragma once
#include <string>
#include <vector>

// The windows name their images "images:<file>" (UiTexts). The name is looked up in the
// working directory first, so that a run from a directory that holds the images (the
// development tree's run/) shows those, then in the installed data directories.
class ImageFiles {
  public:
    static constexpr const char* prefix = "images";

    // Sets the lookup order: the working directory at the time of each lookup, then
    // `installed` in the order given. Call once, before the windows are built.
    static void look_in(const std::vector<std::string>& installed);
};
