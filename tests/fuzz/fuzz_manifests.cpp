// The update server's firmware and software manifests, read and compared as
// the update checks do.
//
// Input: a byte choosing the manifest (even firmware, odd software) and
// whether the server answered with a failure status, then the body.
#include <QUrl>

#include <cstdlib>

#include "devices/UpdateCheck.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::ensureApp();
  fuzzsupport::Input in(data, size);
  const quint8 choice = in.byte();
  URLConnection::Reply reply;
  reply.ok = true;
  reply.status = (choice & 2) ? 404 : 200;
  reply.body = in.rest();
  if (updates::isErrorDocument(reply)) return 0;
  QString why;
  if (choice & 1) {
    const auto manifest = updates::readManifest(
        reply.body, {QStringLiteral("vMajor"), QStringLiteral("vMinor"), QStringLiteral("vBuild"), QStringLiteral("url")},
        &why);
    if (!manifest) return 0;
    updates::isNewer({manifest->value(QStringLiteral("vMajor")), manifest->value(QStringLiteral("vMinor")),
                      manifest->value(QStringLiteral("vBuild"))},
                     {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("4")});
    QUrl(manifest->value(QStringLiteral("url"))).host();
    return 0;
  }
  const auto manifest =
      updates::readManifest(reply.body, {QStringLiteral("version"), QStringLiteral("url"), QStringLiteral("checksum")}, &why);
  if (!manifest) return 0;
  updates::isNewerVersion(manifest->value(QStringLiteral("version")), QStringLiteral("1.0.7"));
  QUrl(manifest->value(QStringLiteral("url"))).scheme();
  if (const auto checksum = updates::parseChecksum(manifest->value(QStringLiteral("checksum")))) {
    // A checksum is read whole or not at all: its digest has the algorithm's length.
    static const qsizetype digestBytes[] = {4, 16, 20, 32, 64};
    if (checksum->digest.size() != digestBytes[checksum->algorithm]) std::abort();
    updates::checksumMatches(*checksum, reply.body);
  }
  return 0;
}
