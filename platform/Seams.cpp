/*
 * Supplies the real message boxes, file dialogs and URL opener behind the seams interfaces, each
 * swappable through its setter. It also keeps the owner window they are parented to. Every real
 * dialog asks ownerWindow() at the moment it opens, so whichever OwnerScope or setOwnerWindow is
 * in force then decides the window it stays above.
 */
#include "platform/Seams.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>

namespace seams {
namespace {

class RealMessageBoxes : public MessageBoxes {
 public:
  void message(const QString& text, const QString& title) override {
    // An empty title falls back to the application name; plain text keeps markup characters in the
    // text from being rendered.
    QMessageBox box(QMessageBox::NoIcon, title.isEmpty() ? QApplication::applicationName() : title,
                    text, QMessageBox::Ok, ownerWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }
  bool confirm(const QString& text, const QString& title) override {
    QMessageBox box(QMessageBox::Question, title.isEmpty() ? QApplication::applicationName() : title,
                    text, QMessageBox::Ok | QMessageBox::Cancel, ownerWindow());
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Ok;
  }
  bool dialog(const Dialog& d) override {
    // Starts with no buttons, so only the action button and one Cancel exist. Any way of leaving
    // the box other than the action button returns false.
    QMessageBox box(d.icon == DialogIcon::Caution ? QMessageBox::Warning : QMessageBox::Information,
                    QApplication::applicationName(), d.message, QMessageBox::NoButton,
                    ownerWindow());
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(d.explanation);
    QPushButton* action = box.addButton(d.actionCaption, QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(action);
    box.exec();
    return box.clickedButton() == action;
  }
};

class RealFileDialogs : public FileDialogs {
 public:
  QString saveFile(const QString& title, const QString& suggestedPath, const QStringList& filters,
                   QString* selectedFilter) override {
    // Qt separates name filters with ";;", so the list is joined into that one string.
    return QFileDialog::getSaveFileName(ownerWindow(), title, suggestedPath,
                                        filters.join(QStringLiteral(";;")), selectedFilter);
  }
  QString openFile(const QString& title, const QString& startDir, const QStringList& filters) override {
    return QFileDialog::getOpenFileName(ownerWindow(), title, startDir,
                                        filters.join(QStringLiteral(";;")));
  }
};

class RealUrlOpener : public UrlOpener {
 public:
  bool open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

// A QPointer turns null when its widget is destroyed, so ownerWindow then falls back to the active
// window.
QPointer<QWidget> owner;

RealMessageBoxes realBoxes;
RealFileDialogs realDialogs;
RealUrlOpener realOpener;
MessageBoxes* currentBoxes = &realBoxes;
FileDialogs* currentDialogs = &realDialogs;
UrlOpener* currentOpener = &realOpener;

}  // namespace

QWidget* ownerWindow() { return owner ? owner.data() : QApplication::activeWindow(); }
void setOwnerWindow(QWidget* window) { owner = window; }

// The previous owner is saved even when nothing is set. Scopes nest and end in reverse order, each
// restoring what it found, or null if that window has since been destroyed.
OwnerScope::OwnerScope(QWidget* window) : set_(window != nullptr), previous_(owner) {
  if (set_) owner = window;
}
OwnerScope::~OwnerScope() {
  if (set_) owner = previous_;
}

MessageBoxes& messageBoxes() { return *currentBoxes; }
void setMessageBoxes(MessageBoxes* boxes) { currentBoxes = boxes ? boxes : &realBoxes; }
FileDialogs& fileDialogs() { return *currentDialogs; }
void setFileDialogs(FileDialogs* dialogs) { currentDialogs = dialogs ? dialogs : &realDialogs; }
UrlOpener& urlOpener() { return *currentOpener; }
void setUrlOpener(UrlOpener* opener) { currentOpener = opener ? opener : &realOpener; }

QString startFolder() {
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  return !desktop.isEmpty() && QFileInfo(desktop).isDir() ? desktop : QDir::homePath();
}

}  // namespace seams
