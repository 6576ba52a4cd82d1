/*
 * Draws one boxed report in code page 437 into a single string. The constructor writes everything
 * down to the separator, the row methods append in call order, and finish closes the box and moves
 * the text out, so it must be the last call on an object. The frame chosen at construction settles
 * the cell widths, the lead-in and the ending.
 */
#include "analyzer/reports/report_frame.h"

#include "common/text/cp437.h"

namespace {

using namespace cp437;

// The three title cells plus the two joints between them: 26 + 1 + 20 + 1 + 26, or 25 + 1 + 21 + 1
// + 26 for the file list. The outer bars bring a row to 76 columns.
constexpr std::size_t kContentWidth = 74;
constexpr std::size_t kTypicalSize = 4096;  // every report but a long File report fits

// ┌───┬───┬───┐ over cells of the given widths.
void topBorder(std::string& text, std::size_t left, std::size_t centre, std::size_t right) {
  text += kDownRight;
  text.append(left, kHorizontal);
  text += kDownHorizontal;
  text.append(centre, kHorizontal);
  text += kDownHorizontal;
  text.append(right, kHorizontal);
  text += kDownLeft;
  text += '\n';
}

// ╞═══╧═══╧═══╡ under the title row; the File report's joints are ─┴─ under
// its narrower cells.
void separator(std::string& text, Frame frame) {
  const bool fileList = frame == Frame::fileList;
  const auto joint = [&] {
    if (fileList) {
      text += kHorizontal;
      text += kUpHorizontal;
      text += kHorizontal;
    } else {
      text += kUpDoubleHorizontal;
    }
  };
  text += kVerticalDoubleRight;
  // A file-list joint is three characters wide, so the runs beside it shrink: 24 + 3 + 19 + 3 + 25
  // is again 74.
  text.append(fileList ? 24 : 26, kDoubleHorizontal);
  joint();
  text.append(fileList ? 19 : 20, kDoubleHorizontal);
  joint();
  text.append(fileList ? 25 : 26, kDoubleHorizontal);
  text += kVerticalDoubleLeft;
  text += '\n';
}

// ░░░░░ VeltoBASE-LA ░░░░░░░, with `tail` shades at its end.
void logoCell(std::string& text, std::size_t tail) {
  text.append(5, kLightShade);
  text += " VeltoBASE-LA ";
  text.append(tail, kLightShade);
}

void versionCell(std::string& text) {
  text.append(7, kLightShade);
  text += " Version .97 ";
  text.append(6, kLightShade);
}

// The title is written unpadded, so it must fill the centre cell by itself: 21 columns for the
// file list, 20 for the other frames.
void titleRow(std::string& text, Frame frame, std::string_view title) {
  text += kVertical;
  logoCell(text, frame == Frame::fileList ? 6 : 7);
  text += kVertical;
  text += title;
  text += kVertical;
  if (frame == Frame::connects)
    versionCell(text);
  else
    logoCell(text, 7);
  text += kVertical;
  text += '\n';
}

}  // namespace

ReportText::ReportText(Frame frame, std::string_view title) : frame_(frame) {
  text_.reserve(kTypicalSize);
  if (frame != Frame::connects) text_ = "\n\n\n\n\n\n\n";
  if (frame == Frame::fileList)
    topBorder(text_, 25, 21, 26);
  else
    topBorder(text_, 26, 20, 26);
  titleRow(text_, frame, title);
  separator(text_, frame);
}

void ReportText::blankRow() { textRow(""); }

void ReportText::textRow(std::string_view content) {
  text_ += kVertical;
  text_ += content;
  // The test keeps the unsigned subtraction from wrapping; longer content is written whole and
  // pushes the closing bar right.
  if (content.size() < kContentWidth) text_.append(kContentWidth - content.size(), ' ');
  text_ += kVertical;
  text_ += '\n';
}

void ReportText::valueRow(std::string_view label, std::initializer_list<Field> fields) {
  text_ += kVertical;
  text_ += label;
  for (const Field& field : fields) {
    if (field.value.size() < field.width) text_.append(field.width - field.value.size(), ' ');
    text_ += field.value;
    text_ += field.after;
  }
  text_ += kVertical;
  text_ += '\n';
}

std::string ReportText::finish() {
  text_ += kUpRight;
  text_.append(kContentWidth, kHorizontal);
  text_ += kUpLeft;
  text_ += frame_ == Frame::connects ? "\n" : "\n\n\n";
  return std::move(text_);
}
