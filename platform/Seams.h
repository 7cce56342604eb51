#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

// Places where the application meets the desktop and the user: message
// boxes, file dialogs and the browser. The application uses the real ones;
// tests put in their own (see tests/support/FakeSeams.h).
namespace seams {

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // A modal message with an OK button; plain text, never rich text.
  virtual void message(const QString& text, const QString& title = QString()) = 0;
  // OK / Cancel; true for OK.
  virtual bool confirm(const QString& text, const QString& title = QString()) = 0;

  // A modal dialog with an icon, a message, an explanation below it, an
  // action button with its own caption and a standard Cancel button; true
  // when the action button was pressed.
  enum class DialogIcon { Note, Caution };
  struct Dialog {
    DialogIcon icon = DialogIcon::Note;
    QString message;
    QString explanation;
    QString actionCaption;
  };
  virtual bool dialog(const Dialog& d) { return confirm(d.message + QStringLiteral("\n\n") + d.explanation); }
};

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // Returns the chosen path, or an empty string when cancelled. `filters`
  // are Qt name filters ("Text File (*.txt)"); *selectedFilter receives the
  // one the user picked.
  virtual QString saveFile(const QString& title, const QString& suggestedPath,
                           const QStringList& filters, QString* selectedFilter = nullptr) = 0;
  virtual QString openFile(const QString& title, const QString& startDir,
                           const QStringList& filters) = 0;
};

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual bool open(const QUrl& url) = 0;
};

// The window that owns every modal window, message box and file dialog the
// application opens: the main window, once there is one (before, the active
// window), or the window a handler's control is on (OwnerScope). An owned
// window stays above its owner, and a window manager neither minimises it
// alone nor loses it behind its owner, whatever window has the keyboard as
// it opens. (A document window stands alone: see
// LayoutHost::applyWindowBlob.) The owner set last counts, until it is
// destroyed.
QWidget* ownerWindow();
void setOwnerWindow(QWidget* window);

// While one lives, the windows opened belong to `window` (none: the owner
// stays as it is). The form runtime puts one around every handler, so a
// dialog opened from a control of a document window stays above that
// window, where the user is looking, instead of raising the main window.
class OwnerScope {
 public:
  explicit OwnerScope(QWidget* window);
  ~OwnerScope();
  OwnerScope(const OwnerScope&) = delete;
  OwnerScope& operator=(const OwnerScope&) = delete;

 private:
  bool set_ = false;
  QPointer<QWidget> previous_;
};

// The instances in use. Passing nullptr to a setter puts the real one back.
MessageBoxes& messageBoxes();
void setMessageBoxes(MessageBoxes* boxes);
FileDialogs& fileDialogs();
void setFileDialogs(FileDialogs* dialogs);
UrlOpener& urlOpener();
void setUrlOpener(UrlOpener* opener);

// Where a file dialog opens: the user's desktop folder when it exists,
// else the home folder (a dialog told a folder that is not there would
// start somewhere else and offer the folder's name as the file name).
QString startFolder();

// Shorthand for the most common use.
inline void MsgBox(const QString& text) { messageBoxes().message(text); }

}  // namespace seams
