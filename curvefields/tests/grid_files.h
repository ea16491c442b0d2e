#pragma once
// Settings files that the core's tests and both dialogs' widget tests share.

#include <string>

namespace grid_files {

// The file format's worked example: a title line, a plain row, a row short of cells and a
// row with a cell too many.
inline const std::string kExample =
    "ID|Data field|Label|Show\r\n"
    "LEN|Curve length| Lc |On\r\n"
    "ARC|Arc\r\n"
    "SPI|Spiral length|Ls|On|spare\r\n";

// A title and five field rows, so that every kind of row exists.
inline const std::string kSix =
    "HEAD|Data field|Label|Show\r\n"
    "RAD|Radius|R|On\r\n"
    "LEN|Length|L|Off\r\n"
    "TAN|Tangent|T|On\r\n"
    "EXT|External|E|Off\r\n"
    "DEF|Deflection|U|On\r\n";

}  // namespace grid_files
