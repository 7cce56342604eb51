#include "app/SupportSite.h"

namespace supportSite {
namespace {
constexpr const char* kDefaultRoot = "https://support.tavri.com";
}

QUrl root() {
  const QString fromEnv = qEnvironmentVariable("LUMAREX_SUPPORT_URL").trimmed();
  const QUrl url(fromEnv.isEmpty() ? QString::fromLatin1(kDefaultRoot) : fromEnv);
  return url.isValid() && !url.scheme().isEmpty() ? url : QUrl(QString::fromLatin1(kDefaultRoot));
}

QUrl usersGuide() {
  QUrl url = root();
  QString path = url.path();
  while (path.endsWith(QLatin1Char('/'))) path.chop(1);
  url.setPath(path + QStringLiteral("/software"));
  return url;
}
}  // namespace supportSite
