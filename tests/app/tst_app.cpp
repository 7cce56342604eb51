#include "testmain.h"

#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

#include "ConnectRig.h"

namespace {

// A literal's text whole, NUL characters too.
template <qsizetype N>
QString whole(const char (&text)[N]) {
  return QString::fromUtf8(text, N - 1);
}

// What this process writes to standard error, caught in a file while the
// object lives.
class StandardErrorCapture {
 public:
  StandardErrorCapture() {
    if (!file_.open()) return;
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    if (saved_ >= 0 && ::dup2(file_.handle(), STDERR_FILENO) < 0) restore();
  }
  ~StandardErrorCapture() { restore(); }
  bool isCapturing() const { return saved_ >= 0; }
  // Ends the capture and returns what was caught.
  QByteArray take() {
    restore();
    QFile caught(file_.fileName());
    return caught.open(QIODevice::ReadOnly) ? caught.readAll() : QByteArray();
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  QTemporaryFile file_;
  int saved_ = -1;
};

}  // namespace

class TestApp : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void debugLogPrefixesEveryEntry() {
    testsupport::LogCapture log;
    App::DebugLog(QString());
    App::DebugLog(QStringLiteral("hello world"));
    QCOMPARE(log.entries(), (QStringList{"[TAVRI] ", "[TAVRI] hello world"}));
  }
  void versionShowsThreeParts() {
    QCOMPARE(App::versionText(), QStringLiteral("1.1.4"));
    QVERIFY(!App::versionText().contains("129"));
    QCOMPARE(App::BuildDate(), QDate(2021, 8, 10));
  }

  // How an entry reads on standard error: every control character as an
  // escape, a backslash doubled so that no text passes for an escape, and
  // every other character as it is, on one line.
  void debugLogLineOnStandardError_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("plain") << "rxData = -OK" << QByteArray("[TAVRI] rxData = -OK\n");
    QTest::newRow("empty") << "" << QByteArray("[TAVRI] \n");
    QTest::newRow("line endings and a tab stay on the line")
        << "-OK\r\n-NG\t." << QByteArray("[TAVRI] -OK\\r\\n-NG\\t.\n");
    QTest::newRow("NUL, BEL, ESC, DEL") << whole("a\0b\x07\x1b[2J\x7f")
                                        << QByteArray("[TAVRI] a\\0b\\x07\\x1b[2J\\x7f\n");
    QTest::newRow("C1 controls") << QString(QChar(0x9B)) + "31m" + QChar(0x85) + QChar(0x80)
                                 << QByteArray("[TAVRI] \\u009b31m\\u0085\\u0080\n");
    QTest::newRow("a backslash is no escape") << "\\x1b \\" << QByteArray("[TAVRI] \\\\x1b \\\\\n");
    QTest::newRow("printable beyond ASCII") << QString::fromUtf8("\u00a0\u00e9\u20ac \U0001F600")
                                            << QByteArray("[TAVRI] \xc2\xa0\xc3\xa9\xe2\x82\xac \xf0\x9f\x98\x80\n");
  }
  void debugLogLineOnStandardError() {
    QFETCH(QString, message);
    QFETCH(QByteArray, line);
    QCOMPARE(App::terminalLine("[TAVRI] " + message), line);
  }

  // An adapter's reply full of terminal controls (colours, a window title
  // ended by BEL, a screen clear) and a NUL, through the emulator on the
  // real window: standard error gets none of those bytes but the whole
  // reply, escaped, on one line of its own; the label shows the text as the
  // adapter sent it.
  void adapterTextCannotDriveTheTerminal() {
    const QString version =
        whole(" \x1b[31;1mRED\x1b[0m\x1b]0;TITLE\x07\x1b[2J\0after") + QChar(0x9B) + "2J";
    testsupport::ConnectRig rig;
    testsupport::AdapterEmulator::Rule reply{.reply = "-FWVER" + version};
    rig.emulator.setRule("+FWVER", reply);
    // Past the rig's own capture, to standard error.
    const App::LogSink recording = App::setLogSink(nullptr);
    StandardErrorCapture captured;
    QVERIFY(captured.isCapturing());
    rig.window.btnConnDisconn()->click();
    const bool connected = testsupport::waitFor([&] { return !rig.window.txtFWVersion()->text().isEmpty(); });
    const QByteArray written = captured.take();
    App::setLogSink(recording);
    QVERIFY(connected);
    QCOMPARE(rig.window.txtFWVersion()->text(), version);

    for (qsizetype i = 0; i < written.size(); ++i) {
      const auto byte = static_cast<unsigned char>(written[i]);
      QVERIFY2((byte >= 0x20 || byte == '\n') && byte != 0x7F, qPrintable(QString::number(i)));
      // C1 controls in UTF-8: C2 80 to C2 9F.
      QVERIFY2(!(byte == 0xC2 && i + 1 < written.size() && static_cast<unsigned char>(written[i + 1]) <= 0x9F),
               qPrintable(QString::number(i)));
    }
    const QByteArray escaped = "-FWVER \\x1b[31;1mRED\\x1b[0m\\x1b]0;TITLE\\x07\\x1b[2J\\0after\\u009b2J";
    QVERIFY2(written.split('\n').contains("[TAVRI] tavri.receiveSerial: rxData = " + escaped), written.constData());
  }
};

LUMAREX_TEST_MAIN(TestApp)
#include "tst_app.moc"
