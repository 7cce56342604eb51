#include "testmain.h"

#include <QSignalSpy>

#include <thread>
#include <vector>

#include "AdapterEmulator.h"
#include "platform/SerialPort.h"
#include "protocol/ReplyWaitTimer.h"

using namespace testsupport;

class TestSerialPort : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The layout sets the line settings by name and binds handlers to the
  // signals by name.
  void settingsAndEventsByName() {
    SerialPort port;
    QCOMPARE(port.property("Baud").toLongLong(), 115200);
    QCOMPARE(port.property("Bits").toLongLong(), 8);
    QCOMPARE(port.property("Parity").toLongLong(), 0);
    QVERIFY(!port.property("DTR").toBool());
    QVERIFY(!port.property("CTS").toBool());
    QVERIFY(!port.property("XON").toBool());
    QVERIFY(port.setProperty("Baud", qint64(9600)));
    QVERIFY(port.setProperty("Stop", qint64(2)));
    QVERIFY(port.setProperty("DTR", true));
    QCOMPARE(port.baud(), 9600);
    QCOMPARE(port.stop(), 2);
    QVERIFY(port.dtr());
    QVERIFY(port.metaObject()->indexOfSignal("DataAvailable()") >= 0);
    QVERIFY(port.metaObject()->indexOfSignal("LineStateChanged(QList<int>)") >= 0);
  }

  void openTwiceWriteLookAndRead() {
    AdapterEmulator emulator;
    SerialPort port;
    QSignalSpy available(&port, &SerialPort::DataAvailable);
    QVERIFY(!port.open());  // no port chosen
    port.setPortName(emulator.portPath());
    QVERIFY(port.open());
    QVERIFY(port.open());
    QVERIFY(port.write("+FWVER\n"));
    QVERIFY(emulator.waitForCommands(1));
    QCOMPARE(emulator.commands(), QStringList{"+FWVER"});
    PATIENT_COMPARE(port.lookAhead(), QByteArray("-FWVER 1.2.0\r\n"));
    PATIENT_VERIFY(available.count() >= 1);
    QCOMPARE(port.bytesAvailable(), 14);  // looking took nothing
    available.clear();
    port.poll();
    PATIENT_COMPARE(available.count(), 1);
    QCOMPARE(port.readAll(), QByteArray("-FWVER 1.2.0\r\n"));
    QCOMPARE(port.bytesAvailable(), 0);
    QCOMPARE(port.receivedTotal(), 14u);
    port.close();
    QVERIFY(!port.isOpen());
    QVERIFY(!port.write("x"));
  }

  void lostPortIsReportedOnlyWhileWatched_data() {
    QTest::addColumn<QList<int>>("watch");
    QTest::addColumn<int>("notices");
    QTest::newRow("watching line 4") << QList<int>{4} << 1;
    QTest::newRow("watching nothing") << QList<int>{} << 0;
  }
  void lostPortIsReportedOnlyWhileWatched() {
    QFETCH(QList<int>, watch);
    QFETCH(int, notices);
    AdapterEmulator emulator;
    SerialPort port;
    QSignalSpy lost(&port, &SerialPort::LineStateChanged);
    port.setPortName(emulator.portPath());
    QVERIFY(port.open());
    port.setLineChangeNotification(watch);
    emulator.unplug();
    // A lost port no longer counts as open, and opening it again does not
    // pretend to succeed on the dead descriptor.
    PATIENT_VERIFY(!port.isOpen());
    QVERIFY(!port.open());
    QVERIFY(!port.write("x"));
    // Opening again ended the port's reader, so the notice of the loss, if
    // any, is on its way: every notice there will be is here now.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(lost.count(), notices);
    if (notices) QCOMPARE(lost.first().first().value<QList<int>>(), watch);
  }

  // The port's reader tells of bytes that came while another thread (the
  // sender, starting the wait of each command it writes) posts to the GUI
  // thread too: every byte is read, and the wait the write time-out keeps
  // is the last one started. Both threads' posts go into one list of Qt's,
  // which a ThreadSanitizer build must see them take turns at.
  void readerAndSenderPostSideBySide() {
    AdapterEmulator emulator;
    SerialPort port;
    port.setPortName(emulator.portPath());
    QVERIFY(port.open());
    QByteArray read;
    connect(&port, &SerialPort::DataAvailable, [&] { read += port.readAll(); });
    SerialCommandPtr timedOut;
    ReplyWaitTimer* timeout = nullptr;
    ReplyWaitTimer writeTimeout([&](const SerialCommandPtr& command) {
      timedOut = command;
      timeout->cancel(command);
    });
    timeout = &writeTimeout;
    std::vector<SerialCommandPtr> commands;
    for (int i = 0; i < 3000; ++i)
      commands.push_back(makeCommand(QStringLiteral("IO0 VALUE ?"), tavriSerialCommManagerState::getIOPinValue0));
    ReplyWait unanswerable;
    unanswerable.written = false;  // due at once
    emulator.startStream("0123456789abcdef", 16, 1, 1500);
    std::thread sender([&] {
      for (const SerialCommandPtr& command : commands) writeTimeout.start(command, unanswerable);
    });
    PATIENT_VERIFY(!emulator.streaming() && read.size() == emulator.streamed().size());
    sender.join();
    QCOMPARE(read, emulator.streamed());
    PATIENT_COMPARE(timedOut, commands.back());
  }
};

LUMAREX_TEST_MAIN(TestSerialPort)
#include "tst_serialport.moc"
