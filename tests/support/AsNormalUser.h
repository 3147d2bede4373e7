#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>
#include <string>

namespace testing_support {

// The user and group a test runs programs as to see what a normal user sees: nobody's, with no
// capabilities and no supplementary groups.
constexpr int kNormalUser = 65534;

// A folder of programs a normal user may enter and run: the build's own may sit in a private
// home. copy() puts a program in it (readable and runnable by all) and gives its path there,
// empty when that failed.
class NormalUserFolder {
public:
    NormalUserFolder()
    {
        m_ok = m_dir.isValid() && QFile::setPermissions(m_dir.path(), kEveryone | QFile::WriteOwner);
    }
    bool ok() const { return m_ok; }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString copy(const QString &program)
    {
        const QString to = m_dir.filePath(program.section(QLatin1Char('/'), -1));
        return QFile::copy(program, to) && QFile::setPermissions(to, kEveryone | QFile::WriteOwner) ? to : QString();
    }

private:
    static constexpr QFile::Permissions kEveryone = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                                    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QTemporaryDir m_dir;
    bool m_ok = false;
};

// Runs `program` in the network namespace `ns` as the normal user; its standard error goes to the
// test's. Its standard output, or nothing when it did not end within `timeoutMs`.
inline std::optional<QString> runAsNormalUser(const std::string &ns, const QString &program,
                                              const QStringList &arguments, int timeoutMs = 15000)
{
    const QString id = QString::number(kNormalUser);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("ip"), QStringList{QStringLiteral("netns"), QStringLiteral("exec"),
                                                    QString::fromStdString(ns), QStringLiteral("setpriv"),
                                                    QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id,
                                                    QStringLiteral("--clear-groups"), program}
                                            + arguments);
    if (!process.waitForFinished(timeoutMs))
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

} // namespace testing_support
