#include "mainwindow/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QThread>

#include "app/App.h"
#include "mainwindow/MainMenuBar.h"
#include "mainwindow/MainWindowLayout.h"
#include "mainwindow/enhanceTextField.h"
#include "panels/i2c/I2CScanResultsWindow.h"
#include "platform/Seams.h"

namespace {
QPointer<MainWindow> theMainWindow;

// Kinds of the window's own controls that the platform table lacks. A kind
// already registered (by its full implementation) is left alone.
void registerWindowKinds() {
  auto ensure = [](const char* kind, const char* className, LayoutHost::Factory factory) {
    if (LayoutHost::classNameOf(QString::fromLatin1(kind)).isEmpty())
      LayoutHost::registerKind(QString::fromLatin1(kind), QString::fromLatin1(className), std::move(factory));
  };
  ensure("Serial", "SerialPort", [](QWidget*, QObject* window) -> QObject* { return new SerialPort(window); });
  ensure("URLConnection", "URLConnection",
         [](QWidget*, QObject* window) -> QObject* { return new URLConnection(window); });
  ensure("enhanceTextField", "enhanceTextField",
         [](QWidget* parent, QObject*) -> QObject* { return new enhanceTextField(parent); });
}
}  // namespace

MainWindow* MainWindow::instance() {
  if (!theMainWindow) theMainWindow = new MainWindow();
  return theMainWindow;
}

bool MainWindow::exists() { return !theMainWindow.isNull(); }

MainWindow::MainWindow(bool open) {
  if (!theMainWindow) theMainWindow = this;
  // The protocol reaches the window it reports to through this.
  AdapterWindow::setMainWindow(this);
  // Every window and message box opened from here on belongs to this one.
  seams::setOwnerWindow(this);
  setAttribute(Qt::WA_DeleteOnClose, false);
  registerWindowKinds();
  content_ = new QWidget(this);
  content_->setObjectName(QStringLiteral("content"));
  setCentralWidget(content_);
  layout_ = new LayoutHost(this, content_);
  constructed_ = Layout() && CreateControls();
  if (!constructed_) {
    App::DebugLog(QStringLiteral("MainWindow: construction failed: ") + layout_->lastError());
    return;
  }
  recordControlsThatSend();
  watchFocus();
  AddMenuHandlers();
  // A body the update connection did not keep has no event of its own in
  // the design; it ends a firmware update all the same.
  QObject::connect(tavriCDN(), &URLConnection::DownloadNotKept, this, &MainWindow::firmwareNotKept);
  if (open) Event_Open();
}

MainWindow::~MainWindow() {
  unwatchFocus();
  joinSenderThread();
  delete i2CScanResultsWindow.data();  // a recorded progress window is kept until released
  if (AdapterWindow::mainWindow() == this) AdapterWindow::setMainWindow(nullptr);
}

bool MainWindow::Layout() {
  // The menu bar comes first, then the window's own properties.
  setMenuBar(MainMenuBar::instance());
  return layout_->applyWindowBlob(mainWindowBlob(), this);
}

bool MainWindow::CreateControls() { return layout_->createControls(mainWindowLayout()); }

void MainWindow::tabMain_Change(TabPanel* sender) {
  App::DebugLog(QStringLiteral("tabMain.Change: ActiveTab = ") + sender->pageCaption(sender->value()));
}

QString MainWindow::Hex8(qint64 value) {
  if (value > 255) return QStringLiteral("Error");
  // A negative value shows its low byte, as two's complement would.
  const QString hex = QString::number(quint64(value) & 0xFF, 16).toUpper();
  return (QStringLiteral("00") + hex).right(2);
}

void MainWindow::enableHelpTags(bool enable) {
  if (QPushButton* b = btnActivateI2C())
    b->setToolTip(enable ? QStringLiteral("Clicking this button will place the host adapter into I2C Mode.")
                         : QString());
}

void MainWindow::Event_Close() {
  // Walk the window list from its last entry to its first, so closing one
  // never shifts an entry still to be visited.
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (qsizetype i = windows.size() - 1; i >= 0; --i) {
    QWidget* w = windows[i];
    if (w == this || !w->isWindow() || !w->isVisible()) continue;
    w->close();
  }
  App::isExit = true;
  QThread::msleep(25);
  // The sender thread sees isExit at its next look; wait for it to end.
  joinSenderThread();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!closing_) {
    closing_ = true;
    Event_Close();
  }
  event->accept();
}
