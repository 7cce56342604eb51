// Save Log of the I2C, SPI and UART logs into a folder that cannot take the
// new file: a real small disk that is already full. The earlier log stays
// as it was, nothing else is left behind, and the user and the debug log
// hear the system's reason in the same words for all three.
#include <QDir>
#include <QFile>

#include "FakeVolumes.h"
#include "PanelRig.h"
#include "testmain.h"

namespace {
constexpr qint64 kSmallDisk = 16 * 1024;
const QByteArray kEarlierLog = "Time, Address, R/W, Len, Data\nthe earlier log, kept\n";

// Fills the folder's disk to the last byte with a file of its own.
bool fillUp(const QString& folder) {
  QFile filler(QDir(folder).filePath("filler"));
  if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
  const QByteArray block(512, 'f');
  while (filler.write(block) == block.size()) {
  }
  const QByteArray byte(1, 'f');
  while (filler.write(byte) == 1) {
  }
  return filler.error() != QFileDevice::NoError;
}
}  // namespace

class TestLogExport : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void saveIntoAFullFolderKeepsTheEarlierLog_data() {
    QTest::addColumn<QString>("log");
    QTest::addColumn<int>("size");  // characters of log text
    for (const char* log : {"I2C", "SPI", "UART"}) {
      // A short log stays in a write buffer until the file is closed; a
      // long one meets the full disk while it is written.
      QTest::addRow("%s, short", log) << log << 20;
      QTest::addRow("%s, long", log) << log << 64 * 1024;
    }
  }
  void saveIntoAFullFolderKeepsTheEarlierLog() {
    QFETCH(QString, log);
    QFETCH(int, size);
    const testsupport::TempDisk disk(kSmallDisk);
    if (!disk.isValid()) QSKIP(qPrintable(disk.errorString()));
    const QString earlier = QDir(disk.path()).filePath(log + "Log.csv");
    {
      QFile f(earlier);
      QVERIFY(f.open(QIODevice::WriteOnly));
      QCOMPARE(f.write(kEarlierLog), kEarlierLog.size());
    }
    QVERIFY(fillUp(disk.path()));

    testsupport::PanelRig rig;
    MainWindow& w = rig.window;
    QPushButton* save = nullptr;
    if (log == "I2C") {
      for (int row = 0; row * 40 < size; ++row) w.addI2CTransactionLogRow("0x50", "W", "1", QString(30, 'a'));
      save = w.btnI2CSaveLog();
      QVERIFY(rig.showPage(3));
    } else if (log == "SPI") {
      QString text;
      while (text.size() < size) text += "Time: T\nCS: SS0\nTX (MOSI): 01\nRX (MISO): 02\n\n";
      w.txtSPITransactionLog()->setPlainText(text);
      save = w.btnSPISaveLog();
      QVERIFY(rig.showPage(2));
    } else {
      w.updateUARTPanel("RXDATA", 1, QString(size, 'u'));
      save = w.btnUARTSaveLog();
      QVERIFY(rig.showPage(4));
    }
    testsupport::ScriptedFileDialogs dialogs;
    dialogs.answer = earlier;
    testsupport::LogCapture debug;
    QTest::mouseClick(save, Qt::LeftButton);

    QFile kept(earlier);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), kEarlierLog);
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{log + "Log.csv", "filler"}));
    QCOMPARE(rig.boxes.shown,
             QStringList{"Unable to save the log to " + QDir::toNativeSeparators(earlier) + ": No space left on device"});
    QCOMPARE(debug.entries().filter("No space left on device").size(), 1);
    QVERIFY(debug.entries().filter("No space left on device").first().contains(earlier));
  }
};

LUMAREX_TEST_MAIN_WITH_DISKS(TestLogExport)
#include "tst_logexport.moc"
