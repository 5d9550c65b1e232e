#pragma once
// The library text file: tab-separated cells, CR LF after every row, a single
// space for an empty cell. Export writes the program's own text (GB18030);
// import also reads UTF-8 and UTF-16, and takes a cell of a single space for
// an empty one. A field holds one line, so the file reads back as written.
#include <string>
#include <string_view>
#include <vector>

#include "libraries/library.h"

namespace vorda::libraries {

// Splits at every separator. Empty text gives no pieces; two separators in a
// row give an empty piece; what follows the last separator is a piece only when
// it is not empty.
std::vector<std::string_view> splitPieces(std::string_view text, std::string_view separator);
// The same at a one-byte separator, into pieces (cleared first), whose memory
// a caller splitting line after line keeps.
void splitPieces(std::string_view text, char separator, std::vector<std::string_view>& pieces);

// The lines of a text: each ends at LF, and a CR right before that LF is not
// part of it; otherwise as splitPieces. A lone CR is text.
std::vector<std::string_view> splitLines(std::string_view text);

// The bytes of an imported file as the program's text, ending before the
// first zero character: UTF-8 when it starts with the UTF-8 byte order mark or
// is valid UTF-8 with at least one character of two bytes or more, UTF-16 LE
// when it starts with that byte order mark, else the program's own (GB18030,
// so a GBK file reads as it always has).
std::string importedText(std::string_view bytes);

// The export text of a list: every cell (" " when empty, each run of TABs and
// line breaks as one space) followed by TAB, the untitled last column
// included, CR LF after every row.
std::string libraryText(const ui::ListView& list, int columns);

// Writes the library of the current page into a text file the user chooses.
void exportLibrary(MainWindow& w);
// Appends the entries of a text file to the library of the current page.
void importLibrary(MainWindow& w);

}  // namespace vorda::libraries
