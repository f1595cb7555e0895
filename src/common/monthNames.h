#pragma once

// English month abbreviations, January first (the numbering of std::tm's tm_mon), for the
// texts that show a month whatever the user's locale: the start stamp of the file names
// and the plots' time axis.
inline constexpr const char* kMonthAbbreviations[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
