#include "platform/linux/names/LinuxNameService.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QTimer>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>

namespace platform {

LinuxNameService::LinuxNameService(std::chrono::milliseconds deadline, Resolver resolver, int threads)
    : m_deadline(deadline), m_resolver(std::move(resolver)), m_pool(threads), m_batchPool(threads)
{
}

LinuxNameService::Resolver LinuxNameService::systemResolver()
{
    return Resolver{&LinuxNameService::resolveName, &LinuxNameService::resolveAddress};
}

int LinuxNameService::lookupErrorFor(int gaiCode)
{
    switch (gaiCode) {
    case 0:
        return LookupOk;
    case EAI_NONAME:
        return LookupHostNotFound;
    case EAI_AGAIN:
        return LookupTryAgain;
    case EAI_NODATA:        // the name exists but has no address of the family asked for
    case EAI_ADDRFAMILY:
        return LookupNoData;
    default:                // EAI_FAIL, EAI_MEMORY, EAI_SYSTEM and the rest
        return LookupNoRecovery;
    }
}

HostLookup LinuxNameService::resolveName(const QByteArray &name)
{
    HostLookup result;
    addrinfo hints{};
    hints.ai_family = AF_INET;          // IPv4 only: an any-family lookup waits on IPv6 answers
    hints.ai_socktype = SOCK_STREAM;    // one entry per address
    hints.ai_flags = AI_CANONNAME;
    addrinfo *list = nullptr;
    const int rc = ::getaddrinfo(name.constData(), nullptr, &hints, &list);
    result.error = lookupErrorFor(rc);
    if (rc != 0)
        return result;
    for (const addrinfo *ai = list; ai; ai = ai->ai_next) {
        if (ai->ai_canonname && result.hostName.isEmpty())
            result.hostName = QString::fromLocal8Bit(ai->ai_canonname);
        if (ai->ai_family != AF_INET)
            continue;
        const auto *sin = reinterpret_cast<const sockaddr_in *>(ai->ai_addr);
        const std::uint32_t address = ntohl(sin->sin_addr.s_addr);
        if (!result.addresses.contains(address))
            result.addresses.append(address);
    }
    ::freeaddrinfo(list);
    if (result.hostName.isEmpty())
        result.hostName = QString::fromLocal8Bit(name);
    if (result.addresses.isEmpty())
        result.error = LookupNoData;
    return result;
}

HostLookup LinuxNameService::resolveAddress(std::uint32_t address)
{
    HostLookup result;
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(address);
    char host[NI_MAXHOST] = {};
    const int rc = ::getnameinfo(reinterpret_cast<const sockaddr *>(&sin), sizeof sin, host, sizeof host,
                                 nullptr, 0, NI_NAMEREQD);
    result.error = lookupErrorFor(rc);
    if (rc == 0) {
        result.hostName = QString::fromLocal8Bit(host);
        result.addresses.append(address);
    }
    return result;
}

void LinuxNameService::lookupName(const QString &name, QObject *context, Callback done)
{
    const QByteArray bytes = name.toUtf8();
    in_addr dotted{};
    if (::inet_pton(AF_INET, bytes.constData(), &dotted) == 1) {
        HostLookup result;
        result.hostName = name;
        result.addresses.append(ntohl(dotted.s_addr));
        QTimer::singleShot(0, context, [done = std::move(done), result] { done(result); });
        return;
    }
    runLater(m_pool, [forward = m_resolver.forward, bytes] { return forward(bytes); }, context, std::move(done));
}

void LinuxNameService::lookupAddress(std::uint32_t address, QObject *context, Callback done)
{
    runLater(m_pool, [reverse = m_resolver.reverse, address] { return reverse(address); }, context,
             std::move(done));
}

void LinuxNameService::lookupAddresses(const QList<std::uint32_t> &addresses, QObject *context, BatchCallback done)
{
    for (const std::uint32_t address : addresses) {
        runLater(m_batchPool, [reverse = m_resolver.reverse, address] { return reverse(address); }, context,
                 [done, address](const HostLookup &found) { done(address, found); });
    }
}

void LinuxNameService::runLater(LookupPool &pool, std::function<HostLookup()> work, QObject *context, Callback done)
{
    // The watcher is a child of the context: when the context dies, so do the watcher and its
    // deadline, and nothing is delivered. The worker only holds the promise, never our objects,
    // so it may outlive all of them.
    QPromise<HostLookup> promise;
    auto *watcher = new QFutureWatcher<HostLookup>(context);
    auto *deadline = new QTimer(watcher);
    deadline->setSingleShot(true);

    auto finish = [watcher, deadline, done = std::move(done)](const HostLookup &result) {
        watcher->disconnect();
        deadline->stop();
        watcher->future().cancel();   // a lookup still queued is not run
        watcher->deleteLater();
        // Called from the event loop, not from the watcher's signal, so the callback may
        // destroy the context (and with it the watcher).
        if (QObject *owner = watcher->parent())
            QTimer::singleShot(0, owner, [done, result] { done(result); });
        else
            QTimer::singleShot(0, [done, result] { done(result); });
    };
    QObject::connect(watcher, &QFutureWatcher<HostLookup>::finished, watcher, [watcher, finish] {
        const QFuture<HostLookup> future = watcher->future();
        HostLookup result;
        if (future.resultCount() > 0)
            result = future.result();
        else
            result.error = LookupNoRecovery;
        finish(result);
    });
    QObject::connect(deadline, &QTimer::timeout, watcher, [finish] {
        HostLookup result;
        result.error = LookupTryAgain;
        finish(result);
    });
    // Nor is one whose context is gone.
    QObject::connect(watcher, &QObject::destroyed, [future = promise.future()]() mutable { future.cancel(); });
    watcher->setFuture(promise.future());
    deadline->start(m_deadline);

    // std::function wants a copyable job, so the promise travels in a shared pointer. A job
    // dropped unrun (or canceled) leaves its promise unfinished: it is answered already.
    auto shared = std::make_shared<QPromise<HostLookup>>(std::move(promise));
    pool.submit([shared, work = std::move(work)] {
        if (shared->isCanceled())
            return;
        shared->start();
        shared->addResult(work());
        shared->finish();
    });
}

} // namespace platform
