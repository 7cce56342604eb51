/*
 * Tests blob::encode and blob::decode, which turn a control's named properties into a blob of
 * entries, each a property name, a space and value bytes whose type follows from the control kind
 * and the name. Round trips check the exact bytes of each value type, the order encode writes
 * entries in for visible controls and for windows, the rejection of malformed blobs with an error
 * text, the exceptions encode throws on unknown names or mismatched values, and the splitting of
 * newline lists.
 */
#include <QtEndian>

#include "platform/PropertyBlob.h"
#include "testmain.h"

using blob::Property;
using blob::Value;

// Lets blob::Property be held in a QVariant.
Q_DECLARE_METATYPE(blob::Property)

class TestPropertyBlob : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Each value type encodes to its documented bytes and decodes back.
  void valueTypes_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("loose");
    QTest::addColumn<QByteArray>("valueBytes");
    // Lengths are given because the bytes hold NULs, where the const char* constructor would stop;
    // a string is a four-byte count, low byte first, then its bytes.
    QTest::newRow("string") << "PushButton" << "Caption" << QVariant("Exit") << QByteArray("\x04\0\0\0Exit", 8);
    QTest::newRow("empty string") << "Label" << "Text" << QVariant("") << QByteArray("\0\0\0\0", 4);
    // µ takes two bytes in UTF-8, so the count is 3 for two characters.
    QTest::newRow("utf8 string") << "Label" << "Text" << QVariant("\u00B5s")
                                 << QByteArray("\x03\0\0\0\xC2\xB5s", 7);
    QTest::newRow("boolean true") << "Label" << "Enabled" << QVariant(true) << QByteArray("\x01", 1);
    QTest::newRow("boolean false") << "Label" << "LockRight" << QVariant(false) << QByteArray("\0", 1);
    // The name decides the type: an Allow prefix gives a one-byte boolean.
    QTest::newRow("Allow prefix is boolean") << "Slider" << "AllowLiveScrolling" << QVariant(true)
                                             << QByteArray("\x01", 1);
    // Value is a boolean on a RadioButton but an eight-byte integer on a Slider, as the row below
    // shows.
    QTest::newRow("radio value is boolean") << "RadioButton" << "Value" << QVariant(true) << QByteArray("\x01", 1);
    // Integers take eight bytes, low byte first: 528 is 0x0210, so 10 02 and six zeros.
    QTest::newRow("integer") << "Label" << "Left" << QVariant(qint64(528))
                             << QByteArray("\x10\x02\0\0\0\0\0\0", 8);
    // -2147483648 in 64 bits: the low four bytes are 00 00 00 80 and the high four are all FF by
    // sign extension.
    QTest::newRow("lowest index") << "Label" << "Index" << QVariant(qint64(-2147483648LL))
                                  << QByteArray("\0\0\0\x80\xFF\xFF\xFF\xFF", 8);
    QTest::newRow("slider value is integer") << "Slider" << "Value" << QVariant(qint64(255))
                                             << QByteArray("\xFF\0\0\0\0\0\0\0", 8);
    QTest::newRow("font unit byte") << "Label" << "FontUnit" << QVariant(qint64(2)) << QByteArray("\x02", 1);
    // FontSize is a four-byte float, LineSpacing an eight-byte double.
    QTest::newRow("single") << "Label" << "FontSize" << QVariant(14.0) << QByteArray("\0\0\x60\x41", 4);
    QTest::newRow("double") << "TextArea" << "LineSpacing" << QVariant(1.0)
                            << QByteArray("\0\0\0\0\0\0\xF0\x3F", 8);
    // Colors take four bytes, low byte first: 0x393A3A gives 3A 3A 39 00.
    QTest::newRow("color") << "Label" << "TextColor" << QVariant(qint64(0x393A3A))
                           << QByteArray("\x3A\x3A\x39\0", 4);
  }
  void valueTypes() {
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QVariant, loose);
    QFETCH(QByteArray, valueBytes);
    // Picks the Loose alternative from the QVariant's type; anything else is taken as a string.
    blob::Loose l = loose.typeId() == QMetaType::Bool       ? blob::Loose(loose.toBool())
                    : loose.typeId() == QMetaType::Double   ? blob::Loose(loose.toDouble())
                    : loose.typeId() == QMetaType::LongLong ? blob::Loose(loose.toLongLong())
                                                            : blob::Loose(loose.toString());
    const QByteArray encoded = blob::encode(kind, blob::ObjectClass::NonVisual, {{name, l}});
    // With ObjectClass::NonVisual only the given property is written, so the output is exactly
    // name, space and value bytes.
    QCOMPARE(encoded, name.toLatin1() + ' ' + valueBytes);
    QString error;
    const auto decoded = blob::decode(kind, encoded, &error);
    QVERIFY2(decoded.has_value(), qPrintable(error));
    QCOMPARE(decoded->size(), 1);
    QCOMPARE(decoded->first().name, name);
    // Re-encoding what decode returned must give the same bytes, which shows decode kept the name,
    // the type and the value.
    QCOMPARE(blob::encodeExact(kind, *decoded), encoded);
  }

  // Visible controls: Name, Index, Enabled, Visible, then ascending bytes
  // ("_" after capitals), and Text last on text kinds except four controls.
  void entryOrder_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("label: Text last") << "Label" << "lblModeFooter"
        << QStringList{"Name", "Index", "Enabled", "Visible", "Height", "TabStop", "Width", "_ScrollWidth", "Text"};
    QTest::newRow("delay label: Text in place") << "Label" << "lblSPITargetDeviceDelayPre"
        << QStringList{"Name", "Index", "Enabled", "Visible", "Height", "TabStop", "Text", "Width", "_ScrollWidth"};
    QTest::newRow("button: Text in place") << "PushButton" << "btnX"
        << QStringList{"Name", "Index", "Enabled", "Visible", "Height", "TabStop", "Text", "Width", "_ScrollWidth"};
  }
  void entryOrder() {
    QFETCH(QString, kind);
    QFETCH(QString, control);
    QFETCH(QStringList, expected);
    // The properties are given out of order so that the order read back comes from encode; the
    // control name passed last decides whether Text moves to the end.
    const QByteArray data = blob::encode(kind, blob::ObjectClass::Visible,
                                         {{"_ScrollWidth", 0}, {"Text", "t"}, {"Width", 1}, {"Visible", true},
                                          {"TabStop", true}, {"Enabled", true}, {"Height", 2},
                                          {"Index", qint64(blob::kNoIndex)}, {"Name", control}},
                                         control);
    const auto props = blob::decode(kind, data);
    QVERIFY(props);
    QStringList names;
    for (const Property& p : *props) names << p.name;
    QCOMPARE(names, expected);
  }

  void windowOrderIsFixed() {
    const QByteArray data = blob::encode("Window", blob::ObjectClass::Window,
                                         {{"LiveResize", true}, {"Title", "T"}, {"Height", 700}, {"Width", 640}});
    const auto props = blob::decode("Window", data);
    QVERIFY(props);
    QStringList names;
    for (const Property& p : *props) names << p.name;
    // Not ascending: window entries keep this order whatever order they are given in.
    QCOMPARE(names, (QStringList{"Width", "Height", "Title", "LiveResize"}));
  }

  // An empty string is followed directly by the next entry's name.
  void emptyStringThenNextEntry() {
    // A zero count is four bytes with nothing after it, so the next name starts right after them.
    const QByteArray data = QByteArray("Text ") + QByteArray(4, '\0') + "Left " + QByteArray("\x05\0\0\0\0\0\0\0", 8);
    const auto props = blob::decode("Label", data);
    QVERIFY(props);
    QCOMPARE(props->size(), 2);
    QCOMPARE(std::get<QString>(props->at(0).value), QString());
    QCOMPARE(std::get<qint64>(props->at(1).value), qint64(5));
  }

  // Malformed blobs fail with a reason and never read past their end.
  void malformedBlobs_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("data");
    const QByteArray good = blob::encode("Label", blob::ObjectClass::NonVisual, {{"Left", 5}, {"Text", "abc"}});
    // Length 8 keeps only three of the eight value bytes.
    QTest::newRow("truncated integer") << "Label" << QByteArray("Left \x05\0\0", 8);
    // Only two of the four count bytes are present.
    QTest::newRow("truncated string count") << "Label" << QByteArray("Text \x03\0", 7);
    QTest::newRow("string longer than blob") << "Label" << QByteArray("Text \x09\0\0\0abc", 12);
    // A count far beyond the bytes that remain.
    QTest::newRow("huge string count") << "Label" << QByteArray("Text \xFF\xFF\xFF\xFF" "abc", 12);
    // No space and no value after the name.
    QTest::newRow("name without value") << "Label" << QByteArray("Left");
    QTest::newRow("unknown property") << "Label" << QByteArray("Colour \x01");
    // Value is taken on sliders and radio buttons but not on a label.
    QTest::newRow("Value on a label") << "Label" << QByteArray("Value \x01");
    QTest::newRow("bad name bytes") << "Label" << QByteArray("Le-ft \x01\0\0\0\0\0\0\0");
    // One byte short, so the last string lacks a byte of "abc".
    QTest::newRow("good blob cut short") << "Label" << good.left(good.size() - 1);
  }
  void malformedBlobs() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, data);
    QString error;
    QVERIFY(!blob::decode(kind, data, &error).has_value());
    // Every failure must give a reason.
    QVERIFY(!error.isEmpty());
  }

  void encodeRejectsTypos() {
    // encode throws on an unknown name, unlike decode, which returns no value and a reason.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             blob::encode("Label", blob::ObjectClass::Visible, {{"Lefft", 1}}));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             blob::encode("Label", blob::ObjectClass::Visible, {{"Left", "one"}}));
  }

  void listValues() {
    QCOMPARE(blob::listItems("Device\nIO\nSPI\nI2C\nUART"), (QStringList{"Device", "IO", "SPI", "I2C", "UART"}));
    // An empty text gives no items rather than one empty item.
    QCOMPARE(blob::listItems(""), QStringList{});
  }
};

LUMAREX_TEST_MAIN(TestPropertyBlob)
#include "tst_propertyblob.moc"
