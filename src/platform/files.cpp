#include "platform/files.h"

#include <QFile>
#include <QSaveFile>
#include <sys/stat.h>

namespace korrivel::platform {

std::optional<qint64> fileLength(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return qint64(info.st_size);
}

Status readFile(const QString &path, qint64 maxBytes, QByteArray *out)
{
    out->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Status::failure(file.errorString());
    *out = file.read(maxBytes);
    if (file.error() != QFileDevice::NoError)
        return Status::failure(file.errorString());
    return Status::success();
}

Status writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(file.errorString());
    // commit() alone is not enough: it reports success after a short write or a failed flush,
    // which would replace the file with a truncated one.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting(); // the temporary file is removed, the old one stays
        return Status::failure(reason);
    }
    if (!file.commit())
        return Status::failure(file.errorString());
    return Status::success();
}

} // namespace korrivel::platform
