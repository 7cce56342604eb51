// The device list on the real main window, with the system's port list, the
// udev tool and the HID list played by fakes.
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "DiscoveryRig.h"
#include "UserInput.h"

using namespace testsupport;

namespace {

// ListRig adds one probe to the discovery rig: it counts the log entries that read exactly as a
// silent software update check, so a test can tell whether a list rebuild started one.
struct ListRig : DiscoveryRig {
  int softwareChecks() { return int(log.entries().count("[TAVRI] checkSoftwareUpdate: silent = True")); }
};

}  // namespace

class TestDeviceList : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // An update server that takes the connection and never answers, as
  // behind a firewall that drops its packets: the rebuild returns with the
  // check still waiting, and the window goes on with its events meanwhile.
  void rebuildDoesNotWaitForTheUpdateServer() {
    // The server listens on a free loopback port but never accepts or answers, so a client's
    // request stays pending; the port is picked by listen and read back with serverPort.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    // The old value is saved so the scope guard can put it back when the test leaves, including an
    // early return from a failed check.
    const QByteArray previous = qgetenv("LUMAREX_UPDATE_SERVER");
    qputenv("LUMAREX_UPDATE_SERVER", QString("https://127.0.0.1:%1").arg(silent.serverPort()).toUtf8());
    auto restore = qScopeGuard([&] { qputenv("LUMAREX_UPDATE_SERVER", previous); });
    ListRig rig;
    rig.plug("/dev/ttyACM0", "ZR1");
    bool timerFired = false;
    // Queued before the rebuild, this zero-delay timer can fire only once events are processed, so
    // finding it fired shows the event loop kept running while the check was pending.
    QTimer::singleShot(0, [&] { timerFired = true; });
    rig.window.updateDeviceList();
    QCOMPARE(rig.rows().size(), 1);
    QCOMPARE(rig.softwareChecks(), 1);
    // A logged request failure would mean the check had ended; right after the rebuild it must not
    // have, so the rebuild returned before any answer came.
    const auto checkEnded = [&] { return !rig.log.entries().filter("checkSoftwareUpdate: request failed").isEmpty(); };
    QVERIFY(!checkEnded());
    PATIENT_VERIFY(timerFired);
    // A connection waiting in the server's queue shows the check really reached the silent server
    // rather than giving up beforehand.
    PATIENT_VERIFY(silent.hasPendingConnections());
    QTcpSocket* held = silent.nextPendingConnection();
    // The request's first bytes came while the window ran its events.
    PATIENT_VERIFY(held->bytesAvailable() > 0);
    // The socket is still connected and still no failure is logged: the request waits unanswered,
    // and no message box has been shown meanwhile.
    QCOMPARE(held->state(), QAbstractSocket::ConnectedState);
    QVERIFY(!checkEnded());
    QVERIFY(rig.boxes.shown.isEmpty());
  }

  // Neither port yields an adapter, so the rebuild leaves the list empty and the Connect button
  // disabled.
  void noAdapterAtStart() {
    ListRig rig;
    rig.ports.names_ = {"/dev/ttyACM0", "/dev/ttyUSB0"};  // ttyACM0 of no known maker: tool not found
    rig.window.updateDeviceList();
    QCOMPARE(rig.rows(), QStringList{});
    QCOMPARE(rig.window.cboHostAdapterList()->currentText(), QString());
    // Only the ttyACM port is handed to the tool, and with no devices listed before, the passes
    // run back to back with no sleeps between them.
    QCOMPARE(rig.udev.calls.size(), 3);  // three passes back to back
    QCOMPARE(rig.sleeps, QList<int>{});
    QVERIFY(!rig.window.btnConnDisconn()->isEnabled());
    QCOMPARE(rig.softwareChecks(), 0);
    // The HID collection exists even when it is empty; with no adapters, no silent update check is
    // started and no message is shown.
    QVERIFY(rig.window.usbHidAdapters());
    QCOMPARE(rig.window.tavriHostAdapters().size(), 0);
    QVERIFY(rig.boxes.shown.isEmpty());
  }

  // ttyACM1 is plugged first and its row comes first: rows follow the order in which the ports
  // were listed, not the port names.
  void twoAdaptersListedInOrder() {
    ListRig rig;
    rig.plug("/dev/ttyACM1", "ZR2");
    rig.plug("/dev/ttyACM0", "ZR1", "Zeru_Host_Adapter");
    rig.window.updateDeviceList();
    QCOMPARE(rig.rows(), (QStringList{"Zeru Host Adapter on /dev/ttyACM1", "Zeru Host Adapter on /dev/ttyACM0"}));
    QCOMPARE(rig.window.cboHostAdapterList()->currentIndex(), 0);
    QCOMPARE(rig.window.cboHostAdapterList()->currentText(), QStringLiteral("Zeru Host Adapter on /dev/ttyACM1"));
    QVERIFY(rig.window.btnConnDisconn()->isEnabled());
    QVERIFY(rig.window.cboHostAdapterList()->isEnabled());
    // Each adapter object keeps its port, product id and flags; 0xED34 is the product id the rig
    // gives a plugged device when none is named.
    const QList<AdapterPtr>& adapters = rig.window.tavriHostAdapters();
    QCOMPARE(adapters.size(), 2);
    QCOMPARE(adapters[0]->port, QStringLiteral("/dev/ttyACM1"));
    QCOMPARE(adapters[1]->port, QStringLiteral("/dev/ttyACM0"));
    QCOMPARE(adapters[0]->pid, 0xED34);
    QVERIFY(!adapters[0]->isHid && !adapters[0]->inBootloader);
    QCOMPARE(rig.window.usbHidAdapters()->count(), 2);
    // The lookup ignores case and answers one past the record's position: "zr1" is the second
    // record, position 1, so it gives 2, and an unknown key gives 0.
    QCOMPARE(rig.window.indexOfHidAdapters("zr1"), 2);
    QCOMPARE(rig.window.indexOfHidAdapters("none"), 0);
    QCOMPARE(rig.softwareChecks(), 1);
    // Listing adapters does not connect to any: there is no tavri object and the connected adapter
    // is 0.
    QVERIFY(!rig.window.tavri());
    QCOMPARE(rig.window.connectedAdapter(), 0);
  }

  // Each row plugs one port with the given model and product id; hid says whether the HID list
  // also holds the device, which decides the isHid flag and, with the name, whether the row shows
  // a bootloader name.
  void adapterKinds_data() {
    QTest::addColumn<bool>("hid");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("productId");
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("inBootloader");
    QTest::newRow("SPI bootloader") << true << "Mirelvant_Host_Adapter" << "EAEA"
                                    << "SPI Mirelvant Bootloader on /dev/ttyACM0" << true;
    QTest::newRow("Zeru bootloader") << true << "Zeru_Host_Adapter" << "ED34" << "Zeru Bootloader on /dev/ttyACM0"
                                     << true;
    QTest::newRow("unlisted id keeps its name") << true << "Odd_Host_Adapter" << "1234"
                                                << "Odd Host Adapter on /dev/ttyACM0" << true;
    QTest::newRow("HID adapter") << true << "Zeru" << "ED34" << "Zeru on /dev/ttyACM0" << false;
    QTest::newRow("serial adapter") << false << "Zeru_Host_Adapter" << "ED34"
                                    << "Zeru Host Adapter on /dev/ttyACM0" << false;
  }
  void adapterKinds() {
    QFETCH(bool, hid);
    QFETCH(QString, model);
    QFETCH(QString, productId);
    ListRig rig;
    rig.plug("/dev/ttyACM0", "S1", model, productId);
    // The HID entry's serial "s1" matches the plugged serial "S1" although the case differs, which
    // is what marks the adapter as HID.
    if (hid) rig.hid.devices.append({0x04D8, 0x0001, "s1"});
    rig.window.updateDeviceList();
    QFETCH(QString, row);
    QCOMPARE(rig.rows(), QStringList{row});
    const AdapterPtr adapter = rig.window.tavriHostAdapters().first();
    QCOMPARE(adapter->isHid, hid);
    QTEST(adapter->inBootloader, "inBootloader");
    // Only the row shows the bootloader name; the record keeps its own.
    QCOMPARE(rig.window.usbHidAdapters()->at(0).name(), model.replace('_', ' '));
  }

  // Refresh waits for as many devices as were listed, 200 ms apart.
  void refreshWaitsForListedDevices_data() {
    // One device stays or goes between the first listing and the refresh; passes is how many
    // discovery passes the refresh runs, each one preceded by a 200 ms sleep, and rows is what
    // remains listed.
    QTest::addColumn<bool>("secondStays");
    QTest::addColumn<int>("passes");
    QTest::addColumn<int>("rows");
    QTest::newRow("both still there") << true << 1 << 2;
    // Two devices were listed before, only one comes back, so the refresh keeps waiting and gives
    // up after eleven passes.
    QTest::newRow("one unplugged for good") << false << 11 << 1;
  }
  void refreshWaitsForListedDevices() {
    QFETCH(bool, secondStays);
    ListRig rig;
    rig.plug("/dev/ttyACM0", "ZR1");
    rig.plug("/dev/ttyACM1", "ZR2");
    rig.window.updateDeviceList();
    // A weak pointer lets the test see the old adapter object freed without keeping it alive
    // itself.
    const std::weak_ptr<tavriHostAdapter> before = rig.window.tavriHostAdapters().first();
    if (!secondStays) rig.unplug("/dev/ttyACM1");
    // Calls from the first listing are dropped so the count below covers only the refresh: one
    // tool run per port name the list still holds, on every pass.
    rig.udev.calls.clear();
    rig.window.btnRefresh()->click();
    QFETCH(int, passes);
    QCOMPARE(rig.sleeps, QList<int>(passes, 200));
    QCOMPARE(rig.udev.calls.size(), passes * int(rig.ports.names_.size()));
    // The refresh records the two rows listed before it, and that count is how many devices each
    // pass waits for.
    QCOMPARE(rig.window.deviceCountBeforeReset, 2);
    QTEST(int(rig.rows().size()), "rows");
    QTEST(int(rig.window.tavriHostAdapters().size()), "rows");
    QVERIFY(before.expired());  // the old adapter objects are gone
    QVERIFY(rig.window.btnRefresh()->isEnabled());
    QVERIFY(rig.window.btnConnDisconn()->isEnabled());
  }

  // Refresh with nothing left still gives the Connect button back; Connect
  // then does nothing.
  void refreshToAnEmptyList() {
    ListRig rig;
    rig.window.btnRefresh()->click();
    // With nothing listed before, the refresh waits for no device and ends at once.
    QCOMPARE(rig.window.deviceCountBeforeReset, 0);
    QVERIFY(rig.window.btnConnDisconn()->isEnabled());
    // Clicking Connect with no row leaves the label at "Connect" and creates no tavri object.
    rig.window.btnConnDisconn()->click();
    QCOMPARE(rig.window.btnConnDisconn()->text(), QStringLiteral("Connect"));
    QVERIFY(!rig.window.tavri());
  }

  void typingIntoTheListChangesNothing() {
    ListRig rig;
    rig.plug("/dev/ttyACM0", "ZR1");
    rig.window.updateDeviceList();
    QComboBox* list = rig.window.cboHostAdapterList();
    list->setFocus();
    // The list is not editable: typed keys and Backspace change neither the shown row nor the
    // number of rows.
    QTest::keyClicks(list, "abc");
    QTest::keyClick(list, Qt::Key_Backspace);
    QCOMPARE(list->currentText(), QStringLiteral("Zeru Host Adapter on /dev/ttyACM0"));
    QCOMPARE(list->count(), 1);
  }

  // The list offers its rows and nothing else: no shortcut, drop or context
  // menu edits its text, and Tab and Shift+Tab move on from it.
  void theListTakesNoTextButLetsTheFocusGo_data() {
    QTest::addColumn<QString>("edit");
    QTest::newRow("Ctrl+V") << "Ctrl+V";
    QTest::newRow("Shift+Insert") << "Shift+Insert";
    QTest::newRow("Ctrl+A, Ctrl+X") << "Ctrl+X";
    QTest::newRow("Ctrl+A, Delete") << "Delete";
    QTest::newRow("drop") << "drop";
  }
  // The window must be shown and active, with the list focused, so that the simulated shortcuts,
  // drop and Tab keys reach the list as real input would.
  void theListTakesNoTextButLetsTheFocusGo() {
    QFETCH(QString, edit);
    ListRig rig;
    rig.plug("/dev/ttyACM0", "ZR1");
    rig.window.updateDeviceList();
    rig.window.show();
    rig.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&rig.window));
    QComboBox* list = rig.window.cboHostAdapterList();
    QVERIFY(list->isEnabled());
    list->setFocus();
    QVERIFY(list->hasFocus());
    // Whatever edit the row names, the shown text is still that of the one row afterwards.
    testsupport::edit(list, edit, "nothing");
    QCOMPARE(list->currentText(), QStringLiteral("Zeru Host Adapter on /dev/ttyACM0"));
    QVERIFY(testsupport::contextMenuEditsNothing(list));
    // An empty string from tabsLeave is what the test takes to mean that Tab and Shift+Tab both
    // moved the focus on.
    QCOMPARE(testsupport::tabsLeave(list), QString());
  }
};

LUMAREX_TEST_MAIN(TestDeviceList)
#include "tst_devicelist.moc"
