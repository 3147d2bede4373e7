#include "core/OpenWebAddress.h"

#include "core/MessageBox.h"

#include <QMessageBox>
#include <QPointer>
#include <QUrl>

void OpenWebAddress(QWidget *window, const QString &address, platform::WebOpener &opener)
{
    if (!opener.available()) {
        auto *box = new QMessageBox(QMessageBox::Question, QStringLiteral("Dadarar Izadirev"),
                                    QStringLiteral("Error en la dirección o en la conección internet ") + address,
                                    QMessageBox::Ok | QMessageBox::Cancel, window);
        box->setObjectName(QStringLiteral("messageBox"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
    // "www.example.org" becomes http://www.example.org, as a browser's address bar would take it.
    const QUrl url = QUrl::fromUserInput(address.trimmed());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return;
    // Without a word the user would click on and on: a failure says what went wrong, and where
    // the address can be copied from.
    opener.open(url, [window = QPointer<QWidget>(window), address](const platform::Status &done) {
        if (done.ok() || !window)
            return;
        core::showMessage(window,
                          QStringLiteral("No browser opened %1: %2.").arg(address, done.error().message),
                          QMessageBox::Warning);
    });
}
