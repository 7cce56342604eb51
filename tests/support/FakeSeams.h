#pragma once

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <functional>
#include <vector>

#include "platform/Seams.h"

namespace testsupport {

// Records message boxes instead of showing them; confirm() answers from a
// queue (default: OK). Installed for its lifetime.
class RecordingMessageBoxes : public seams::MessageBoxes {
 public:
  RecordingMessageBoxes() { seams::setMessageBoxes(this); }
  ~RecordingMessageBoxes() override { seams::setMessageBoxes(nullptr); }
  void message(const QString& text, const QString&) override { shown.append(text); }
  bool confirm(const QString& text, const QString&) override {
    shown.append(text);
    if (answers.empty()) return true;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
  // Dialogs are recorded apart from the plain boxes and answered from
  // `dialogAnswers` (default: the action button).
  bool dialog(const Dialog& d) override {
    dialogs.push_back(d);
    if (dialogAnswers.empty()) return true;
    const bool a = dialogAnswers.front();
    dialogAnswers.pop_front();
    return a;
  }
  QStringList shown;
  std::deque<bool> answers;
  std::vector<Dialog> dialogs;
  std::deque<bool> dialogAnswers;
};

// Message boxes that stay open while the user reads them, as a modal box
// does: the application's event loop runs meanwhile. Recorded in `boxes`;
// installed for its lifetime, `boxes` again after it.
class ReadMessageBoxes : public seams::MessageBoxes {
 public:
  ReadMessageBoxes(RecordingMessageBoxes& boxes, int readingMs) : boxes_(boxes), readingMs_(readingMs) {
    seams::setMessageBoxes(this);
  }
  ~ReadMessageBoxes() override { seams::setMessageBoxes(&boxes_); }
  void message(const QString& text, const QString& title) override {
    boxes_.message(text, title);
    if (whileRead) std::exchange(whileRead, nullptr)();
    QTest::qWait(readingMs_);
  }
  // Done once, while the next box is read.
  std::function<void()> whileRead;
  bool confirm(const QString& text, const QString& title) override {
    const bool answer = boxes_.confirm(text, title);
    QTest::qWait(readingMs_);
    return answer;
  }
  bool dialog(const Dialog& d) override { return boxes_.dialog(d); }

 private:
  RecordingMessageBoxes& boxes_;
  int readingMs_;
};

// Answers file dialogs with a preset path (empty = cancelled) and records
// what was asked.
class ScriptedFileDialogs : public seams::FileDialogs {
 public:
  ScriptedFileDialogs() { seams::setFileDialogs(this); }
  ~ScriptedFileDialogs() override { seams::setFileDialogs(nullptr); }
  QString saveFile(const QString& title, const QString& suggested, const QStringList& filters,
                   QString* selectedFilter) override {
    lastTitle = title;
    lastSuggested = suggested;
    lastFilters = filters;
    if (selectedFilter) *selectedFilter = answerFilter;
    return answer;
  }
  QString openFile(const QString& title, const QString& startDir, const QStringList& filters) override {
    lastTitle = title;
    lastSuggested = startDir;
    lastFilters = filters;
    return answer;
  }
  QString answer;
  QString answerFilter;
  QString lastTitle, lastSuggested;
  QStringList lastFilters;
};

// A home folder of the test's own with an empty Desktop folder in it, so a
// test can see what was written where a save dialog pointed by default.
// Installed (through HOME) for its lifetime.
class TemporaryDesktop {
 public:
  TemporaryDesktop() : oldHome_(qgetenv("HOME")), oldConfig_(qgetenv("XDG_CONFIG_HOME")) {
    QDir(home_.path()).mkpath(QStringLiteral("Desktop"));
    qputenv("HOME", QFile::encodeName(home_.path()));
    qunsetenv("XDG_CONFIG_HOME");  // no user-dirs.dirs moves the desktop elsewhere
  }
  ~TemporaryDesktop() {
    qputenv("HOME", oldHome_);
    if (oldConfig_.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", oldConfig_);
  }
  QString path() const { return QDir(home_.path()).filePath(QStringLiteral("Desktop")); }
  QStringList files() const {
    return QDir(path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  }

 private:
  QTemporaryDir home_;
  QByteArray oldHome_, oldConfig_;
};

class RecordingUrlOpener : public seams::UrlOpener {
 public:
  RecordingUrlOpener() { seams::setUrlOpener(this); }
  ~RecordingUrlOpener() override { seams::setUrlOpener(nullptr); }
  bool open(const QUrl& url) override {
    opened.append(url);
    return true;
  }
  QList<QUrl> opened;
};

}  // namespace testsupport
