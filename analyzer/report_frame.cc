/*
 * Builds a report as one string in code page 437, where a byte is a column, so string sizes serve
 * as widths. The constructor writes the top border and title, the row methods append lines between
 * side borders, and finish closes the box and hands the string over.
 */
#include "analyzer/report_frame.h"

#include <charconv>

#include "common/cp437.h"

namespace {

using namespace cp437;

// The three title cells and their two joints: 26 + 1 + 20 + 1 + 26, or 25 + 1 + 21 + 1 + 26 in the
// File report. A change here needs those widths changed too.
constexpr std::size_t kContentWidth = 74;

std::string repeat(char c, std::size_t count) { return std::string(count, c); }

// ┌───┬───┬───┐ over cells of the given widths.
std::string topBorder(std::size_t left, std::size_t centre, std::size_t right) {
  return kDownRight + repeat(kHorizontal, left) + kDownHorizontal + repeat(kHorizontal, centre) +
         kDownHorizontal + repeat(kHorizontal, right) + kDownLeft + "\n";
}

// ╞═══╧═══╧═══╡ under the title row.
std::string separator() {
  return kVerticalDoubleRight + repeat(kDoubleHorizontal, 26) + kUpDoubleHorizontal + repeat(kDoubleHorizontal, 20) +
         kUpDoubleHorizontal + repeat(kDoubleHorizontal, 26) + kVerticalDoubleLeft + "\n";
}

// The File report's separator, whose joints are ─┴─ under its narrower cells.
std::string fileListSeparator() {
  // The joint is three columns wide, so the runs beside it are shorter: 24 + 1 columns stand
  // before the first ┴ and 24 + 3 + 19 + 1 = 47 before the second, just as before the joints of
  // the top border (25 and 25 + 1 + 21).
  const std::string joint = std::string{kHorizontal, kUpHorizontal, kHorizontal};
  return kVerticalDoubleRight + repeat(kDoubleHorizontal, 24) + joint + repeat(kDoubleHorizontal, 19) + joint +
         repeat(kDoubleHorizontal, 25) + kVerticalDoubleLeft + "\n";
}

// ░░░░░ VeltoBASE-LA ░░░░░░░, with `tail` shades at its end.
std::string logoCell(std::size_t tail) {
  return repeat(kLightShade, 5) + " VeltoBASE-LA " + repeat(kLightShade, tail);
}

std::string versionCell() { return repeat(kLightShade, 7) + " Version .97 " + repeat(kLightShade, 6); }

std::string titleRow(Frame frame, std::string_view title) {
  // Five shades, 14 columns of name and a tail of 7 make 26. The title is not padded, so it must
  // fill its cell: 20 columns, or 21 in the File report.
  const std::string left = logoCell(frame == Frame::fileList ? 6 : 7);
  const std::string right = frame == Frame::connects ? versionCell() : logoCell(7);
  return kVertical + left + kVertical + std::string(title) + kVertical + right + kVertical + "\n";
}

std::string rightAligned(const Field& field) {
  std::string text;
  // The test keeps the unsigned subtraction from wrapping. A wider value stays whole: 7 digits in
  // a width of 5 push the border 2 columns right.
  if (field.value.size() < field.width) text = blanks(field.width - field.value.size());
  return text + field.value;
}

}  // namespace

std::string decimal(std::int64_t value) {
  // The longest value takes 20 characters, sign included, so to_chars has room; it writes no NUL,
  // hence the string ends at the pointer it returns.
  char digits[24];
  return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

std::string decimalUnsigned(std::uint64_t value) {
  char digits[24];
  return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

std::string blanks(std::size_t count) { return std::string(count, ' '); }

ReportText::ReportText(Frame frame, std::string_view title) : frame_(frame) {
  if (frame != Frame::connects) text_ = "\n\n\n\n\n\n\n";
  text_ += frame == Frame::fileList ? topBorder(25, 21, 26) : topBorder(26, 20, 26);
  text_ += titleRow(frame, title);
  text_ += frame == Frame::fileList ? fileListSeparator() : separator();
}

void ReportText::blankRow() { textRow(""); }

void ReportText::textRow(std::string_view content) {
  text_ += kVertical;
  text_ += content;
  if (content.size() < kContentWidth) text_ += blanks(kContentWidth - content.size());
  text_ += kVertical;
  text_ += '\n';
}

// Unlike textRow, this pads nothing at the end: the label, the field widths and the texts after
// them must add up to 74 columns.
void ReportText::valueRow(std::string_view label, std::initializer_list<Field> fields) {
  text_ += kVertical;
  text_ += label;
  for (const Field& field : fields) text_ += rightAligned(field) + field.after;
  text_ += kVertical;
  text_ += '\n';
}

std::string ReportText::finish() {
  text_ += kUpRight + repeat(kHorizontal, kContentWidth) + kUpLeft;
  text_ += frame_ == Frame::connects ? "\n" : "\n\n\n";
  // Moves the text out, so this must be the last call on the object.
  return std::move(text_);
}
