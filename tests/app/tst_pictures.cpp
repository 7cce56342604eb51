/*
 * Tests the four picture accessors, the CachedPicture loader behind them, and the Intel HEX
 * file-type set. Each CachedPicture gets a file name and a lambda that lists folders to search.
 * get() returns a null pixmap until some folder holds a readable copy, and keeps the picture once
 * loaded. fileReads() counts disk attempts, so the tests can tell a cached hit from a retry. A
 * missing picture is logged only once per object.
 */
#include <QTemporaryDir>

#include "app/FileTypes.h"
#include "app/Pictures.h"
#include "testmain.h"

namespace {

// A shipped picture, in the build tree's resources folder.
QString shipped(const QString& file) { return QDir(resourcesDirectories().first()).filePath(file); }

}  // namespace

class TestPictures : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void accessorsLoadTheShippedPictures_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("splash") << "imgSplash.png";
    QTest::newRow("device tab") << "imgTavriPinoutDeviceTab.png";
    QTest::newRow("harness") << "imgTavriPinout.png";
    QTest::newRow("breadboard") << "imgBreadboardPinout.png";
  }
  void accessorsLoadTheShippedPictures() {
    QFETCH(QString, file);
    // Maps each data row's file name to the accessor that returns it, so one test body covers all
    // four pictures.
    const QHash<QString, const QPixmap& (*)()> accessors{
        {"imgSplash.png", &imgSplash},
        {"imgTavriPinoutDeviceTab.png", &imgTavriPinoutDeviceTab},
        {"imgTavriPinout.png", &imgTavriPinout},
        {"imgBreadboardPinout.png", &imgBreadboardPinout}};
    // Held by reference, so the next check compares addresses rather than pixel contents.
    const QPixmap& first = accessors.value(file)();
    QVERIFY2(!first.isNull(), qPrintable(shipped(file)));
    // The same object every time: the cache is shared, not copied.
    QCOMPARE(&accessors.value(file)(), &first);
  }

  void loadedPictureIsReadOnce() {
    QTemporaryDir dir;
    QVERIFY(QFile::copy(shipped("imgTavriPinout.png"), dir.filePath("p.png")));
    CachedPicture picture("p.png", [&] { return QStringList{dir.path()}; });
    for (int i = 0; i < 3; ++i) QVERIFY(!picture.get().isNull());
    // Three get() calls but one read: once loaded, later calls take the kept pixmap.
    QCOMPARE(picture.fileReads(), 1);
    // Removing the file later changes nothing: the picture stays in memory.
    QVERIFY(QFile::remove(dir.filePath("p.png")));
    QVERIFY(!picture.get().isNull());
    QCOMPARE(picture.fileReads(), 1);
  }

  void missingPictureIsRetriedUntilItAppears() {
    QTemporaryDir dir;
    CachedPicture picture("late.png", [&] { return QStringList{dir.path()}; });
    QVERIFY(picture.get().isNull());
    QVERIFY(picture.get().isNull());
    // Each get() with no file tries the disk again, so two calls give two reads and nothing is
    // cached.
    QCOMPARE(picture.fileReads(), 2);
    QVERIFY(!picture.isCached());
    // An unreadable file gives no picture either.
    QFile junk(dir.filePath("late.png"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    QVERIFY(picture.get().isNull());
    QVERIFY(QFile::remove(dir.filePath("late.png")));
    QVERIFY(QFile::copy(shipped("imgSplash.png"), dir.filePath("late.png")));
    QVERIFY(!picture.get().isNull());
    // Reads 1 and 2 found no file, read 3 found the junk and got no picture, and read 4 loaded the
    // splash. The get() after it reads nothing more, so the count stays 4.
    QCOMPARE(picture.fileReads(), 4);
    QVERIFY(!picture.get().isNull());
    QCOMPARE(picture.fileReads(), 4);
  }

  // The build tree's folder first, then the installed one: each picture
  // comes from the first folder that holds it readable.
  void pictureComesFromTheFirstFolderHoldingIt() {
    QTemporaryDir first, second;
    QVERIFY(QFile::copy(shipped("imgTavriPinout.png"), second.filePath("p.png")));
    CachedPicture onlySecond("p.png", [&] { return QStringList{first.path(), second.path()}; });
    // Only the second folder holds p.png, so the size must match the shipped harness picture.
    QCOMPARE(onlySecond.get().size(), QPixmap(shipped("imgTavriPinout.png")).size());
    // A file of that name the first folder holds but that reads as no
    // picture (a broken build tree) leaves the lookup to the next folder.
    QFile junk(first.filePath("p.png"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    CachedPicture pastUnreadable("p.png", [&] { return QStringList{first.path(), second.path()}; });
    QCOMPARE(pastUnreadable.get().size(), QPixmap(shipped("imgTavriPinout.png")).size());
    QVERIFY(QFile::remove(first.filePath("p.png")));
    QVERIFY(QFile::copy(shipped("imgSplash.png"), first.filePath("p.png")));
    // The first folder now holds a readable splash, which wins over the second folder's copy.
    CachedPicture both("p.png", [&] { return QStringList{first.path(), second.path()}; });
    QCOMPARE(both.get().size(), QPixmap(shipped("imgSplash.png")).size());
  }

  void missingPictureIsNamedInTheLogOnce() {
    testsupport::LogCapture log;
    QTemporaryDir first, second;
    CachedPicture picture("gone.png", [&] { return QStringList{first.path(), second.path()}; });
    // Two failed gets, yet the expected log has a single entry naming both folders in list order.
    QVERIFY(picture.get().isNull());
    QVERIFY(picture.get().isNull());
    QCOMPARE(log.entries(), QStringList{QStringLiteral("[TAVRI] picture not found: gone.png (looked in %1, %2)")
                                      .arg(first.path(), second.path())});
  }

  void fileTypeSetHoldsIntelHex() {
    // A repeated declare() still leaves exactly one entry in the set.
    tavriFileSet::declare();
    tavriFileSet::declare();
    QCOMPARE(tavriFileSet::all().size(), 1);
    const FileType& hex = tavriFileSet::HEX();
    QCOMPARE(hex.Name, QStringLiteral("Intel HEX"));
    QCOMPARE(hex.Extensions, QStringLiteral(".hex"));
    QVERIFY(hex.MacType.isEmpty() && hex.MacCreator.isEmpty() && hex.MimeType.isEmpty());
    QVERIFY(hex.Imported);
    // The comparison is exact, so the leading comma and space are part of the expected text.
    QCOMPARE(hex.ConformsTo, QStringLiteral(", public.data"));
  }
};

LUMAREX_TEST_MAIN(TestPictures)
#include "tst_pictures.moc"
