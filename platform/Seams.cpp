#include "platform/Seams.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

namespace seams {
namespace {

class RealMessageBoxes : public MessageBoxes {
 public:
  void message(const QString& text, const QString& title) override {
    QMessageBox box(QMessageBox::NoIcon, title.isEmpty() ? QApplication::applicationName() : title,
                    text, QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }
  bool confirm(const QString& text, const QString& title) override {
    QMessageBox box(QMessageBox::Question, title.isEmpty() ? QApplication::applicationName() : title,
                    text, QMessageBox::Ok | QMessageBox::Cancel, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Ok;
  }
};

class RealFileDialogs : public FileDialogs {
 public:
  QString saveFile(const QString& title, const QString& suggestedPath, const QStringList& filters,
                   QString* selectedFilter) override {
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), title, suggestedPath,
                                        filters.join(QStringLiteral(";;")), selectedFilter);
  }
  QString openFile(const QString& title, const QString& startDir, const QStringList& filters) override {
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, startDir,
                                        filters.join(QStringLiteral(";;")));
  }
};

class RealUrlOpener : public UrlOpener {
 public:
  bool open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

RealMessageBoxes realBoxes;
RealFileDialogs realDialogs;
RealUrlOpener realOpener;
MessageBoxes* currentBoxes = &realBoxes;
FileDialogs* currentDialogs = &realDialogs;
UrlOpener* currentOpener = &realOpener;

}  // namespace

MessageBoxes& messageBoxes() { return *currentBoxes; }
void setMessageBoxes(MessageBoxes* boxes) { currentBoxes = boxes ? boxes : &realBoxes; }
FileDialogs& fileDialogs() { return *currentDialogs; }
void setFileDialogs(FileDialogs* dialogs) { currentDialogs = dialogs ? dialogs : &realDialogs; }
UrlOpener& urlOpener() { return *currentOpener; }
void setUrlOpener(UrlOpener* opener) { currentOpener = opener ? opener : &realOpener; }

}  // namespace seams
