#include "app/App.h"

#include <QFont>

#include <cstdio>

std::atomic<bool> App::isExit{false};
std::mutex App::logMutex_;
App::LogSink App::sink_;

App::App(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Lumarex"));
  setOrganizationName(QStringLiteral("Tavri LLC"));
  setApplicationVersion(versionText());
}

App::~App() = default;

App* App::instance() { return qobject_cast<App*>(QCoreApplication::instance()); }

QByteArray App::terminalLine(const QString& entry) {
  QByteArray line;
  line.reserve(entry.size() + 1);
  // Every control character lies in the first plane, below U+00A0: the
  // runs between them, surrogate pairs and all, are converted whole.
  qsizetype run = 0;
  const auto endRun = [&](qsizetype at) {
    if (at > run) line += QStringView(entry).sliced(run, at - run).toUtf8();
    run = at + 1;
  };
  for (qsizetype i = 0; i < entry.size(); ++i) {
    const char16_t c = entry.at(i).unicode();
    if (c != u'\\' && c >= 0x20 && (c < 0x7F || c > 0x9F)) continue;
    endRun(i);
    switch (c) {
      case u'\\': line += "\\\\"; break;
      case 0: line += "\\0"; break;
      case u'\n': line += "\\n"; break;
      case u'\r': line += "\\r"; break;
      case u'\t': line += "\\t"; break;
      // C1 controls: a terminal may act on them in their UTF-8 form too.
      default:
        line += (c < 0x80 ? "\\x" + QByteArray::number(int(c), 16).rightJustified(2, '0')
                          : "\\u" + QByteArray::number(int(c), 16).rightJustified(4, '0'));
    }
  }
  endRun(entry.size());
  line += '\n';
  return line;
}

void App::DebugLog(const QString& message) {
  const QString entry = QStringLiteral("[TAVRI] ") + message;
  std::lock_guard<std::mutex> lock(logMutex_);
  if (sink_) {
    sink_(entry);
    return;
  }
  // Standard error is often a terminal, and the entry may carry whatever
  // an adapter or its target sent: written so that no byte of it can steer
  // the terminal, and whole whatever it holds.
  const QByteArray line = terminalLine(entry);
  std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
  std::fflush(stderr);
}

App::LogSink App::setLogSink(LogSink sink) {
  std::lock_guard<std::mutex> lock(logMutex_);
  LogSink previous = std::move(sink_);
  sink_ = std::move(sink);
  return previous;
}

QString App::versionText() {
  return QStringLiteral("%1.%2.%3").arg(MajorVersion).arg(MinorVersion).arg(BugVersion);
}

QString App::copyrightText() {
  return QStringLiteral("Copyright \u00A9 2021 Tavri LLC. All rights reserved.");
}

QDate App::BuildDate() { return QDate(2021, 8, 10); }

void App::installFontSubstitutions() {
  // Calibri is served by its metric-compatible twin Carlito.
  QFont::insertSubstitution(QStringLiteral("Calibri"), QStringLiteral("Carlito"));
  QFont::insertSubstitution(QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"));
}
