#pragma once

#include <QApplication>
#include <QDate>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

// The one application object. Every subsystem reaches it through
// App::instance(), logs through DebugLog and watches isExit.
class App : public QApplication {
  Q_OBJECT
 public:
  using LogSink = std::function<void(const QString& entry)>;

  App(int& argc, char** argv);
  ~App() override;

  static App* instance();

  // Writes "[TAVRI] " + message as one entry of the debug log. Safe from any
  // thread: each call writes one whole entry.
  static void DebugLog(const QString& message);

  // Where debug entries go. Standard error by default, one entry per line
  // as terminalLine() writes it; tests install a sink that records the
  // entries as they are. Returns the previous sink.
  static LogSink setLogSink(LogSink sink);

  // An entry as one line of standard error, LF-ended, UTF-8: every control
  // character in it (C0 with NUL, DEL, C1) is written as an escape a
  // terminal shows and does not act on ("\x1b", "\0", "\n", "\r", "\t",
  // "\u009b"), and a backslash as "\\", so that the line reads back
  // unambiguously. All other characters stand as they are.
  static QByteArray terminalLine(const QString& entry);

  // Shut-down flag: set once by the main window's close handling, never reset
  // in the application. Static so that code which runs without an App (the
  // protocol under a plain QCoreApplication in tests) sees the same flag.
  static std::atomic<bool> isExit;

  // Version data. Only the three-part form is ever shown.
  static constexpr int MajorVersion = 1;
  static constexpr int MinorVersion = 1;
  static constexpr int BugVersion = 4;
  static constexpr int NonReleaseVersion = 129;
  static constexpr int StageCode = 0;
  static QString versionText();  // "1.1.4"
  static QString copyrightText();
  static QDate BuildDate();

  // The design's font names mapped onto fonts this desktop has.
  static void installFontSubstitutions();

 private:
  static std::mutex logMutex_;
  static LogSink sink_;
};
