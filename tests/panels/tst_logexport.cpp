// Save Log of the I2C, SPI and UART logs on the real window, on real small
// disks. A save that the disk cannot take (it is full, it fails the sync,
// the name cannot be given) keeps the earlier log as it was and leaves
// nothing else behind, and the user and the debug log hear the system's
// reason in the same words for all three. Any name the disk takes can be
// saved under, the longest too.
#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <sys/mount.h>

#include "FakeVolumes.h"
#include "FileSystemFaults.h"
#include "PanelRig.h"
#include "testmain.h"

namespace {
constexpr qint64 kSmallDisk = 16 * 1024;
// Room for a vfat file system with some to spare.
constexpr qint64 kSmallVfatDisk = 4 * 1024 * 1024;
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

QByteArray contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}
}  // namespace

class TestLogExport : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The disk fails the save at one of its steps: the earlier log stays, or,
  // where the disk fails only once the new log has its name (the sync of the
  // folder), the new one stands but the user hears that it may not last.
  void failedSaveIsToldAndKeepsTheEarlierLog_data() {
    QTest::addColumn<QString>("log");
    QTest::addColumn<int>("size");  // characters of log text
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("unnamedFiles");  // whether the disk makes files without a name
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("earlierKept");
    const QString full = "No space left on device", io = "Input/output error", busy = "Device or resource busy";
    for (const char* log : {"I2C", "SPI", "UART"}) {
      // A short log stays in a write buffer until the file is closed; a
      // long one meets the full disk while it is written.
      QTest::addRow("%s, short, full disk", log) << log << 20 << "full" << true << full << true;
      QTest::addRow("%s, long, full disk", log) << log << 64 * 1024 << "full" << true << full << true;
      QTest::addRow("%s, file sync fails", log) << log << 20 << "file sync" << true << io << true;
      // A name that is a mount point cannot be replaced: the rename fails.
      QTest::addRow("%s, name cannot be replaced", log) << log << 20 << "busy name" << true << busy << true;
    }
    // The same through the short-named file of a disk without unnamed files.
    QTest::newRow("UART, full disk, no unnamed files") << "UART" << 64 * 1024 << "full" << false << full << true;
    QTest::newRow("UART, file sync fails, no unnamed files") << "UART" << 20 << "file sync" << false << io << true;
    QTest::newRow("UART, name cannot be replaced, no unnamed files")
        << "UART" << 20 << "busy name" << false << busy << true;
    QTest::newRow("UART, folder sync fails") << "UART" << 20 << "folder sync" << true << io << false;
    QTest::newRow("UART, folder sync fails, no unnamed files") << "UART" << 20 << "folder sync" << false << io << false;
  }
  void failedSaveIsToldAndKeepsTheEarlierLog() {
    QFETCH(QString, log);
    QFETCH(int, size);
    QFETCH(QString, fault);
    QFETCH(bool, unnamedFiles);
    QFETCH(QString, reason);
    QFETCH(bool, earlierKept);
    const testsupport::TempDisk disk(kSmallDisk);
    if (!disk.isValid()) QSKIP(qPrintable(disk.errorString()));
    const QString earlier = QDir(disk.path()).filePath(log + "Log.csv");
    {
      QFile f(earlier);
      QVERIFY(f.open(QIODevice::WriteOnly));
      QCOMPARE(f.write(kEarlierLog), kEarlierLog.size());
    }
    testsupport::FileSystemFaults faults(disk.path());
    QVERIFY2(faults.isValid(), qPrintable(faults.errorString()));
    if (!unnamedFiles) faults.refuseUnnamedFiles();
    if (fault == "full") QVERIFY(fillUp(disk.path()));
    if (fault == "file sync") faults.failFileSyncs();
    if (fault == "folder sync") faults.failFolderSyncs();
    const QByteArray earlierName = QFile::encodeName(earlier);
    if (fault == "busy name") QCOMPARE(::mount(earlierName.constData(), earlierName.constData(), nullptr, MS_BIND, nullptr), 0);
    const auto unmount = qScopeGuard([&] {
      if (fault == "busy name") ::umount2(earlierName.constData(), MNT_DETACH);
    });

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

    if (earlierKept) QCOMPARE(contents(earlier), kEarlierLog);
    else QCOMPARE(contents(earlier), QByteArray(size, 'u'));
    const QStringList left = fault == "full" ? QStringList{log + "Log.csv", "filler"} : QStringList{log + "Log.csv"};
    QCOMPARE(testsupport::everythingIn(disk.path()), left);
    QCOMPARE(rig.boxes.shown, QStringList{"Unable to save the log to " + QDir::toNativeSeparators(earlier) + ": " + reason});
    QCOMPARE(debug.entries().filter(reason).size(), 1);
    QVERIFY(debug.entries().filter(reason).first().contains(earlier));
  }

  // A name as long as the disk allows is saved under, new or replacing a
  // file, on a tmpfs (which makes files without a name) and on one that
  // makes none. With LUMAREX_TEST_DISK=vfat (a CTest entry of its own, read
  // as skipped where no vfat disk can be made) on vfat, as on a USB stick.
  void longestNamesAreSaved_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("unnamedFiles");
    QTest::addColumn<int>("length");  // bytes of the file's name
    QTest::addColumn<bool>("replacing");
    const bool vfat = qEnvironmentVariable("LUMAREX_TEST_DISK") == "vfat";
    for (int length : {250, 255}) {
      for (bool replacing : {false, true}) {
        const char* how = replacing ? "replacing" : "new";
        if (vfat) {
          QTest::addRow("vfat, %d bytes, %s", length, how) << "vfat" << true << length << replacing;
          continue;
        }
        QTest::addRow("tmpfs, %d bytes, %s", length, how) << "tmpfs" << true << length << replacing;
        QTest::addRow("tmpfs without unnamed files, %d bytes, %s", length, how) << "tmpfs" << false << length << replacing;
      }
    }
  }
  void longestNamesAreSaved() {
    QFETCH(QString, type);
    QFETCH(bool, unnamedFiles);
    QFETCH(int, length);
    QFETCH(bool, replacing);
    const testsupport::TempDisk disk(type == "vfat" ? kSmallVfatDisk : kSmallDisk, type);
    if (!disk.isValid()) QSKIP(qPrintable(disk.errorString()));
    testsupport::FileSystemFaults faults(disk.path());
    QVERIFY2(faults.isValid(), qPrintable(faults.errorString()));
    if (!unnamedFiles) faults.refuseUnnamedFiles();
    const QString name = QString(length - 4, 'l') + ".txt";
    const QString target = QDir(disk.path()).filePath(name);
    if (replacing) {
      QFile f(target);
      QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(f.errorString()));
      QCOMPARE(f.write(kEarlierLog), kEarlierLog.size());
    }
    QCOMPARE(testsupport::everythingIn(disk.path()), replacing ? QStringList{name} : QStringList());

    testsupport::PanelRig rig;
    rig.window.updateUARTPanel("RXDATA", 1, "the new log");
    QVERIFY(rig.showPage(4));
    testsupport::ScriptedFileDialogs dialogs;
    dialogs.answer = target;
    QTest::mouseClick(rig.window.btnUARTSaveLog(), Qt::LeftButton);

    QCOMPARE(rig.boxes.shown, QStringList());
    QCOMPARE(contents(target), QByteArray("the new log"));
    QCOMPARE(testsupport::everythingIn(disk.path()), QStringList{name});
  }
};

LUMAREX_TEST_MAIN_WITH_DISKS(TestLogExport)
#include "tst_logexport.moc"
