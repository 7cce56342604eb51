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

}  // namespace

TextArea::TextArea(QWidget* parent) : QPlainTextEdit(parent) {}

void TextArea::appendText(const QString& text) {
  if (text.isEmpty()) return;
  QTextDocument* doc = document();
  // Built as one insertion: each break becomes a block, and which of them
  // only continue their line is noted to mark the blocks afterwards.
  QString insertion;
  insertion.reserve(text.size() + text.size() / blockChars + 1);
  std::vector<bool> continues;
  qsizetype lineChars = doc->lastBlock().length() - 1;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n;) {
    qsizetype end = i;
    while (end < n && text[end] != u'\r' && text[end] != u'\n') ++end;
    while (i < end) {
      if (lineChars >= blockChars) {
        insertion += u'\n';
        continues.push_back(true);
        lineChars = 0;
      }
      qsizetype take = std::min(end - i, qsizetype(blockChars) - lineChars);
      // A surrogate pair stays in one block.
      if (i + take < end && text[i + take - 1].isHighSurrogate() && take > 1) --take;
      insertion += QStringView(text).mid(i, take);
      lineChars += take;
      i += take;
    }
    if (end == n) break;
    insertion += u'\n';
    continues.push_back(false);
    lineChars = 0;
    i = end + (text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n' ? 2 : 1);
  }
  const int firstNew = doc->blockCount();
  const bool undo = doc->isUndoRedoEnabled();
  doc->setUndoRedoEnabled(false);
  QTextCursor at(doc);
  at.movePosition(QTextCursor::End);
  at.insertText(insertion);
  doc->setUndoRedoEnabled(undo);
  QTextBlock block = doc->findBlockByNumber(firstNew);
  for (const bool continuing : continues) {
    if (!block.isValid()) break;
    if (continuing) block.setUserState(continuesLine);
    block = block.next();
  }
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

qsizetype TextArea::textLength() const {
  qsizetype length = document()->characterCount() - 1;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
    if (block.userState() == continuesLine) --length;
  return length;
}

QMimeData* TextArea::createMimeDataFromSelection() const {
  const QTextCursor selection = textCursor();
  auto* data = new QMimeData;
  data->setText(textBetween(selection.selectionStart(), selection.selectionEnd()));
  return data;
}
