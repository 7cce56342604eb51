#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "testmain.h"

// `cmake --install` of this build tree into a throw-away prefix, and the
// installed application started from there as a user would start it.
class TestInstall : public QObject {
  Q_OBJECT

  QTemporaryDir scratch_;
  QString prefix_;

  static QByteArray fileContent(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // Starts <prefix>/bin/lumarex offscreen, saving a picture of each tab page
  // and quitting; fills `log` with what it wrote to standard error.
  bool runInstalled(const QString& prefix, const QString& pages, QString* log) {
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("LUMAREX_RESOURCES");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LUMAREX_GRAB_DIR", pages);
    // The user's settings stay as they are.
    env.insert("HOME", scratch_.filePath("home"));
    env.insert("XDG_CONFIG_HOME", scratch_.filePath("home/.config"));
    app.setProcessEnvironment(env);
    app.setWorkingDirectory(scratch_.path());
    app.start(QDir(prefix).filePath("bin/lumarex"), {});
    const bool ended = app.waitForStarted(testsupport::patienceMs) && app.waitForFinished(testsupport::patienceMs);
    if (!ended) app.kill();
    app.waitForFinished();
    *log = QString::fromLocal8Bit(app.readAllStandardError());
    return ended && app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0;
  }

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(scratch_.isValid());
    prefix_ = scratch_.filePath("prefix");
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(LUMAREX_CMAKE), {"--install", LUMAREX_TEST_BUILD_DIR, "--prefix", prefix_});
    QVERIFY(install.waitForFinished(testsupport::patienceMs));
    QVERIFY2(install.exitCode() == 0, install.readAll().constData());
  }

  void desktopFilesAreWhereLinuxLooks() {
    const QDir prefix(prefix_);
    QVERIFY(QFileInfo(prefix.filePath("bin/lumarex")).isExecutable());
    QCOMPARE(fileContent(prefix.filePath("lib/udev/rules.d/70-tavri-zeru.rules")),
             fileContent(LUMAREX_SOURCE_DIR "/udev/70-tavri-zeru.rules"));
    const QString entry = QString::fromUtf8(fileContent(prefix.filePath("share/applications/lumarex.desktop")));
    QVERIFY2(entry.startsWith("[Desktop Entry]\n"), qPrintable(entry));
    for (const char* line : {"\nType=Application\n", "\nName=Lumarex\n", "\nExec=lumarex\n", "\nIcon=lumarex\n"})
      QVERIFY2(entry.contains(QLatin1String(line)), line);
    const QImage icon(prefix.filePath("share/icons/hicolor/128x128/apps/lumarex.png"));
    QCOMPARE(icon.size(), QSize(128, 128));
  }

  // Run from where it was installed, and from a tree moved elsewhere: the
  // pictures are found beside it, and a missing one is named in the log.
  void installedApplicationFindsItsPictures() {
    QString log;
    QVERIFY2(runInstalled(prefix_, scratch_.filePath("pages"), &log), qPrintable(log));
    QVERIFY2(!log.contains("picture not found"), qPrintable(log));
    QVERIFY(!QDir(scratch_.filePath("pages")).entryList({"page-*.png"}).isEmpty());

    const QString moved = scratch_.filePath("moved");
    QVERIFY(QDir().rename(prefix_, moved));
    QVERIFY2(runInstalled(moved, scratch_.filePath("pages-moved"), &log), qPrintable(log));
    QVERIFY2(!log.contains("picture not found"), qPrintable(log));

    QVERIFY(QDir(QDir(moved).filePath("share/lumarex")).removeRecursively());
    QVERIFY2(runInstalled(moved, scratch_.filePath("pages-bare"), &log), qPrintable(log));
    for (const char* picture : {"imgSplash.png", "imgTavriPinoutDeviceTab.png"})
      QVERIFY2(log.contains(QStringLiteral("picture not found: ") + picture), qPrintable(log));
    QVERIFY(QDir().rename(moved, prefix_));
  }
};

LUMAREX_TEST_MAIN(TestInstall)
#include "tst_install.moc"
