// Draws the application's pictures (splash logo, pinout drawings and the
// desktop icon) into a folder: make_artwork OUTDIR. The PNGs it writes are
// committed in resources/; run it again after changing a drawing.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

namespace {

// Shared palette: the pin data, the chips and the legend all take their protocol colours from
// these constants, so a signal's chip always matches its legend entry.
const QColor kInk(0x20, 0x26, 0x2E);
const QColor kMuted(0x5B, 0x67, 0x75);
const QColor kAccent(0x14, 0x8A, 0xB8);
const QColor kAccentDark(0x0D, 0x5E, 0x80);
const QColor kWarm(0xF2, 0x8C, 0x28);
const QColor kI2C(0x2E, 0x9E, 0x5B);
const QColor kSPI(0x2F, 0x6F, 0xD6);
const QColor kUART(0x8E, 0x4F, 0xC9);
const QColor kPower(0xD6, 0x45, 0x3D);
const QColor kGround(0x33, 0x33, 0x33);

// Sizes are in pixels, not points, so text has the same size in the image on any screen. Letter
// spacing is set only when nonzero, and hinting is off so outlines are not snapped. A missing
// family is replaced by Qt, so widths can differ between machines.
QFont font(int px, int weight = QFont::Normal, qreal spacing = 0) {
  QFont f(QStringLiteral("Carlito"));
  f.setPixelSize(px);
  f.setWeight(QFont::Weight(weight));
  if (spacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

QImage canvas(int w, int h, const QColor& fill) {
  // Premultiplied ARGB keeps an alpha channel, which the icon's transparent fill needs in the
  // saved PNG.
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(fill);
  return img;
}

// A failed write is only reported on stderr; main goes on with the next picture and still returns
// 0. On success the path and pixel size go to stdout.
void save(const QImage& img, const QString& dir, const char* name) {
  const QString path = QDir(dir).filePath(QString::fromLatin1(name));
  if (!img.save(path, "PNG")) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  else std::printf("%s %dx%d\n", qPrintable(path), img.width(), img.height());
}

// The product mark: a rounded tile with a USB trident turning into a bus.
void drawMark(QPainter& p, const QRectF& r) {
  // The tile is filled with a diagonal gradient between the two accent colours, then the trident
  // is stroked and filled in white on top.
  QLinearGradient g(r.topLeft(), r.bottomRight());
  g.setColorAt(0, kAccent);
  g.setColorAt(1, kAccentDark);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(r, r.width() * 0.22, r.width() * 0.22);
  // Every coordinate below is in tenths of the tile's width, from its top-left corner. The height
  // is never read, so the mark assumes a square rect. In the 116 px icon, u is 11.6 and the 0.62u
  // stroke about 7.2 px.
  const qreal u = r.width() / 10.0;
  const QPointF o = r.topLeft();
  QPen line(Qt::white, u * 0.62, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(line);
  p.setBrush(Qt::NoBrush);
  // Stem and three branches.
  p.drawLine(o + QPointF(2.2 * u, 5 * u), o + QPointF(7.0 * u, 5 * u));
  QPainterPath up;
  up.moveTo(o + QPointF(3.6 * u, 5 * u));
  up.lineTo(o + QPointF(4.8 * u, 3.0 * u));
  up.lineTo(o + QPointF(6.4 * u, 3.0 * u));
  p.drawPath(up);
  QPainterPath down;
  down.moveTo(o + QPointF(4.4 * u, 5 * u));
  down.lineTo(o + QPointF(5.4 * u, 7.0 * u));
  down.lineTo(o + QPointF(6.8 * u, 7.0 * u));
  p.drawPath(down);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(o + QPointF(2.0 * u, 5 * u), 0.9 * u, 0.9 * u);
  // The square is centred on the upper branch's end: 6.2u + 0.55u = 6.75u across and 2.45u + 0.55u
  // = 3.0u down.
  p.drawRect(QRectF(o + QPointF(6.2 * u, 2.45 * u), QSizeF(1.1 * u, 1.1 * u)));
  p.setBrush(kWarm);
  p.drawEllipse(o + QPointF(7.2 * u, 7.0 * u), 0.62 * u, 0.62 * u);
  QPolygonF arrow;
  // The arrowhead's base at 7.0u meets the stem's right end, and its tip points to 8.4u.
  arrow << o + QPointF(7.0 * u, 4.1 * u) << o + QPointF(8.4 * u, 5 * u) << o + QPointF(7.0 * u, 5.9 * u);
  p.setBrush(Qt::white);
  p.drawPolygon(arrow);
}

// 800 x 500, drawn for a 400 x 250 window. The band below y = 370 stays calm:
// the window prints its version and legal lines there.
QImage splash() {
  QImage img = canvas(800, 500, Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  QLinearGradient sky(0, 0, 0, 500);
  sky.setColorAt(0, QColor(0xF4, 0xF9, 0xFC));
  sky.setColorAt(1, Qt::white);
  p.fillRect(img.rect(), sky);
  // Faint traces in the background, like a board's copper.
  QPen trace(QColor(0x14, 0x8A, 0xB8, 28), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(trace);
  // Six traces, 34 px apart from y = 60, run right from x = 520, jog 60 px down and run past the
  // 800 px edge to x = 820. Each later jog sits 8 px further right: i = 5 bends at x = 680 and
  // 740.
  for (int i = 0; i < 6; ++i) {
    const qreal y = 60 + i * 34;
    QPainterPath path;
    path.moveTo(520, y);
    path.lineTo(640 + i * 8, y);
    path.lineTo(700 + i * 8, y + 60);
    path.lineTo(820, y + 60);
    p.drawPath(path);
    // The start pad takes a translucent fill; the brush is cleared again because drawPath would
    // otherwise fill the area enclosed by the next open path.
    p.setBrush(QColor(0x14, 0x8A, 0xB8, 40));
    p.drawEllipse(QPointF(520, y), 7, 7);
    p.setBrush(Qt::NoBrush);
  }
  // Maker's name, top left.
  p.setPen(kMuted);
  p.setFont(font(26, QFont::Bold, 7));
  p.drawText(QRectF(64, 40, 300, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("TAVRI"));
  p.setPen(QPen(kWarm, 4));
  p.drawLine(QPointF(66, 84), QPointF(118, 84));
  // Mark and product name.
  drawMark(p, QRectF(64, 128, 168, 168));
  p.setPen(kInk);
  p.setFont(font(118, QFont::Bold, -1));
  p.drawText(QRectF(262, 118, 520, 130), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Lumarex"));
  p.setPen(kAccentDark);
  p.setFont(font(36, QFont::DemiBold, 1));
  p.drawText(QRectF(268, 240, 520, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Zeru Host Adapter"));
  p.setPen(kMuted);
  p.setFont(font(22, QFont::Normal, 1.5));
  p.drawText(QRectF(268, 290, 520, 34), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("I2C  \u00B7  SPI  \u00B7  UART  \u00B7  GPIO"));
  // A thin rule above the version line.
  QLinearGradient rule(0, 0, 800, 0);
  // The gradient spans the full 800 px, but only x = 120 to 680 is filled, so the rule's ends are
  // not fully transparent: at x = 120, alpha is 120 x 0.3 = 36.
  rule.setColorAt(0, QColor(0x14, 0x8A, 0xB8, 0));
  rule.setColorAt(0.5, QColor(0x14, 0x8A, 0xB8, 120));
  rule.setColorAt(1, QColor(0x14, 0x8A, 0xB8, 0));
  p.fillRect(QRectF(120, 352, 560, 2), rule);
  return img;
}

// One pin of the adapter's connector and the bus signals it can carry.
struct Signal {
  QString text;
  QColor color;
};
// number and name label the row or column, and wire colours the wire and the number disc. signals_
// lists the chips; when it is empty, the note is drawn instead.
struct Pin {
  int number;
  QString name;
  QColor wire;
  QList<Signal> signals_;
  QString note;
};

// List order is connector order. Index i pairs with the i-th pin centre in both drawings, and both
// take their row count and board width from the list's length.
QList<Pin> connectorPins() {
  return {
      {1, QStringLiteral("GND"), kGround, {}, QStringLiteral("Ground")},
      {2, QStringLiteral("3V3"), kPower, {}, QStringLiteral("3.3 V supply out")},
      {3, QStringLiteral("IO0"), QColor(0xE0, 0xA1, 0x1B),
       {{QStringLiteral("SDA"), kI2C}, {QStringLiteral("CS (SS0)"), kSPI}}, {}},
      {4, QStringLiteral("IO1"), QColor(0x2B, 0x9A, 0x8F), {{QStringLiteral("CS (SS1)"), kSPI}}, {}},
      {5, QStringLiteral("IO2"), QColor(0x3F, 0x7F, 0xD8),
       {{QStringLiteral("SCL"), kI2C}, {QStringLiteral("MISO"), kSPI}}, {}},
      {6, QStringLiteral("IO3"), QColor(0x9B, 0x59, 0xB6),
       {{QStringLiteral("SCK"), kSPI}, {QStringLiteral("RX"), kUART}}, {}},
      {7, QStringLiteral("IO4"), QColor(0x8C, 0x8C, 0x8C),
       {{QStringLiteral("MOSI"), kSPI}, {QStringLiteral("TX"), kUART}}, {}},
      {8, QStringLiteral("VBUS"), kWarm, {}, QStringLiteral("5 V from USB")},
  };
}

// A rounded label chip; returns its width.
qreal chip(QPainter& p, QPointF at, qreal h, const QString& text, const QColor& color, bool filled = true) {
  // The font is 60 % of the chip height, truncated to whole pixels. The width is the text's
  // advance plus 0.4h of padding on each side: for h = 30, an 18 px font and advance + 24.
  const QFont f = font(int(h * 0.6), QFont::Bold);
  const qreal w = QFontMetricsF(f).horizontalAdvance(text) + h * 0.8;
  const QRectF r(at, QSizeF(w, h));
  // Filled chips are solid colour with white text; outlined ones are white with a 2 px border and
  // text in the colour.
  p.setPen(filled ? Qt::NoPen : QPen(color, 2));
  p.setBrush(filled ? color : QColor(Qt::white));
  p.drawRoundedRect(r, h / 2, h / 2);
  p.setPen(filled ? QColor(Qt::white) : color);
  p.setFont(f);
  p.drawText(r, Qt::AlignCenter, text);
  return w;
}

void drawLegend(QPainter& p, QPointF at, qreal h) {
  qreal x = at.x();
  p.setFont(font(int(h * 0.62)));
  p.setPen(kMuted);
  const QString lead = QStringLiteral("Bus signals:");
  p.drawText(QRectF(x, at.y(), 300, h), Qt::AlignLeft | Qt::AlignVCenter, lead);
  // The lead's width is measured with the font just set, then half a height of gap comes before
  // the first chip.
  x += QFontMetricsF(p.font()).horizontalAdvance(lead) + h * 0.5;
  for (const Signal& s : {Signal{QStringLiteral("I2C"), kI2C}, Signal{QStringLiteral("SPI"), kSPI},
                          Signal{QStringLiteral("UART"), kUART}})
    x += chip(p, QPointF(x, at.y()), h, s.text, s.color) + h * 0.35;
  // chip() leaves its own bold font and pen on the painter, so both are set again for the closing
  // text.
  p.setFont(font(int(h * 0.62)));
  p.setPen(kMuted);
  p.drawText(QRectF(x + h * 0.4, at.y(), 700, h), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("IO pins: DIN, DOUT, PWM, AIN  (IO1: AOUT for PWM)"));
}

void drawHeader(QPainter& p, qreal width, const QString& title, qreal scale) {
  // The 64-unit band holds a 40-unit mark 12 units from its top, centring it vertically. The title
  // starts at 72, and the maker's name is right-aligned 24 units from the edge.
  p.fillRect(QRectF(0, 0, width, 64 * scale), kInk);
  drawMark(p, QRectF(18 * scale, 12 * scale, 40 * scale, 40 * scale));
  p.setPen(Qt::white);
  p.setFont(font(int(26 * scale), QFont::Bold));
  p.drawText(QRectF(72 * scale, 0, width, 64 * scale), Qt::AlignLeft | Qt::AlignVCenter, title);
  p.setPen(QColor(0xB8, 0xC4, 0xD0));
  p.setFont(font(int(18 * scale), QFont::Bold, 4 * scale));
  p.drawText(QRectF(0, 0, width - 24 * scale, 64 * scale), Qt::AlignRight | Qt::AlignVCenter,
             QStringLiteral("TAVRI"));
}

// The adapter's body seen from above, its USB socket on the left and the
// harness connector on the right; returns the connector's pin centres.
QList<QPointF> drawAdapterBody(QPainter& p, const QRectF& body, int pins) {
  // USB-C socket.
  const QRectF usb(body.left() - body.width() * 0.09, body.center().y() - body.height() * 0.13,
                   body.width() * 0.12, body.height() * 0.26);
  // The socket is drawn first. It starts 0.09 of the body's width left of the body but is 0.12
  // wide, so the enclosure drawn next covers its rightmost 0.03.
  p.setPen(QPen(QColor(0x70, 0x78, 0x80), 2));
  p.setBrush(QColor(0xC9, 0xCF, 0xD6));
  p.drawRoundedRect(usb, usb.height() * 0.45, usb.height() * 0.45);
  // Enclosure.
  QLinearGradient g(body.topLeft(), body.bottomLeft());
  g.setColorAt(0, QColor(0x3A, 0x44, 0x50));
  g.setColorAt(1, QColor(0x22, 0x29, 0x31));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(body, 18, 18);
  // A translucent white highlight covers the lid's upper part, from 8 px below the top down to 45
  // % of the height.
  p.setBrush(QColor(255, 255, 255, 18));
  p.drawRoundedRect(body.adjusted(8, 8, -8, -body.height() * 0.55), 12, 12);
  // Label on the lid.
  drawMark(p, QRectF(body.left() + body.width() * 0.12, body.center().y() - body.height() * 0.26,
                     body.height() * 0.3, body.height() * 0.3));
  p.setPen(Qt::white);
  p.setFont(font(int(body.height() * 0.13), QFont::Bold));
  p.drawText(QRectF(body.left() + body.width() * 0.12, body.center().y() + body.height() * 0.06,
                    body.width() * 0.7, body.height() * 0.16),
             Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Zeru"));
  p.setPen(QColor(0xB8, 0xC4, 0xD0));
  p.setFont(font(int(body.height() * 0.055), QFont::Normal, 1));
  p.drawText(QRectF(body.left() + body.width() * 0.12, body.center().y() + body.height() * 0.21,
                    body.width() * 0.74, body.height() * 0.1),
             Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("HOST ADAPTER"));
  // Status LED.
  QRadialGradient led(QPointF(body.right() - body.width() * 0.3, body.top() + body.height() * 0.16), 10);
  led.setColorAt(0, QColor(0xA8, 0xF0, 0xFF));
  led.setColorAt(1, kAccent);
  p.setPen(Qt::NoPen);
  p.setBrush(led);
  p.drawEllipse(QPointF(body.right() - body.width() * 0.3, body.top() + body.height() * 0.16), 7, 7);
  // Harness connector.
  const QRectF conn(body.right() - 6, body.top() + body.height() * 0.08, body.width() * 0.16,
                    body.height() * 0.84);
  p.setBrush(QColor(0xF2, 0xF2, 0xEE));
  p.setPen(QPen(QColor(0x9A, 0x9A, 0x92), 2));
  p.drawRoundedRect(conn, 6, 6);
  QList<QPointF> centres;
  // Each pin gets an equal slot, and centres sit mid-slot at (i + 0.5) x step. In the 1200 x 800
  // pinout the connector is about 345 px tall, so 8 pins give a step near 43 px and pads about
  // 15.5 px square.
  const qreal step = conn.height() / pins;
  for (int i = 0; i < pins; ++i) {
    const QPointF c(conn.center().x(), conn.top() + step * (i + 0.5));
    centres.append(c);
    p.setBrush(QColor(0xC8, 0xA0, 0x3C));
    p.setPen(QPen(QColor(0x8A, 0x6A, 0x1C), 1.5));
    p.drawRect(QRectF(c - QPointF(step * 0.18, step * 0.18), QSizeF(step * 0.36, step * 0.36)));
  }
  // Pin 1 mark.
  p.setBrush(kWarm);
  p.setPen(Qt::NoPen);
  QPolygonF tri;
  // The pin-1 triangle points left, level with the first slot's centre. Its tip is 4 px inside the
  // connector's right edge and its base 6 px outside.
  tri << QPointF(conn.right() + 6, conn.top() + step * 0.5 - 7) << QPointF(conn.right() + 6, conn.top() + step * 0.5 + 7)
      << QPointF(conn.right() - 4, conn.top() + step * 0.5);
  p.drawPolygon(tri);
  return centres;
}

// Wires from the connector to one labelled row per pin.
void drawPinRows(QPainter& p, const QList<QPointF>& from, const QList<Pin>& pins, qreal labelX, qreal top,
                 qreal rowH, qreal width) {
  // from must hold at least pins.size() points; harness gets them from drawAdapterBody, one per
  // pin.
  for (int i = 0; i < pins.size(); ++i) {
    const Pin& pin = pins[i];
    const qreal y = top + rowH * (i + 0.5);
    QPainterPath wire;
    wire.moveTo(from[i]);
    const qreal midX = (from[i].x() + labelX) / 2;
    // Both control points sit at the midpoint x, so the curve leaves the pad and reaches the row
    // horizontally; it stops 12 px short of the band.
    wire.cubicTo(QPointF(midX, from[i].y()), QPointF(midX, y), QPointF(labelX - 12, y));
    p.setBrush(Qt::NoBrush);
    // The wire is stroked twice: first a darker pen 2 px wider, then the wire colour, leaving a 1
    // px outline on each side.
    p.setPen(QPen(pin.wire.darker(140), rowH * 0.2 + 2, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(wire);
    p.setPen(QPen(pin.wire, rowH * 0.2, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(wire);
    // Row band.
    const QRectF band(labelX, y - rowH * 0.42, width - labelX - 20, rowH * 0.84);
    p.setPen(Qt::NoPen);
    p.setBrush(i % 2 ? QColor(0xF3, 0xF6, 0xF9) : QColor(0xFA, 0xFB, 0xFC));
    p.drawRoundedRect(band, 8, 8);
    // Pin number.
    p.setBrush(pin.wire);
    p.drawEllipse(QPointF(labelX + rowH * 0.45, y), rowH * 0.3, rowH * 0.3);
    // Light wire colours, with lightness above 150, get dark digits; darker ones get white.
    p.setPen(pin.wire.lightness() > 150 ? kInk : QColor(Qt::white));
    p.setFont(font(int(rowH * 0.36), QFont::Bold));
    // The 0.6-row box starting at labelX + 0.15 row is centred on the disc at labelX + 0.45 row.
    p.drawText(QRectF(labelX + rowH * 0.15, y - rowH * 0.3, rowH * 0.6, rowH * 0.6), Qt::AlignCenter,
               QString::number(pin.number));
    // Pin name.
    p.setPen(kInk);
    p.setFont(font(int(rowH * 0.5), QFont::Bold));
    p.drawText(QRectF(labelX + rowH * 0.95, y - rowH * 0.4, rowH * 2.2, rowH * 0.8),
               Qt::AlignLeft | Qt::AlignVCenter, pin.name);
    // Signals or note.
    qreal x = labelX + rowH * 3.1;
    if (pin.signals_.isEmpty()) {
      p.setPen(kMuted);
      p.setFont(font(int(rowH * 0.4)));
      p.drawText(QRectF(x, y - rowH * 0.4, width - x, rowH * 0.8), Qt::AlignLeft | Qt::AlignVCenter, pin.note);
    } else {
      // Chips are 0.56 row high, centred on the row, with 10 px between them.
      for (const Signal& s : pin.signals_) x += chip(p, QPointF(x, y - rowH * 0.28), rowH * 0.56, s.text, s.color) + 10;
    }
  }
}

QImage harness(int w, int h, const QString& title, qreal scale) {
  QImage img = canvas(w, h, Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  drawHeader(p, w, title, scale);
  const QList<Pin> pins = connectorPins();
  // At scale 1 and 1200 x 800, content runs from y = 90 to 732, which is 800 less 34 for the
  // legend and 34 of margin. That gives 8 rows of 80.25 px and a body 411 px tall starting 18 %
  // down.
  const qreal top = 90 * scale;
  const qreal legendH = 34 * scale;
  const qreal bottom = h - legendH - 34 * scale;
  const QRectF body(70 * scale, top + (bottom - top) * 0.18, 270 * scale, (bottom - top) * 0.64);
  const QList<QPointF> centres = drawAdapterBody(p, body, int(pins.size()));
  drawPinRows(p, centres, pins, 470 * scale, top, (bottom - top) / pins.size(), w);
  // The legend sits 16 units above the bottom: 750 to 784 at scale 1.
  drawLegend(p, QPointF(24 * scale, h - legendH - 16 * scale), legendH);
  return img;
}

// The breakout board on a breadboard: a header of eight pins along its lower
// edge, each with a column of labels below it.
QImage breadboard() {
  const int w = 1200, h = 800;
  QImage img = canvas(w, h, Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  drawHeader(p, w, QStringLiteral("Zeru Breadboard Breakout"), 1.0);
  // Breadboard.
  const QRectF bb(30, 90, w - 60, 410);
  p.setPen(QPen(QColor(0xD8, 0xD2, 0xC2), 2));
  p.setBrush(QColor(0xF6, 0xF2, 0xE6));
  p.drawRoundedRect(bb, 14, 14);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xE6, 0xDF, 0xCB));
  p.drawRect(QRectF(bb.left() + 10, bb.center().y() - 9, bb.width() - 20, 18));
  // Holes lie on a 28 px grid; rows within 20 px of the centre line are skipped to leave the
  // channel clear.
  for (qreal x = bb.left() + 30; x < bb.right() - 20; x += 28)
    for (qreal y = bb.top() + 26; y < bb.bottom() - 20; y += 28) {
      if (qAbs(y - bb.center().y()) < 20) continue;
      p.setBrush(QColor(0x9C, 0x96, 0x86));
      p.drawRoundedRect(QRectF(x - 5, y - 5, 10, 10), 2, 2);
    }
  // Rails.
  p.setPen(QPen(kPower, 3));
  p.drawLine(QPointF(bb.left() + 20, bb.top() + 10), QPointF(bb.right() - 20, bb.top() + 10));
  p.setPen(QPen(kSPI, 3));
  p.drawLine(QPointF(bb.left() + 20, bb.bottom() - 10), QPointF(bb.right() - 20, bb.bottom() - 10));
  // Board.
  const QList<Pin> pins = connectorPins();
  const qreal pitch = 112;
  // 8 pins at a 112 px pitch plus 60 px of margin make the board 956 px wide, which centres it at
  // x = 122.
  const qreal boardW = pitch * pins.size() + 60;
  const QRectF board((w - boardW) / 2, 130, boardW, 300);
  QLinearGradient pcb(board.topLeft(), board.bottomLeft());
  pcb.setColorAt(0, QColor(0x1B, 0x5E, 0x8A));
  pcb.setColorAt(1, QColor(0x12, 0x43, 0x66));
  p.setPen(QPen(QColor(0x0C, 0x30, 0x4A), 2));
  p.setBrush(pcb);
  p.drawRoundedRect(board, 16, 16);
  // Two mounting holes sit 24 px in from the top corners, each a ring around a disc in the
  // breadboard's colour.
  for (const QPointF c : {board.topLeft() + QPointF(24, 24), board.topRight() + QPointF(-24, 24)}) {
    p.setBrush(QColor(0xD9, 0xC2, 0x7A));
    p.setPen(Qt::NoPen);
    p.drawEllipse(c, 12, 12);
    p.setBrush(QColor(0xF6, 0xF2, 0xE6));
    p.drawEllipse(c, 6, 6);
  }
  // USB socket on the top edge.
  p.setBrush(QColor(0xC9, 0xCF, 0xD6));
  p.setPen(QPen(QColor(0x70, 0x78, 0x80), 2));
  p.drawRoundedRect(QRectF(board.center().x() - 50, board.top() - 18, 100, 40), 16, 16);
  // Module.
  const QRectF module(board.center().x() - 120, board.top() + 50, 240, 120);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x22, 0x29, 0x31));
  p.drawRoundedRect(module, 8, 8);
  drawMark(p, QRectF(module.left() + 16, module.top() + 24, 72, 72));
  p.setPen(Qt::white);
  p.setFont(font(40, QFont::Bold));
  p.drawText(QRectF(module.left() + 104, module.top() + 20, 130, 50), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Zeru"));
  p.setPen(QColor(0xB8, 0xC4, 0xD0));
  p.setFont(font(15, QFont::Normal, 1));
  p.drawText(QRectF(module.left() + 104, module.top() + 66, 130, 30), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("TAVRI"));
  // Header pins with silkscreen.
  QList<QPointF> centres;
  // Pad centres start 30 px in plus half a pitch: x = 208 for pin 1 up to 992 for pin 8, 36 px
  // above the board's bottom.
  for (int i = 0; i < pins.size(); ++i) centres.append(QPointF(board.left() + 30 + pitch * (i + 0.5), board.bottom() - 36));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x14, 0x14, 0x14));
  // One dark strip lies behind all the pads, reaching 28 px past the first and last centres.
  p.drawRect(QRectF(centres.first().x() - 28, centres.first().y() - 22, centres.last().x() - centres.first().x() + 56, 44));
  for (int i = 0; i < pins.size(); ++i) {
    const QPointF c = centres[i];
    p.setBrush(QColor(0xD4, 0xB0, 0x4C));
    p.setPen(QPen(QColor(0x8A, 0x6A, 0x1C), 1.5));
    p.drawRect(QRectF(c - QPointF(9, 9), QSizeF(18, 18)));
    p.setPen(Qt::white);
    p.setFont(font(24, QFont::Bold));
    // Each name box is one pitch wide and centred on its pad, so neighbouring boxes don't overlap.
    p.drawText(QRectF(c.x() - pitch / 2, c.y() - 66, pitch, 30), Qt::AlignCenter, pins[i].name);
  }
  // Callouts below the breadboard.
  const qreal labelTop = 530;
  for (int i = 0; i < pins.size(); ++i) {
    const Pin& pin = pins[i];
    const QPointF c = centres[i];
    p.setPen(QPen(pin.wire, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(0, 14), QPointF(c.x(), labelTop + 4));
    p.setPen(Qt::NoPen);
    p.setBrush(pin.wire);
    p.drawEllipse(QPointF(c.x(), labelTop + 26), 22, 22);
    p.setPen(pin.wire.lightness() > 150 ? kInk : QColor(Qt::white));
    p.setFont(font(22, QFont::Bold));
    p.drawText(QRectF(c.x() - 22, labelTop + 4, 44, 44), Qt::AlignCenter, QString::number(pin.number));
    p.setPen(kInk);
    p.setFont(font(26, QFont::Bold));
    p.drawText(QRectF(c.x() - pitch / 2, labelTop + 54, pitch, 34), Qt::AlignCenter, pin.name);
    qreal y = labelTop + 94;
    if (pin.signals_.isEmpty()) {
      p.setPen(kMuted);
      p.setFont(font(17));
      p.drawText(QRectF(c.x() - pitch / 2, y, pitch, 50), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, pin.note);
    }
    for (const Signal& s : pin.signals_) {
      // Repeats chip()'s width rule for h = 30 (18 px font, 24 px padding) so the chip can be
      // centred under its pin before it is drawn; the two must change together.
      const QFont f = font(int(30 * 0.6), QFont::Bold);
      const qreal cw = QFontMetricsF(f).horizontalAdvance(s.text) + 24;
      chip(p, QPointF(c.x() - cw / 2, y), 30, s.text, s.color);
      y += 38;
    }
  }
  drawLegend(p, QPointF(30, h - 48), 30);
  return img;
}

// 128 x 128, the desktop entry's icon: the product mark alone.
QImage icon() {
  QImage img = canvas(128, 128, Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  drawMark(p, QRectF(6, 6, 116, 116));
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  // The offscreen platform must be chosen before QGuiApplication is built, so no display is
  // needed. The application object itself is needed for fonts and font metrics.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_artwork OUTDIR\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  // mkpath also creates missing parent folders. Its result is not checked, so a folder that cannot
  // be made shows up as failed writes below.
  QDir().mkpath(out);
  save(splash(), out, "imgSplash.png");
  save(harness(1200, 800, QStringLiteral("Zeru Wire Harness Pinout"), 1.0), out, "imgTavriPinout.png");
  save(harness(1168, 706, QStringLiteral("Zeru Connector Pinout"), 0.92), out, "imgTavriPinoutDeviceTab.png");
  save(breadboard(), out, "imgBreadboardPinout.png");
  save(icon(), out, "lumarex.png");
  return 0;
}
