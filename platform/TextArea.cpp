#include "platform/TextArea.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

namespace {

// The user state of a block that continues the line before it: the break
// in front of it is no line break of the text.
constexpr int continuesLine = 1;

bool splitsPair(QChar before, QChar after) { return before.isHighSurrogate() && after.isLowSurrogate(); }

}  // namespace

TextArea::TextArea(QWidget* parent) : QPlainTextEdit(parent) {
  // Any change but an append (setting the text, clearing it, an edit) may
  // have added or removed continuing blocks, and ends a pending CR.
  connect(document(), &QTextDocument::contentsChange, this, [this] {
    if (appending_) return;
    continuing_ = -1;
    endsInCr_ = false;
  });
}

void TextArea::appendText(const QString& text) {
  if (text.isEmpty()) return;
  QTextDocument* doc = document();
  // An LF right after the CR the last append ended in completes its line
  // break (a CR is sent on alone when the line went quiet after it).
  const qsizetype begin = endsInCr_ && text.front() == u'\n' ? 1 : 0;
  if (begin == text.size()) {
    endsInCr_ = false;
    return;
  }
  // Built as one insertion: each break becomes a block, and which of them
  // only continue their line is noted to mark the blocks afterwards.
  QString insertion;
  insertion.reserve(text.size() + text.size() / blockChars + 1);
  std::vector<bool> continues;
  qsizetype lineChars = doc->lastBlock().length() - 1;
  // The character before the next one taken, in the line so far.
  QChar last = lineChars > 0 ? doc->characterAt(doc->characterCount() - 2) : QChar();
  const qsizetype n = text.size();
  for (qsizetype i = begin; i < n;) {
    qsizetype end = i;
    while (end < n && text[end] != u'\r' && text[end] != u'\n') ++end;
    while (i < end) {
      // A block ends at blockChars, or one later where that would split a
      // character of two units.
      if (lineChars >= blockChars && !splitsPair(last, text[i])) {
        insertion += u'\n';
        continues.push_back(true);
        lineChars = 0;
      }
      qsizetype take = std::max<qsizetype>(1, std::min(end - i, qsizetype(blockChars) - lineChars));
      if (i + take < end && splitsPair(text[i + take - 1], text[i + take])) take += take > 1 ? -1 : 1;
      insertion += QStringView(text).mid(i, take);
      lineChars += take;
      i += take;
      last = text[i - 1];
    }
    if (end == n) break;
    insertion += u'\n';
    continues.push_back(false);
    lineChars = 0;
    last = QChar();
    i = end + (text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n' ? 2 : 1);
  }
  const int firstNew = doc->blockCount();
  const bool undo = doc->isUndoRedoEnabled();
  doc->setUndoRedoEnabled(false);
  appending_ = true;
  QTextCursor at(doc);
  at.movePosition(QTextCursor::End);
  at.insertText(insertion);
  appending_ = false;
  doc->setUndoRedoEnabled(undo);
  QTextBlock block = doc->findBlockByNumber(firstNew);
  for (const bool continuing : continues) {
    if (!block.isValid()) break;
    if (continuing) {
      block.setUserState(continuesLine);
      if (continuing_ >= 0) ++continuing_;
    }
    block = block.next();
  }
  endsInCr_ = text.back() == u'\r';
}

int TextArea::continuingBlocks() const {
  if (continuing_ < 0) {
    continuing_ = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
      if (block.userState() == continuesLine) ++continuing_;
  }
  return continuing_;
}

QString TextArea::textBetween(int from, int to) const {
  QString out;
  for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= to;
       block = block.next()) {
    const int start = block.position();
    const int breakAt = start + block.length() - 1;  // the block's break, or the end of the text
    out += QStringView(block.text()).mid(std::max(from, start) - start, std::min(to, breakAt) - std::max(from, start));
    const QTextBlock next = block.next();
    if (to > breakAt && next.isValid() && next.userState() != continuesLine) out += u'\n';
  }
  return out;
}

QString TextArea::text() const { return textBetween(0, document()->characterCount() - 1); }

qsizetype TextArea::textLength() const { return document()->characterCount() - 1 - continuingBlocks(); }

qsizetype TextArea::offsetAt(int position) const {
  if (continuingBlocks() == 0) return position;
  // Each join before the position takes one away.
  qsizetype joins = 0;
  for (QTextBlock block = document()->begin(); block.isValid() && block.position() <= position; block = block.next())
    if (block.userState() == continuesLine) ++joins;
  return position - joins;
}

int TextArea::positionAt(qsizetype offset) const {
  if (continuingBlocks() == 0) return int(offset);
  // Each join up to the offset adds the break the document holds there.
  int joins = 0;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    if (block.userState() != continuesLine) continue;
    if (block.position() - (joins + 1) > offset) break;
    ++joins;
  }
  return int(offset) + joins;
}

QMimeData* TextArea::createMimeDataFromSelection() const {
  const QTextCursor selection = textCursor();
  auto* data = new QMimeData;
  data->setText(textBetween(selection.selectionStart(), selection.selectionEnd()));
  return data;
}
