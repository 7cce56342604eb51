// The logs of the main window as they grow, appended as the adapter's
// answers would append them (replies through the dispatcher, bridge text
// the way the framing delivers it), with the window shown and painted after
// each append:
//   - the I2C transaction log: read replies, each adding a row that becomes
//     the selected row in view; the cost per append over the first and the
//     last 1,000 rows and their ratio, the total, the export and Clear;
//   - the SPI transaction log: write-read replies, one record each;
//   - the UART traffic view: bridge text in 1 KB pieces.
//
//   build/bench/bench_logs [i2c rows] [spi records] [uart KB]
//   (defaults 100000, 1000, 1024)
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include "ConnectedWindow.h"
#include "app/App.h"
#include "platform/FileWrite.h"
#include "platform/Controls.h"
#include "protocol/SerialQueue.h"

using namespace testsupport;
namespace st = tavriSerialCommManagerState;

namespace {

// The adapter's reply to a command the sender has just written.
void reply(ConnectedWindow& rig, const QString& command, int state, const QString& text) {
  rig.window.commandQueue().add(makeCommand(command, state));
  rig.window.commandQueue().takeForSending();
  rig.adapter->receiveSerial(text, rig.window);
}

double ms(qint64 ns) { return ns / 1e6; }

struct Costs {
  qint64 first = 0;       // ns spent appending, over the first `span` appends
  qint64 last = 0;        // ...and over the last `span`
  qint64 paintFirst = 0;  // ns the window then spent on the events (painting) after them
  qint64 paintLast = 0;
  qint64 appending = 0;   // ns spent appending, all appends
  qint64 total = 0;
};

template <typename Append>
Costs measure(int count, int span, Append append) {
  Costs c;
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < count; ++i) {
    const qint64 start = clock.nsecsElapsed();
    append(i);
    const qint64 appended = clock.nsecsElapsed();
    QCoreApplication::processEvents();  // the window paints what changed
    const qint64 painted = clock.nsecsElapsed();
    c.appending += appended - start;
    if (i < span) {
      c.first += appended - start;
      c.paintFirst += painted - appended;
    }
    if (i >= count - span) {
      c.last += appended - start;
      c.paintLast += painted - appended;
    }
  }
  c.total = clock.nsecsElapsed();
  return c;
}

void print(const char* what, const Costs& c, int span) {
  std::printf("%s: per append %.3f ms over the first %d, %.3f ms over the last %d, ratio %.2f; "
              "then painting %.3f and %.3f ms; appending alone %.0f ms, total with painting %.0f ms\n",
              what, ms(c.first) / span, span, ms(c.last) / span, span, c.first ? double(c.last) / c.first : 0.0,
              ms(c.paintFirst) / span, ms(c.paintLast) / span, ms(c.appending), ms(c.total));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  App app(argc, argv);
  App::setLogSink([](const QString&) {});  // the debug log is not what is measured
  const int i2cRows = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
  const int spiRecords = argc > 2 ? std::max(1, atoi(argv[2])) : 1000;
  const int uartKB = argc > 3 ? std::max(1, atoi(argv[3])) : 1024;

  ConnectedWindow rig;
  MainWindow& w = rig.window;
  w.show();
  w.updateTabsBasedOnMode(QStringLiteral("I2C"));
  rig.takeQueued();
  w.txtI2CTargetDeviceAddress()->setText(QStringLiteral("0x50"));
  w.openSetUpI2cLog();  // the columns, headings and grid lines the window's opening gives the log
  w.tabMain()->setValue(3);
  QCoreApplication::processEvents();

  Listbox* log = w.lstI2CTransactionLog();
  const int span = std::min(1000, i2cRows);
  bool inView = true;
  const Costs i2c = measure(i2cRows, span, [&](int) {
    reply(rig, QStringLiteral("I2C0 REQ 0xA0 3"), st::requestBytesI2C, QStringLiteral("-I2C0 RXD 0x01 0x02 0x03"));
  });
  const int newest = log->RowCount() - 1;
  inView = log->SelectedRowIndex() == newest && log->viewport()->rect().contains(
                                                     log->visualRect(log->model()->index(newest, 0)));
  print("I2C log", i2c, span);
  std::printf("I2C log: %d rows, newest selected and in view: %s\n", log->RowCount(), inView ? "yes" : "NO");

  QTemporaryDir dir;
  QElapsedTimer clock;
  clock.start();
  const bool written = files::replaceFile(dir.filePath(QStringLiteral("I2CLog.csv")), w.i2cLogText().toUtf8()).isEmpty();
  std::printf("I2C log: export of %d rows %.0f ms%s\n", log->RowCount(), ms(clock.nsecsElapsed()),
              written ? "" : " (NOT WRITTEN)");
  clock.restart();
  w.btnI2CClearLog()->click();
  QCoreApplication::processEvents();
  std::printf("I2C log: Clear %.1f ms\n", ms(clock.nsecsElapsed()));

  w.tabMain()->setValue(2);
  w.txtSPITransfer()->setPlainText(QStringLiteral("9F 00"));
  const int spiSpan = std::min(100, spiRecords);
  const Costs spi = measure(spiRecords, spiSpan, [&](int) {
    reply(rig, QStringLiteral("SPI0 WHR 0 2 9F00"), st::writeReadSPI, QStringLiteral("-SPI0 RXD EF40"));
  });
  print("SPI log", spi, spiSpan);

  w.tabMain()->setValue(4);
  reply(rig, QStringLiteral("UART0 BEGIN"), st::uartStart, QStringLiteral("-OK"));
  const QString piece = QString(1023, QLatin1Char('u')) + QLatin1Char('\n');
  const int uartSpan = std::min(100, uartKB);
  // The target's text takes the framing's way to the view, not the
  // dispatcher's.
  const Costs uart = measure(uartKB, uartSpan, [&](int) { rig.adapter->receiveTraffic(piece, w); });
  reply(rig, QStringLiteral("+++UART0"), st::uartStop, QStringLiteral("-OK"));
  print("UART traffic", uart, uartSpan);
  return inView && written ? 0 : 1;
}
