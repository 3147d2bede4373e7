#include "platform/linux/names/LinuxNameService.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QTimer>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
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
    // Both families, in the order the system's address selection policy gives them (gai.conf):
    // the first address is the one a program of this machine would use.
    hints.ai_family = AF_UNSPEC;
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
        IpAddress address;
        if (ai->ai_family == AF_INET) {
            address = IpAddress(ntohl(reinterpret_cast<const sockaddr_in *>(ai->ai_addr)->sin_addr.s_addr));
        } else if (ai->ai_family == AF_INET6) {
            const auto *sin6 = reinterpret_cast<const sockaddr_in6 *>(ai->ai_addr);
            address = IpAddress::fromV6(&sin6->sin6_addr, sin6->sin6_scope_id);
        } else {
            continue;
        }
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

HostLookup LinuxNameService::resolveAddress(const IpAddress &address)
{
    HostLookup result;
    sockaddr_in sin{};
    sockaddr_in6 sin6{};
    const sockaddr *asked = reinterpret_cast<const sockaddr *>(&sin);
    socklen_t askedSize = sizeof sin;
    if (address.isV6()) {
        sin6.sin6_family = AF_INET6;
        std::memcpy(&sin6.sin6_addr, address.bytes().data(), sizeof sin6.sin6_addr);
        sin6.sin6_scope_id = address.scopeId();
        asked = reinterpret_cast<const sockaddr *>(&sin6);
        askedSize = sizeof sin6;
    } else {
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = htonl(address.v4());
    }
    char host[NI_MAXHOST] = {};
    const int rc = ::getnameinfo(asked, askedSize, host, sizeof host, nullptr, 0, NI_NAMEREQD);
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
    // A strict dotted quad, or an IPv6 literal (a name never holds a colon). Other numeric forms
    // ("010.1") go to the resolver, which reads them as the classic parser does.
    in_addr dotted{};
    std::optional<IpAddress> literal;
    if (::inet_pton(AF_INET, bytes.constData(), &dotted) == 1)
        literal = IpAddress(ntohl(dotted.s_addr));
    else if (name.contains(QLatin1Char(':')))
        literal = IpAddress::fromText(name);
    if (literal) {
        HostLookup result;
        result.hostName = name;
        result.addresses.append(*literal);
        QTimer::singleShot(0, context, [done = std::move(done), result] { done(result); });
        return;
    }
    runLater(m_pool, [forward = m_resolver.forward, bytes] { return forward(bytes); }, context, std::move(done));
}

void LinuxNameService::lookupAddress(const IpAddress &address, QObject *context, Callback done)
{
    runLater(m_pool, [reverse = m_resolver.reverse, address] { return reverse(address); }, context,
             std::move(done));
}

void LinuxNameService::lookupAddresses(const QList<IpAddress> &addresses, QObject *context, BatchCallback done)
{
    for (const IpAddress &address : addresses) {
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
