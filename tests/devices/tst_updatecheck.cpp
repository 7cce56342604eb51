// Manifests, version comparison, check values and the bootloader volume.
#include <QDir>
#include <QFile>

#include "FakeVolumes.h"
#include "devices/UpdateCheck.h"
#include "testmain.h"

using namespace updates;

// Calls the update helpers directly, with no window or server. Only the bootloader tests touch the
// file system, through TempVolumes.
class TestUpdateCheck : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void versionComparison_data() {
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("expected");  // 1 newer, 0 not, -1 undecidable
    QTest::newRow("third part greater") << "1.2.3" << "1.2.4" << 1;
    QTest::newRow("equal") << "1.2.3" << "1.2.3" << 0;
    // 1.10.0 against 1.9.9 compares 10 with 9 as numbers, so the server is not newer; text order
    // would say the opposite.
    QTest::newRow("numbers, not text") << "1.10.0" << "1.9.9" << 0;
    QTest::newRow("second part decides") << "1.2.9" << "1.3.0" << 1;
    QTest::newRow("first part decides") << "2.0.0" << "1.9.9" << 0;
    QTest::newRow("fourth part ignored") << "1.2.3" << "1.2.3.7" << 0;
    // leadingNumber reads "3-rc1" as 3, so 1.2.3-rc1 beats 1.2.2 and ties with 1.2.3.
    QTest::newRow("rc suffix reads as its number") << "1.2.2" << "1.2.3-rc1" << 1;
    QTest::newRow("rc suffix equal") << "1.2.3" << "1.2.3-rc1" << 0;
    QTest::newRow("no digits reads as 0") << "1.2.0" << "1.2.x" << 0;
    // Server "2" against running "1.2": the first parts, 2 and 1, decide before any missing part
    // is reached, so an answer exists.
    QTest::newRow("first part differs before a missing one") << "1.2" << "2" << 1;
    // No answer when the running side lacks a part the comparison needs. That happens with an
    // empty version, or with 1.2 against 1.2.1, where the first two parts tie and the running
    // version has no third.
    QTest::newRow("empty running version") << "" << "1.2.3" << -1;
    QTest::newRow("two-part running version reaching the third") << "1.2" << "1.2.1" << -1;
    // A part too large for qint64 saturates instead of failing, so it still counts as larger than
    // 3.
    QTest::newRow("huge part saturates") << "1.2.3" << "1.2.99999999999999999999999" << 1;
  }
  void versionComparison() {
    QFETCH(QString, running);
    QFETCH(QString, server);
    QFETCH(int, expected);
    // The server version comes first, the running one second.
    const std::optional<bool> newer = isNewerVersion(server, running);
    QCOMPARE(newer.has_value() ? int(*newer) : -1, expected);
  }

  // Digits at the start count, after any leading blanks. With no digits the result is 0.
  void leadingNumbers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("number");
    QTest::newRow("plain") << "42" << qint64(42);
    QTest::newRow("suffix") << "3-rc1" << qint64(3);
    QTest::newRow("none") << "rc1" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("leading blanks") << "  7" << qint64(7);
  }
  void leadingNumbers() {
    QFETCH(QString, text);
    QFETCH(qint64, number);
    QCOMPARE(leadingNumber(text), number);
  }

  // A usable manifest is a JSON object holding every requested key with a string or number value.
  // Numbers come back as text, so 2 reads as "2"; null, an object value, an array document or an
  // empty body are refused.
  void manifests_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QString>("version");
    QTest::newRow("good") << QByteArray("{\"version\":\"1.2.3\",\"url\":\"https://x/f.fig\",\"checksum\":\"ab\"}") << true << "1.2.3";
    QTest::newRow("number value as text") << QByteArray("{\"version\":2,\"url\":\"u\",\"checksum\":\"c\"}") << true << "2";
    QTest::newRow("extra keys ignored") << QByteArray("{\"version\":\"1\",\"url\":\"u\",\"checksum\":\"c\",\"x\":[1]}") << true << "1";
    QTest::newRow("malformed JSON") << QByteArray("{\"version\":\"1.2.3\",") << false << "";
    QTest::newRow("missing key") << QByteArray("{\"version\":\"1.2.3\",\"url\":\"u\"}") << false << "";
    QTest::newRow("null value") << QByteArray("{\"version\":null,\"url\":\"u\",\"checksum\":\"c\"}") << false << "";
    QTest::newRow("object value") << QByteArray("{\"version\":{},\"url\":\"u\",\"checksum\":\"c\"}") << false << "";
    QTest::newRow("array document") << QByteArray("[\"1.2.3\"]") << false << "";
    QTest::newRow("empty") << QByteArray() << false << "";
  }
  void manifests() {
    QFETCH(QByteArray, body);
    QFETCH(bool, usable);
    QFETCH(QString, version);
    QString why;
    const auto m = readManifest(body, {"version", "url", "checksum"}, &why);
    QCOMPARE(m.has_value(), usable);
    // The reason text only has to be filled in when the manifest is refused.
    if (usable) QCOMPARE(m->value("version"), version);
    else QVERIFY(!why.isEmpty());
  }

  // A reply counts as an error document when its status lies outside 200 to 299, or when its body
  // holds an error element in any letter case, even with status 200.
  void errorDocuments_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("error");
    QTest::newRow("ok") << 200 << QByteArray("{}") << false;
    // The 299 and 199 rows pin both ends of the accepted status range.
    QTest::newRow("299") << 299 << QByteArray("{}") << false;
    QTest::newRow("404") << 404 << QByteArray("{}") << true;
    QTest::newRow("199") << 199 << QByteArray("{}") << true;
    QTest::newRow("error text with 200") << 200 << QByteArray("<?xml?><Error><Code>") << true;
    QTest::newRow("error text in other case") << 200 << QByteArray("<error>") << true;
  }
  void errorDocuments() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, error);
    URLConnection::Reply r;
    // ok is set, so only status and body decide the result.
    r.ok = true;
    r.status = status;
    r.body = body;
    QCOMPARE(isErrorDocument(r), error);
  }

  // For the first product, the DAPLink manifest is chosen when it is HID and not in the
  // bootloader, or when a switch asks for DAPLink. A bootloader, or a switch back, selects the
  // normal manifest.
  void firmwareRows_data() {
    QTest::addColumn<qint64>("pid");
    QTest::addColumn<bool>("isHid");
    QTest::addColumn<bool>("inBootloader");
    QTest::addColumn<bool>("switchRequest");
    QTest::addColumn<bool>("toDap");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("model");
    QTest::newRow("zeru normal") << qint64(0xED34) << false << false << false << false << "/fw/zeru/latest/latest.json" << "QVX002";
    QTest::newRow("zeru running DAPLink") << qint64(0xED34) << true << false << false << false << "/fw/zeru/latest/latest_dap.json" << "QVX002";
    QTest::newRow("zeru bootloader") << qint64(0xED34) << true << true << false << false << "/fw/zeru/latest/latest.json" << "QVX002";
    QTest::newRow("switch to DAPLink") << qint64(0xED34) << false << false << true << true << "/fw/zeru/latest/latest_dap.json" << "QVX002";
    QTest::newRow("switch to normal") << qint64(0xED34) << true << false << true << false << "/fw/zeru/latest/latest.json" << "QVX002";
    QTest::newRow("i2c") << qint64(0xEAE9) << true << true << false << false << "/fw/mirelvant/i2c/latest/latest.json" << "QVX100";
    QTest::newRow("spi") << qint64(0xEAEA) << true << true << false << false << "/fw/mirelvant/spi/latest/latest.json" << "QVX101";
    QTest::newRow("1-wire") << qint64(0xEAEB) << true << true << false << false << "/fw/mirelvant/1wire/latest/latest.json" << "QVX102";
    // An unknown product id yields no row; an empty path in the table stands for that expectation.
    QTest::newRow("other product") << qint64(0xED33) << false << false << false << false << "" << "";
  }
  void firmwareRows() {
    QFETCH(qint64, pid);
    QFETCH(bool, isHid);
    QFETCH(bool, inBootloader);
    QFETCH(bool, switchRequest);
    QFETCH(bool, toDap);
    QFETCH(QString, path);
    QFETCH(QString, model);
    const auto row = firmwareRow(pid, isHid, inBootloader, switchRequest, toDap);
    QCOMPARE(row.has_value(), !path.isEmpty());
    if (row) {
      QCOMPARE(row->manifestPath, path);
      QCOMPARE(row->model, model);
    }
  }

  // parseChecksum infers the algorithm from the digest's hex length and accepts an optional,
  // case-insensitive name prefix. It returns nothing when the name and length disagree, or when
  // the text is not an even run of ASCII hex digits.
  void checksums_data() {
    const QByteArray data("firmware image");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("result");  // 1 matches, 0 mismatch, -1 form not verifiable
    QTest::newRow("sha256") << QString(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex()) << 1;
    QTest::newRow("sha256 named, upper case") << "SHA256:" + QString(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().toUpper()) << 1;
    QTest::newRow("sha-256 named") << "sha-256:" + QString(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex()) << 1;
    QTest::newRow("md5") << QString(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex()) << 1;
    QTest::newRow("sha1") << QString(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex()) << 1;
    QTest::newRow("sha512") << QString(QCryptographicHash::hash(data, QCryptographicHash::Sha512).toHex()) << 1;
    QTest::newRow("crc32") << "1336a167" << 1;
    // Eight zero digits still parse as CRC-32, so this row is a mismatch, not a refusal.
    QTest::newRow("crc32 mismatch") << "00000000" << 0;
    QTest::newRow("sha256 of other data") << QString(QCryptographicHash::hash("other", QCryptographicHash::Sha256).toHex()) << 0;
    QTest::newRow("name disagrees with length") << "md5:" + QString(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex()) << -1;
    QTest::newRow("empty") << "" << -1;
    // The two z characters make the 64-character text non-hex, so it is refused rather than
    // compared.
    QTest::newRow("not hex") << "zz" + QString(62, 'a') << -1;
    QTest::newRow("odd length") << QString(63, 'a') << -1;
    // Only ASCII hexadecimal digits carry a digest.
    QTest::newRow("SHA-256 length in Arabic-Indic digits") << QString(64, QChar(0x0663)) << -1;
    QTest::newRow("named, in fullwidth digits") << "sha256:" + QString(64, QChar(0xFF17)) << -1;
    QTest::newRow("CRC-32 length in Devanagari digits") << QString(8, QChar(0x0967)) << -1;
    QTest::newRow("one non-ASCII digit among hex") << QString(63, 'a') + QChar(0x0663) << -1;
  }
  void checksums() {
    QFETCH(QString, text);
    QFETCH(int, result);
    const auto c = parseChecksum(text);
    // The result column folds two checks: parsing must succeed for 0 and 1, and matching is tried
    // only when it does.
    QCOMPARE(c.has_value(), result >= 0);
    if (c) QCOMPARE(checksumMatches(*c, "firmware image"), result == 1);
  }

  void crc32OfAKnownText() {
    // The standard check value of CRC-32 (zlib, PNG): "123456789" -> cbf43926.
    const auto c = parseChecksum("cbf43926");
    // Eight hex digits with no name are read as CRC-32.
    QVERIFY(c && c->algorithm == Checksum::Crc32);
    QVERIFY(checksumMatches(*c, "123456789"));
    // Changing the last character is enough to break the match.
    QVERIFY(!checksumMatches(*c, "123456780"));
  }

  void bootloaderVolumeByModel() {
    testsupport::TempVolumes volumes;
    volumes.mount();
    // Model matching ignores letter case. With two matching volumes the earlier one wins, and a
    // model with no volume gives an empty path.
    const QString spi = volumes.mountBootloader("Model: QVX101\n");
    const QString zeru1 = volumes.mountBootloader("Model: QVX002\n");
    volumes.mountBootloader("Model: QVX002\n");
    QCOMPARE(findBootloaderFolder("QVX101"), spi);
    QCOMPARE(findBootloaderFolder("QVX002"), zeru1);  // the first in volume order
    QCOMPARE(findBootloaderFolder("qvx002"), zeru1);
    QVERIFY(findBootloaderFolder("QVX100").isEmpty());
    QVERIFY(bootloaderMounted());
  }

  // The first folder has no model text, and the second loses its read permissions, so the third is
  // expected. A root user can still read the second, so the expectation follows the open attempt.
  void volumesWithoutAUsableInfoFile() {
    testsupport::TempVolumes volumes;
    volumes.mountBootloader(QString());
    const QString unreadable = volumes.mountBootloader("QVX002");
    QFile::setPermissions(unreadable + "/INFO.TXT", QFileDevice::Permissions());
    const bool canStillRead = QFile(unreadable + "/INFO.TXT").open(QIODevice::ReadOnly);  // root reads anyway
    const QString good = volumes.mountBootloader("QVX002");
    QCOMPARE(findBootloaderFolder("QVX002"), canStillRead ? unreadable : good);
  }

  void userNameThatLeavesTheMediaFolder_data() {
    QTest::addColumn<QString>("user");
    QTest::newRow("empty") << "";
    QTest::newRow("slash") << "a/b";
    QTest::newRow("dot dot") << "..";
  }
  void userNameThatLeavesTheMediaFolder() {
    QFETCH(QString, user);
    testsupport::TempVolumes volumes;
    // A bootloader folder where the user name would lead the path.
    const QString escaped = QDir::cleanPath(volumes.mount() + "/media/" + user + "/TAVRIBTLDR");
    QVERIFY(QDir().mkpath(escaped));
    QFile info(escaped + "/INFO.TXT");
    QVERIFY(info.open(QIODevice::WriteOnly));
    info.write("QVX002");
    info.close();
    volumes.setUserName(user);
    // Each such user name must be refused rather than joined into a path. A real folder with a
    // matching info file is then still not found.
    QVERIFY(findBootloaderFolder("QVX002").isEmpty());
    QVERIFY(!bootloaderMounted());
  }

  // Only real folders of the volume count: a link on the way may lead
  // anywhere on the machine.
  void linkedFoldersAreNoBootloaderVolume_data() {
    // Each row names a folder on the bootloader's path that is moved away and replaced by a link
    // to it.
    QTest::addColumn<QString>("linked");
    QTest::newRow("bootloader folder") << "media/tester/TAVRIBTLDR";
    QTest::newRow("user folder") << "media/tester";
    QTest::newRow("media folder") << "media";
  }
  void linkedFoldersAreNoBootloaderVolume() {
    QFETCH(QString, linked);
    testsupport::TempVolumes volumes;
    const QString folder = volumes.mountBootloader("QVX002");
    // The bootloader path ends in this fixed tail for the default user, so cutting the tail leaves
    // the volume root.
    const QString root = folder.left(folder.size() - QString("/media/tester/TAVRIBTLDR").size());
    QTemporaryDir elsewhere;
    const QString moved = elsewhere.filePath("moved");
    // The real folder moves out of the tree and a link takes its place, so INFO.TXT stays
    // reachable by the same path.
    QVERIFY(QFile::rename(root + "/" + linked, moved));
    QVERIFY(QFile::link(moved, root + "/" + linked));
    QVERIFY(QFile::exists(folder + "/INFO.TXT"));  // reachable through the link
    QVERIFY(findBootloaderFolder("QVX002").isEmpty());
    QVERIFY(!bootloaderMounted());
  }

  void otherUsersVolumeIsNotOurs() {
    // The volumes are built for one user and the lookup runs as another, so a folder under someone
    // else's media folder is not found.
    testsupport::TempVolumes volumes("alice");
    volumes.mountBootloader("QVX002");
    volumes.setUserName("bob");
    QVERIFY(findBootloaderFolder("QVX002").isEmpty());
  }
};

LUMAREX_TEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
