#pragma once

// The suite installed into a temporary DESTDIR with the build's own install rules, as
// `make install DESTDIR=...` does, with the default prefix.

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <string>

namespace install_test {

constexpr const char *kPrefix = "/usr/local";

class InstalledTree {
public:
    InstalledTree()
    {
        QProcess install;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), m_destdir.path());
        install.setProcessEnvironment(env);
        install.setProcessChannelMode(QProcess::MergedChannels);
        // Every component, as make install does. The manifest this writes is not the one make
        // uninstall reads (make install keeps a copy of its own).
        install.start(QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(BUILD_DIR),
                                                QStringLiteral("--prefix"), QString::fromLatin1(kPrefix)});
        m_ok = m_destdir.isValid() && install.waitForFinished(120000) && install.exitCode() == 0;
        m_log = install.readAll().toStdString();
    }

    bool ok() const { return m_ok; }
    const std::string &log() const { return m_log; }
    QString destdir() const { return m_destdir.path(); }
    // A path under the prefix, inside DESTDIR: "bin/tellurate".
    QString path(const QString &relative) const
    {
        return m_destdir.path() + QLatin1String(kPrefix) + QLatin1Char('/') + relative;
    }
    static QString manifest() { return QStringLiteral(BUILD_DIR "/install_manifest.txt"); }

private:
    QTemporaryDir m_destdir;
    bool m_ok = false;
    std::string m_log;
};

} // namespace install_test
