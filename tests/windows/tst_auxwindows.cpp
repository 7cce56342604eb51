/*
 * Tests the splash, About, Pinout and Logic Capture Playback windows, and the tab order of the I2C
 * scan results window. Controls are reached by name through the window's layout host.
 * closeAndDelete proves a closed window deleted itself. The splash, About and playback windows
 * come from instance(), which creates one when none exists and otherwise returns the same one. Qt
 * runs the slots in declaration order, so the playback form carries its state from
 * playbackOpensWithSpiGroup until playbackButtonsLeaveTheLogEmpty closes it. The splash's timer
 * period is a static value read each time instance() creates a window.
 */
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "FakeSeams.h"
#include "UserInput.h"
#include "panels/i2c/I2CScanResultsWindow.h"
#include "platform/Controls.h"
#include "testmain.h"
#include "windows/AboutWindow.h"
#include "windows/LogicPlaybackWindow.h"
#include "windows/PinoutWindow.h"
#include "windows/SplashWindow.h"

class TestAuxWindows : public QObject {
  Q_OBJECT
 private:
  // Looks the control up by name in the window's layout host, as the type the caller names.
  template <typename T>
  static T* find(AuxWindow* w, const char* name) {
    return w->layoutHost().control<T>(QString::fromLatin1(name));
  }
  // The guard turns null only if closing led to a deferred delete, which the flush carries out. A
  // QVERIFY failure here returns only from this helper, but the test is already marked failed.
  static void closeAndDelete(QWidget* w) {
    QPointer<QWidget> guard(w);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());
  }
  int defaultPeriod_ = 0;  // as the application starts, before tests shorten it

 private Q_SLOTS:
  // The default period is saved before the period is shortened to 30 ms, so splash tests don't
  // wait for the full period and splashPeriodIs2500ByDesign can still check the default.
  void initTestCase() {
    defaultPeriod_ = SplashWindow::period();
    SplashWindow::setPeriod(30);
  }

  // Every window's description must build in a single creation batch; the playback form's has 30
  // entries.
  void everyWindowIsOneCreationBatch() {
    for (const LayoutDescription& d : {SplashWindow::layoutDescription(2500), AboutWindow::layoutDescription(),
                                       PinoutWindow::layoutDescription(), LogicPlaybackWindow::layoutDescription()})
      QCOMPARE(d.batchCount(), 1);
    QCOMPARE(LogicPlaybackWindow::layoutDescription().entries.size(), 30);
  }

  // --- splash ---
  void splashShowsVersionAndLegalLine() {
    SplashWindow* s = SplashWindow::instance();
    QVERIFY(!s->constructionFailed());
    QCOMPARE(find<QLabel>(s, "lblVersion")->text(), QStringLiteral(" v1.1.4"));
    QVERIFY(find<QLabel>(s, "lblLegal")->text().contains("2021"));
    QCOMPARE(s->size(), QSize(400, 250));
    QVERIFY(s->windowFlags().testFlag(Qt::FramelessWindowHint));
    // The timer takes the period current when instance() built the window, here the 30 set in
    // initTestCase.
    QCOMPARE(find<Timer>(s, "tmrSplash")->interval(), 30);
    closeAndDelete(s);
  }

  void splashPeriodIs2500ByDesign() {
    QCOMPARE(defaultPeriod_, 2500);
    // Restoring 30 right after creation shows that a later setPeriod leaves an existing window's
    // timer at 2500.
    SplashWindow::setPeriod(defaultPeriod_);
    SplashWindow* s = SplashWindow::instance();
    SplashWindow::setPeriod(30);
    QCOMPARE(find<Timer>(s, "tmrSplash")->interval(), 2500);
    closeAndDelete(s);
    // The description is built from the given period. Entry 2 is tmrSplash, and property 1 of its
    // decoded blob is Period, holding 2500.
    const LayoutDescription d = SplashWindow::layoutDescription(defaultPeriod_);
    QStringList names;
    for (const ControlEntry& e : d.entries) names << e.name;
    QCOMPARE(names, (QStringList{"canvasLogo", "lblVersion", "tmrSplash", "lblLegal"}));
    const auto props = blob::decode("Timer", d.entries[2].blob);
    QVERIFY(props);
    QCOMPARE(props->at(1).name, QStringLiteral("Period"));
    QCOMPARE(std::get<qint64>(props->at(1).value), qint64(2500));
  }

  void splashClosesOnItsTimer() {
    QPointer<SplashWindow> s = SplashWindow::instance();
    // The window deletes itself through a deferred delete, so posted deletions must be flushed
    // before the pointer can turn null.
    s->showModal();  // returns only once the window has closed
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(s.isNull());
    QVERIFY(!SplashWindow::exists());
  }

  void splashClosesOnInput_data() {
    QTest::addColumn<QString>("input");
    QTest::newRow("key") << "key";
    QTest::newRow("click on window") << "window";
    QTest::newRow("click on logo") << "logo";
  }
  void splashClosesOnInput() {
    QFETCH(QString, input);
    // A 60 s period keeps the timer from closing the window before the key or click does.
    // Resetting to 30 affects only windows created later.
    SplashWindow::setPeriod(60000);
    QPointer<SplashWindow> s = SplashWindow::instance();
    SplashWindow::setPeriod(30);
    s->show();
    QVERIFY(QTest::qWaitForWindowExposed(s));
    if (input == "key") QTest::keyClick(s, Qt::Key_Space);
    else if (input == "window") QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(5, 5));
    else QTest::mouseClick(find<Canvas>(s, "canvasLogo"), Qt::LeftButton, {}, QPoint(200, 100));
    // By now the window is either gone or hidden, waiting for its deferred delete.
    QVERIFY(!s || !s->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(s.isNull());
  }

  void splashCentring_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QPoint>("at");
    // 1920x1080 gives ((1920-400)/2, (1080-250)/2) = (760, 415), and 1081 gives 831/2 = 415. The
    // short screens show truncation toward zero: 399-400 = -1 halves to 0, while 397-400 = -3
    // halves to -1.
    QTest::newRow("1920x1080") << QSize(1920, 1080) << QPoint(760, 415);
    QTest::newRow("odd height") << QSize(1920, 1081) << QPoint(760, 415);
    QTest::newRow("one short") << QSize(399, 249) << QPoint(0, 0);
    QTest::newRow("three short") << QSize(397, 247) << QPoint(-1, -1);
  }
  void splashCentring() {
    QFETCH(QSize, screen);
    QFETCH(QPoint, at);
    QCOMPARE(SplashWindow::centredOn(screen, QSize(400, 250)), at);
  }

  // --- About ---
  void aboutTextAndSingleInstance() {
    AboutWindow* a = AboutWindow::instance();
    QCOMPARE(a->windowTitle(), QStringLiteral("About"));
    const QStringList lines = a->text().split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("Lumarex"));
    QCOMPARE(lines[1], QStringLiteral("Version 1.1.4"));
    QVERIFY(!a->text().contains("129"));
    // Showing the existing window must not create a second one.
    a->Show();
    QCOMPARE(AboutWindow::instance(), a);
    closeAndDelete(a);
    // Once it is deleted, instance() builds a new About window, which is closed too so no later
    // test finds one open.
    QVERIFY(!AboutWindow::exists());
    QVERIFY(AboutWindow::instance() != nullptr);
    closeAndDelete(AboutWindow::instance());
  }

  // --- pinout ---
  void pinoutCanvasKeepsTenPixelMargin_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("opening") << QSize(600, 400);
    QTest::newRow("dragged larger") << QSize(1000, 700);
    QTest::newRow("smallest") << QSize(64, 64);
  }
  void pinoutCanvasKeepsTenPixelMargin() {
    QFETCH(QSize, size);
    auto* w = new PinoutWindow();
    w->Show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->resize(size);
    // The canvas keeps 10 px on every side: a 600x400 window gives a 580x380 canvas at (10, 10),
    // and the smallest, 64x64, gives 44x44.
    QCOMPARE(find<Canvas>(w, "canvasPinout")->geometry(), QRect(QPoint(10, 10), size - QSize(20, 20)));
    closeAndDelete(w);
  }

  void pinoutStretchesThePicture() {
    // A 40x10 picture is far wider than the canvas. Red at the corners therefore means it was
    // stretched, not scaled to keep its shape.
    QPixmap picture(40, 10);
    picture.fill(Qt::red);
    auto* w = new PinoutWindow();
    w->setPinoutImage(picture);
    w->Show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QImage shot = find<Canvas>(w, "canvasPinout")->grab().toImage();
    // Distorted to fill: every corner of the canvas is red, none letter-boxed.
    for (const QPoint p : {QPoint(1, 1), QPoint(shot.width() - 2, shot.height() - 2), QPoint(1, shot.height() - 2)})
      QCOMPARE(QColor(shot.pixel(p)), QColor(Qt::red));
    closeAndDelete(w);
  }

  void pinoutWithoutPictureStaysWhite() {
    auto* w = new PinoutWindow();
    w->Show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QImage shot = w->grab().toImage();
    // (300, 200) is the centre of the 600x400 size the "opening" row of the margin test expects.
    QCOMPARE(QColor(shot.pixel(300, 200)), QColor(Qt::white));
    closeAndDelete(w);
  }

  // --- playback form ---
  void playbackOpensWithSpiGroup() {
    // First use of the playback form in the run; later slots change its protocol and fields. It
    // opens on SPI with an empty clock field and no SPI modes, while the I2C and UART fields
    // already hold defaults.
    LogicPlaybackWindow* f = LogicPlaybackWindow::instance();
    f->Show();
    QCOMPARE(f->windowTitle(), QStringLiteral("Logic Capture Playback"));
    QCOMPARE(find<QComboBox>(f, "cboPlaybackProtocol")->currentText(), QStringLiteral("SPI"));
    QVERIFY(find<QGroupBox>(f, "gpbSPISettings")->isVisible());
    QVERIFY(!find<QGroupBox>(f, "gpbI2CSettings")->isVisible());
    QVERIFY(!find<QGroupBox>(f, "gpbUartSettings")->isVisible());
    QVERIFY(find<QLineEdit>(f, "txtSPIClkFreq")->text().isEmpty());
    QCOMPARE(find<QComboBox>(f, "cboSPIMode")->count(), 0);
    QCOMPARE(find<QLineEdit>(f, "txtI2CClkFreq")->text(), QStringLiteral("400"));
    QCOMPARE(find<QComboBox>(f, "cboI2CInternalPullUps")->currentText(), QStringLiteral("ENABLED"));
    QCOMPARE(find<QLineEdit>(f, "txtUartBaudRate")->text(), QStringLiteral("9600"));
    QCOMPARE(find<QComboBox>(f, "cboUARTDataBits")->currentText(), QStringLiteral("8"));
    QCOMPARE(find<QComboBox>(f, "cboUARTParity")->currentText(), QStringLiteral("NONE"));
    QCOMPARE(find<QComboBox>(f, "cboUARTStopBits")->currentText(), QStringLiteral("1"));
    QVERIFY(find<QComboBox>(f, "cboUARTParity")->completer());
    QCOMPARE(LogicPlaybackWindow::instance(), f);
  }

  void playbackProtocolSwitchesGroups_data() {
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("shown");
    QTest::newRow("UART") << "UART" << "gpbUartSettings";
    QTest::newRow("I2C") << "I2C" << "gpbI2CSettings";
    QTest::newRow("SPI") << "SPI" << "gpbSPISettings";
  }
  void playbackProtocolSwitchesGroups() {
    QFETCH(QString, protocol);
    QFETCH(QString, shown);
    LogicPlaybackWindow* f = LogicPlaybackWindow::instance();
    f->Show();
    // Text typed into the SPI group before the switch proves that switching only hides groups.
    find<QLineEdit>(f, "txtSPIClkFreq")->setText("1000");
    QComboBox* box = find<QComboBox>(f, "cboPlaybackProtocol");
    box->setCurrentIndex(box->findText(protocol));  // the user picks a row
    for (const char* g : {"gpbSPISettings", "gpbI2CSettings", "gpbUartSettings"})
      QCOMPARE(find<QGroupBox>(f, g)->isVisible(), shown == QLatin1String(g));
    // Only hidden, never cleared.
    QCOMPARE(find<QLineEdit>(f, "txtSPIClkFreq")->text(), QStringLiteral("1000"));
  }

  void playbackOtherProtocolTextChangesNothing() {
    LogicPlaybackWindow* f = LogicPlaybackWindow::instance();
    // Index 2 shows the UART group. An edit text naming no protocol, passed straight to the change
    // handler, must leave that group shown.
    find<QComboBox>(f, "cboPlaybackProtocol")->setCurrentIndex(2);
    f->cboPlaybackProtocol_Change(find<QComboBox>(f, "cboPlaybackProtocol"));
    find<QComboBox>(f, "cboPlaybackProtocol")->setEditText("CAN");
    f->cboPlaybackProtocol_Change(find<QComboBox>(f, "cboPlaybackProtocol"));
    QVERIFY(find<QGroupBox>(f, "gpbUartSettings")->isVisible());
  }

  void playbackBrowse() {
    LogicPlaybackWindow* f = LogicPlaybackWindow::instance();
    testsupport::ScriptedFileDialogs dialogs;
    QLineEdit* path = find<QLineEdit>(f, "txtCaptureFile");
    path->setText("typed by hand");
    // An empty answer acts as a cancelled dialog, which must keep the hand-typed path.
    dialogs.answer = QString();  // cancelled
    find<QPushButton>(f, "btnCaptureFileBrowse")->click();
    QCOMPARE(path->text(), QStringLiteral("typed by hand"));
    QCOMPARE(dialogs.lastTitle, QStringLiteral("Select Exported Capture File..."));
    QCOMPARE(dialogs.lastFilters, QStringList{"CSV File (*.csv)"});
    dialogs.answer = "/tmp/capture.csv";
    find<QPushButton>(f, "btnCaptureFileBrowse")->click();
    QCOMPARE(path->text(), QStringLiteral("/tmp/capture.csv"));
  }

  // Chosen again while minimised, the window comes back to the screen.
  void minimisedWindowComesBack_data() {
    QTest::addColumn<bool>("about");
    QTest::newRow("About") << true;
    QTest::newRow("playback form") << false;
  }
  void minimisedWindowComesBack() {
    QFETCH(bool, about);
    // instance() is called afresh each time, so the test sees whether a second call returns the
    // same window rather than a new one.
    auto instance = [about]() -> AuxWindow* {
      if (about) return AboutWindow::instance();
      return LogicPlaybackWindow::instance();
    };
    AuxWindow* w = instance();
    w->Show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->showMinimized();
    PATIENT_VERIFY(w->isMinimized());
    instance()->Show();
    QCOMPARE(instance(), w);
    PATIENT_VERIFY(!w->isMinimized());
    QVERIFY(w->isVisible());
    // Only About is closed; the playback form stays for the slots after this one.
    if (about) closeAndDelete(w);
  }

  // Browse starts in the desktop folder, or at home when there is none.
  void playbackBrowseStartFolder() {
    testsupport::TemporaryDesktop desktop;
    // With the desktop folder gone the suggestion must fall back to home. Once it is recreated the
    // desktop folder is suggested again.
    QVERIFY(QDir(desktop.path()).removeRecursively());
    LogicPlaybackWindow* f = LogicPlaybackWindow::instance();
    testsupport::ScriptedFileDialogs dialogs;
    find<QPushButton>(f, "btnCaptureFileBrowse")->click();
    QCOMPARE(dialogs.lastSuggested, QDir::homePath());
    QVERIFY(QDir().mkpath(desktop.path()));
    find<QPushButton>(f, "btnCaptureFileBrowse")->click();
    QCOMPARE(dialogs.lastSuggested, desktop.path());
  }

  void playbackButtonsLeaveTheLogEmpty() {
    LogicPlaybackWindow* f = LogicPlaybackWindow::instance();
    auto* log = find<Listbox>(f, "lstPlaybackLog");
    // Begin/Stop adds no row. Clear Log empties the list, and clearing an empty log is checked
    // too.
    find<QPushButton>(f, "btnBeginStop")->click();
    QCOMPARE(log->RowCount(), 0);
    log->AddRow({"row"});
    find<QPushButton>(f, "btnClearLog")->click();
    QCOMPARE(log->RowCount(), 0);
    find<QPushButton>(f, "btnClearLog")->click();
    QCOMPARE(log->RowCount(), 0);
    // The form is closed here, so the tab-order rows below get a fresh one from instance().
    closeAndDelete(f);
    QVERIFY(!LogicPlaybackWindow::exists());
  }

  // Tab and Shift+Tab from every control of a small window that takes the
  // focus, as its design orders them: a window's own controls by their
  // TabIndex, a group's contents where the group stands. Of the playback
  // form's three settings groups, which share one place, the one shown is
  // reached after the protocol and before the log. The scan window's
  // buttons are as after a scan with a row picked. (About, the Pinout
  // windows and the splash have no control that takes the focus.)
  void tabKeysFollowTheDesignOrder_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("previous");
    const QStringList head{"txtCaptureFile", "btnCaptureFileBrowse", "cboPlaybackProtocol"};
    const QStringList tail{"lstPlaybackLog", "btnClearLog", "btnBeginStop"};
    const QList<QPair<QString, QStringList>> orders{
        {"playback SPI", head + QStringList{"txtSPIClkFreq", "cboSPIMode"} + tail},
        {"playback I2C", head + QStringList{"txtI2CClkFreq", "cboI2CInternalPullUps"} + tail},
        {"playback UART",
         head + QStringList{"txtUartBaudRate", "cboUARTDataBits", "cboUARTParity", "cboUARTStopBits"} + tail},
        {"scan results", {"lstDevices", "btnClose", "btnTargetDevice"}},
    };
    // The order wraps round. For the three scan-result controls, row 0 gets next btnClose and
    // previous btnTargetDevice. Adding size before subtracting 1 keeps the index from going
    // negative.
    for (const auto& [window, order] : orders)
      for (qsizetype i = 0; i < order.size(); ++i)
        QTest::addRow("%s, %s", qPrintable(window), qPrintable(order[i]))
            << window << order[i] << order[(i + 1) % order.size()] << order[(i + order.size() - 1) % order.size()];
  }
  void tabKeysFollowTheDesignOrder() {
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, next);
    QFETCH(QString, previous);
    AuxWindow* w = nullptr;
    std::unique_ptr<I2CScanResultsWindow> scan;
    // The scan window is built directly, in the state after a scan with one row picked. The check
    // confirms that the selection alone has already enabled btnTargetDevice.
    if (window == "scan results") {
      scan = std::make_unique<I2CScanResultsWindow>();
      scan->scanComplete = true;
      scan->lstDevices()->AddRow({"0x50"});
      scan->lstDevices()->setSelectedRowIndex(0);
      scan->btnClose()->setEnabled(true);
      QVERIFY(scan->btnTargetDevice()->isEnabled());
      w = scan.get();
    } else {
      w = LogicPlaybackWindow::instance();
      auto* protocol = find<QComboBox>(w, "cboPlaybackProtocol");
      // The row's second word picks the protocol: "playback UART" selects "UART".
      protocol->setCurrentIndex(protocol->findText(window.section(' ', 1)));  // the user picks a row
    }
    w->Show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The check passes only when tabsLeave returns an empty string for the control's expected next
    // and previous controls.
    QCOMPARE(testsupport::tabsLeave(find<QWidget>(w, qPrintable(control)), find<QWidget>(w, qPrintable(next)),
                                    find<QWidget>(w, qPrintable(previous))),
             QString());
  }
};

LUMAREX_TEST_MAIN(TestAuxWindows)
#include "tst_auxwindows.moc"
