#include "testmain.h"

#include <QSignalSpy>

#include "AdapterEmulator.h"
#include "platform/SerialPort.h"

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
};

LUMAREX_TEST_MAIN(TestSerialPort)
#include "tst_serialport.moc"
