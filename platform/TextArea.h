#pragma once

#include <QPlainTextEdit>
#include <QString>

// The multi-line text control. Beside what QPlainTextEdit does, it appends
// at its end at a cost that does not grow with the text or with the line
// being appended to: a line longer than blockChars is held as several
// blocks, each laid out on its own, so an append lays out at most one
// block's worth of text. Its text, as text() and as copied, joins them
// again; to the eye they read as the line wrapping.
class TextArea : public QPlainTextEdit {
  Q_OBJECT
 public:
  static constexpr int blockChars = 4096;

  explicit TextArea(QWidget* parent = nullptr);

  // Appends `text` at the end; CR LF, a lone CR and a lone LF each make one
  // line break, also when the CR ends one append and the LF begins the
  // next. A character of two UTF-16 units is never split between blocks.
  // Appending is not something to undo: it clears the undo history.
  void appendText(const QString& text);
  // The text as appended and set, with LF line breaks: a long line's blocks
  // joined again, every character as it came (no blank for a no-break
  // space, as toPlainText() would make).
  QString text() const;
  // Length of text(), found without making it.
  qsizetype textLength() const;
  // From document position `from` up to `to`, as text() has it.
  QString textBetween(int from, int to) const;
  // The place in text() of a document position, and the document position
  // of a place in text() (at a join, the start of the block after it).
  qsizetype offsetAt(int position) const;
  int positionAt(qsizetype offset) const;

 protected:
  QMimeData* createMimeDataFromSelection() const override;

 private:
  // Blocks that continue the line before them; -1 when not known since
  // the text changed other than by an append.
  int continuingBlocks() const;

  mutable int continuing_ = 0;
  bool appending_ = false;
  bool endsInCr_ = false;  // the last append ended in a CR, and nothing changed since
};
