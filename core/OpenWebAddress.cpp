#include "core/OpenWebAddress.h"

#include <QMessageBox>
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
    opener.open(url); // a refusal is not reported
}
