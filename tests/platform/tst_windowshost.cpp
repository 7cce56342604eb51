// The Windows platform layer for real: the cross-compiled check program
// (tests/platform/win32) runs under Wine in a throw-away prefix, with adapter
// emulators on pseudo-terminals mapped as its COM ports. Skipped where the
// MinGW-w64 cross compiler or Wine is missing, unless
// LUMAREX_REQUIRE_WINDOWS_CHECK is set (CI sets it): then that is a failure.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "AdapterEmulator.h"
#include "testmain.h"

using testsupport::AdapterEmulator;

namespace {

QString findTool(const QString& debianPath, const QStringList& names) {
  if (QFileInfo(debianPath).isExecutable()) return debianPath;
  for (const QString& name : names) {
    const QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty()) return found;
  }
  return {};
}

struct Run {
  int exitCode = -1;
  QString output;
};

}  // namespace

class TestWindowsHost : public QObject {
  Q_OBJECT

  QString wine_, wineserver_, check_;
  QTemporaryDir prefix_;

  QProcessEnvironment wineEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("WINEPREFIX", prefix_.path());
    env.insert("WINEDEBUG", "-all");
    // No display, and no offer to install Mono or Gecko.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("WINEDLLOVERRIDES", "mscoree,mshtml=");
    return env;
  }

  // A whole Wine run (creating the prefix, or the check program's many
  // waits in a row): several times the ceiling of any one wait.
  static constexpr int kWineRunMs = 8 * testsupport::patienceMs;

  Run run(const QString& program, const QStringList& arguments, int limitMs) const {
    QProcess process;
    process.setProcessEnvironment(wineEnvironment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(prefix_.path());
    process.start(program, arguments);
    Run result;
    if (!process.waitForStarted(testsupport::patienceMs)) return result;
    if (process.waitForFinished(limitMs)) {
      result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    } else {
      process.kill();
      process.waitForFinished(testsupport::patienceMs);
    }
    // A Windows console ends its lines in CR LF.
    result.output = QString::fromUtf8(process.readAll()).remove(QLatin1Char('\r'));
    return result;
  }

  // Ends the prefix's Wine session; the registry is written out on the way.
  void stopWine() const {
    QProcess server;
    server.setProcessEnvironment(wineEnvironment());
    // It reports its objects on the way out; nobody needs them.
    server.setStandardErrorFile(QProcess::nullDevice());
    server.setStandardOutputFile(QProcess::nullDevice());
    server.start(wineserver_, {"-k"});
    server.waitForFinished(testsupport::patienceMs);
    server.start(wineserver_, {"-w"});
    server.waitForFinished(testsupport::patienceMs);
  }

 private Q_SLOTS:
  void initTestCase() {
    wine_ = findTool("/usr/lib/wine/wine64", {"wine64", "wine"});
    wineserver_ = findTool("/usr/lib/wine/wineserver", {"wineserver"});
    check_ = QStringLiteral(LUMAREX_WINDOWS_CHECK);
    QStringList missing;
    if (wine_.isEmpty() || wineserver_.isEmpty()) missing << "Wine";
    if (!QFileInfo::exists(check_)) missing << "the cross-compiled check program (MinGW-w64 cross compiler)";
    if (!missing.isEmpty()) {
      const QByteArray why = "not installed: " + missing.join(", ").toUtf8();
      if (qEnvironmentVariableIsSet("LUMAREX_REQUIRE_WINDOWS_CHECK")) QFAIL(why.constData());
      QSKIP(why.constData());
    }
    QVERIFY(prefix_.isValid());
  }

  void cleanupTestCase() {
    if (!wineserver_.isEmpty() && prefix_.isValid()) stopWine();
  }

  void windowsLayerUnderWine() {
    // COM7 answers "+ID ?" with its serial number; COM8 is an adapter that
    // stays silent to it; COM10 leads to no device at all, so it is known by
    // name but cannot be opened; COM9 is no device.
    AdapterEmulator answering;
    answering.setSerialNumber("ZR7WINE");
    AdapterEmulator silent;
    silent.silenceCommand("+ID");
    const QString nowhere = prefix_.filePath("no-such-tty");

    // The mapping of COM names to Unix devices lives in the prefix's
    // registry: Wine's mount manager turns each entry into the dosdevices
    // link and the device name that QueryDosDevice lists. It reads them when
    // a session starts, so they go in first, in a session of their own; the
    // prefix is created on the way (the slow part).
    const QString ports = prefix_.filePath("ports.reg");
    {
      QFile reg(ports);
      QVERIFY(reg.open(QIODevice::WriteOnly));
      reg.write("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\n");
      for (const auto& [name, device] : {std::pair{"COM7", answering.portPath()},
                                         std::pair{"COM8", silent.portPath()}, std::pair{"COM10", nowhere}})
        reg.write(QStringLiteral("\"%1\"=\"%2\"\n").arg(name, device).toUtf8());
    }
    QElapsedTimer clock;
    clock.start();
    const Run setup = run(wine_, {"reg", "import", QDir::toNativeSeparators("Z:" + ports)}, kWineRunMs);
    QVERIFY2(setup.exitCode == 0, qPrintable(setup.output));
    stopWine();
    qInfo("Wine prefix created and ports mapped in %lld ms", clock.elapsed());

    clock.restart();
    const Run check = run(wine_, {check_, "COM7", "COM8", "COM9", "COM10", "ZR7WINE"}, kWineRunMs);
    qInfo("check program ran in %lld ms:\n%s", clock.elapsed(), qPrintable(check.output));
    QVERIFY2(check.exitCode == 0, qPrintable(check.output));
    QVERIFY(check.output.contains("all checks passed"));
    QCOMPARE(QFileInfo(prefix_.filePath("dosdevices/com7")).symLinkTarget(), answering.portPath());
    // The emulators heard the probes from their side of the line.
    QVERIFY(answering.commands().contains("+ID ?"));
    QVERIFY(silent.commands().contains("+ID ?"));
  }
};

LUMAREX_TEST_MAIN(TestWindowsHost)
#include "tst_windowshost.moc"
