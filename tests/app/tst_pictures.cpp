#include <QTemporaryDir>

#include "app/FileTypes.h"
#include "app/Pictures.h"
#include "testmain.h"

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
    const QHash<QString, const QPixmap& (*)()> accessors{
        {"imgSplash.png", &imgSplash},
        {"imgTavriPinoutDeviceTab.png", &imgTavriPinoutDeviceTab},
        {"imgTavriPinout.png", &imgTavriPinout},
        {"imgBreadboardPinout.png", &imgBreadboardPinout}};
    const QPixmap& first = accessors.value(file)();
    QVERIFY2(!first.isNull(), qPrintable(resourcesDirectory() + "/" + file));
    // The same object every time: the cache is shared, not copied.
    QCOMPARE(&accessors.value(file)(), &first);
  }

  void loadedPictureIsReadOnce() {
    QTemporaryDir dir;
    QVERIFY(QFile::copy(QDir(resourcesDirectory()).filePath("imgTavriPinout.png"), dir.filePath("p.png")));
    CachedPicture picture("p.png", [&] { return dir.path(); });
    for (int i = 0; i < 3; ++i) QVERIFY(!picture.get().isNull());
    QCOMPARE(picture.fileReads(), 1);
    // Removing the file later changes nothing: the picture stays in memory.
    QVERIFY(QFile::remove(dir.filePath("p.png")));
    QVERIFY(!picture.get().isNull());
    QCOMPARE(picture.fileReads(), 1);
  }

  void missingPictureIsRetriedUntilItAppears() {
    QTemporaryDir dir;
    CachedPicture picture("late.png", [&] { return dir.path(); });
    QVERIFY(picture.get().isNull());
    QVERIFY(picture.get().isNull());
    QCOMPARE(picture.fileReads(), 2);
    QVERIFY(!picture.isCached());
    // An unreadable file gives no picture either.
    QFile junk(dir.filePath("late.png"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    QVERIFY(picture.get().isNull());
    QVERIFY(QFile::remove(dir.filePath("late.png")));
    QVERIFY(QFile::copy(QDir(resourcesDirectory()).filePath("imgSplash.png"), dir.filePath("late.png")));
    QVERIFY(!picture.get().isNull());
    QCOMPARE(picture.fileReads(), 4);
    QVERIFY(!picture.get().isNull());
    QCOMPARE(picture.fileReads(), 4);
  }

  void fileTypeSetHoldsIntelHex() {
    tavriFileSet::declare();
    tavriFileSet::declare();
    QCOMPARE(tavriFileSet::all().size(), 1);
    const FileType& hex = tavriFileSet::HEX();
    QCOMPARE(hex.Name, QStringLiteral("Intel HEX"));
    QCOMPARE(hex.Extensions, QStringLiteral(".hex"));
    QVERIFY(hex.MacType.isEmpty() && hex.MacCreator.isEmpty() && hex.MimeType.isEmpty());
    QVERIFY(hex.Imported);
    QCOMPARE(hex.ConformsTo, QStringLiteral(", public.data"));
  }
};

LUMAREX_TEST_MAIN(TestPictures)
#include "tst_pictures.moc"
