// The IO page's pin-row handlers. Each array handler learns its pin from the
// element that raised the event.
#include "app/App.h"
#include "mainwindow/HeldSetting.h"
#include "mainwindow/MainWindow.h"
#include "platform/KeyCodes.h"

namespace {
int pinOf(QObject* sender) { return int(sender->property("Index").toLongLong()); }
}  // namespace

void MainWindow::btnSetHighIO_Action(QPushButton* sender) {
  if (!tavri_) return;
  const int pin = pinOf(sender);
  if (tavri_->setIOpinValue(pin, QStringLiteral("HIGH"))) txtValueIO(pin)->setText(QStringLiteral("1"));
}

void MainWindow::btnSetLowIO_Action(QPushButton* sender) {
  if (!tavri_) return;
  const int pin = pinOf(sender);
  if (tavri_->setIOpinValue(pin, QStringLiteral("LOW"))) txtValueIO(pin)->setText(QStringLiteral("0"));
}

void MainWindow::btnUpdateValueIO_Action(QPushButton* sender) {
  if (tavri_) tavri_->getIOpinValue(pinOf(sender));
}

// A slider's value shows in its field once it has gone to the queue; one
// not sent leaves both where the adapter has them.
void MainWindow::sldOutValueIO_ValueChanged(QSlider* sender) {
  if (!tavri_) return;
  const int pin = pinOf(sender);
  heldsetting::settle(sender, tavri_->setIOpinValue(pin, QString::number(sender->value())));
  txtValueIO(pin)->setText(QString::number(sender->value()));
}

void MainWindow::sldPWMDutyIO_ValueChanged(QSlider* sender) {
  if (!tavri_) return;
  const int pin = pinOf(sender);
  heldsetting::settle(sender, tavri_->setIOpinValue(pin, QString::number(sender->value())));
  txtPWMDutyIO(pin)->setText(QString::number(sender->value()));
}

void MainWindow::sldPWMFreqIO_ValueChanged(QSlider* sender) {
  if (!tavri_) return;
  const int pin = pinOf(sender);
  const int value = sender->value();
  const bool queued = heldsetting::settle(sender, tavri_->setIOpinPWMFreq(pin, value));
  txtPWMFreqIO(pin)->setText(QString::number(sender->value()));
  if (!queued) return;
  // Partner pins share one PWM timer; a partner shown in PWM mode follows.
  static const int partner[] = {2, -1, 0, 4, 3};
  if (pin >= 0 && pin < 5 && partner[pin] >= 0) {
    QSlider* other = sldPWMFreqIO(partner[pin]);
    if (other->isVisibleTo(gpbIOCtrl(partner[pin]))) other->setValue(value);
  }
}

bool MainWindow::cboModeIO_KeyDown(QComboBox*, QString key) {
  // Modes are picked from the list or stepped with the arrow keys, not typed;
  // Tab and Shift+Tab move the focus on.
  return !(key.startsWith(QChar(keys::Up)) || key.startsWith(QChar(keys::Down)) || key == QChar(keys::Tab));
}

void MainWindow::cboModeIO_Change(QComboBox* sender) {
  if (!tavri_) return;
  const int pin = pinOf(sender);
  const QString text = sender->currentText();
  App::DebugLog(QStringLiteral("cboModeIO.Change: new Value = ") + text);
  if (tavri_->operationMode.compare(QLatin1String("SPI"), Qt::CaseInsensitive) == 0) return;
  // The adapter uses that mode already: sending it back would undo a pick
  // the user has made since.
  if (showingReportedMode_) return;
  if (text == QLatin1String("----")) {
    heldsetting::settle(sender, tavri_->setIOpinOpMode(pin, QStringLiteral("DIN")));
    return;
  }
  static const char* const words[] = {"DIN", "DOUT", "PWM", "AIN", "AOUT"};
  for (int i = 0; i < 5; ++i) {
    if (text.compare(QLatin1String(words[i]), Qt::CaseInsensitive) != 0) continue;
    const qint64* cached = tavri_->pinOpModeIO(pin);
    if (!cached || *cached != i + 1) heldsetting::settle(sender, tavri_->setIOpinOpMode(pin, QLatin1String(words[i])));
    return;
  }
}
