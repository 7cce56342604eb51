#pragma once

#include <QtGlobal>

#include <iterator>

// The SPI clocks the adapter offers, in kHz, in the order of the SPI page's
// clock choice (row 0 is "24MHz"). The page sends a row's clock and the
// dispatcher selects the row of a reported one, so both read this table.
namespace spiclock {

inline constexpr qint64 rowsKHz[] = {24000, 12000, 8000, 6000, 4000, 3000, 2000, 1000, 800, 500};
inline constexpr int rowCount = int(std::size(rowsKHz));

// The clock of a row; 0 for no row or one outside the table.
inline qint64 kHzOfRow(int row) { return row >= 0 && row < rowCount ? rowsKHz[row] : 0; }

// The row of a clock; -1 when no row offers it.
inline int rowOfKHz(qint64 kHz) {
  for (int row = 0; row < rowCount; ++row)
    if (rowsKHz[row] == kHz) return row;
  return -1;
}

}  // namespace spiclock
