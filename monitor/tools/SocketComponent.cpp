#include "monitor/tools/SocketComponent.h"

#include "monitor/tools/EchoLayer.h"

namespace tools {

namespace {

QString lookupText(int number)
{
    switch (number) {
    case platform::LookupHostNotFound:
        return QStringLiteral("Host not found");
    case platform::LookupTryAgain:
        return QStringLiteral("Host not found, or the name server did not answer");
    case platform::LookupNoRecovery:
        return QStringLiteral("The name server failed");
    default:
        return QStringLiteral("The name has no address");
    }
}

platform::Error noElement(int index)
{
    return {platform::SocketInvalidArgument, QStringLiteral("There is no socket number %1").arg(index)};
}

} // namespace

struct SocketComponent::Element {
    std::unique_ptr<platform::StreamSocket> socket;
    State state = State::Closed;
    int protocol = 0;
    int localPort = 0;
    QString remoteHost;
    std::optional<platform::IpAddress> remoteAddress; // remoteHost as an address literal, read once per host
    int remotePort = 0;
    platform::Endpoint peer;
    int timeoutMs = kDefaultTimeoutMs;
    bool sent = false;
    QByteArray received;
};

SocketComponent::SocketComponent(platform::StreamSocketService &sockets, platform::NameService &names,
                                 QObject *parent)
    : QObject(parent), m_sockets(sockets), m_names(names)
{
    Load(0);
}

SocketComponent::~SocketComponent() = default;

SocketComponent::Element *SocketComponent::find(int index) const
{
    auto it = m_elements.find(index);
    return it == m_elements.end() ? nullptr : it->second.get();
}

bool SocketComponent::Load(int index)
{
    if (index < 0 || m_elements.count(index))
        return false;
    auto e = std::make_unique<Element>();
    e->socket = m_sockets.create();
    attach(index, *e);
    m_elements.emplace(index, std::move(e));
    return true;
}

void SocketComponent::attach(int index, Element &e)
{
    // The handlers capture the index, not the element: an element unloaded inside its own
    // event is looked up afresh and found gone.
    platform::StreamSocket::Handlers h;
    h.connected = [this, index] {
        if (Element *el = find(index)) {
            el->state = State::Connected;
            Q_EMIT connected(index);
        }
    };
    h.failed = [this, index](const platform::Error &failure) {
        if (Element *el = find(index)) {
            if (!el->socket->isOpen())
                el->state = State::Closed;
            Q_EMIT error(index, failure.code, failure.message);
        }
    };
    h.received = [this, index](const QByteArray &bytes, platform::Endpoint from) {
        if (Element *el = find(index)) {
            el->received += bytes;
            if (el->protocol == 1) {
                el->peer = from;
                el->remotePort = from.port;
            }
            Q_EMIT dataArrival(index, el->received.size());
        }
    };
    h.incoming = [this, index] { takeIncoming(index); };
    h.peerClosed = [this, index] {
        if (Element *el = find(index)) {
            el->state = State::PeerClosed;
            Q_EMIT peerClosed(index);
        }
    };
    e.socket->setHandlers(std::move(h));
}

void SocketComponent::Unload(int index)
{
    auto it = m_elements.find(index);
    if (it == m_elements.end())
        return;
    Close(index);
    m_elements.erase(it);
}

bool SocketComponent::Exists(int index) const { return find(index) != nullptr; }

QList<int> SocketComponent::Indices() const
{
    QList<int> out;
    for (const auto &[index, e] : m_elements)
        out << index;
    return out;
}

int SocketComponent::Protocol(int index) const { return find(index) ? find(index)->protocol : 0; }
void SocketComponent::setProtocol(int index, int protocol)
{
    if (Element *e = find(index))
        e->protocol = protocol == 1 ? 1 : 0;
}
int SocketComponent::LocalPort(int index) const
{
    const Element *e = find(index);
    if (!e)
        return 0;
    // Once open, the port in use (the system's choice for 0).
    if (e->socket->isOpen() && e->state != State::Resolving)
        return e->socket->localEndpoint().port;
    return e->localPort;
}
void SocketComponent::setLocalPort(int index, int port)
{
    if (Element *e = find(index))
        e->localPort = port;
}
QString SocketComponent::RemoteHost(int index) const { return find(index) ? find(index)->remoteHost : QString(); }
QString SocketComponent::RemoteHostIP(int index) const
{
    const Element *e = find(index);
    if (!e || e->peer == platform::Endpoint{})
        return {};
    return e->peer.address.toString();
}
int SocketComponent::RemotePort(int index) const { return find(index) ? find(index)->remotePort : 0; }
SocketComponent::State SocketComponent::state(int index) const
{
    return find(index) ? find(index)->state : State::Closed;
}
int SocketComponent::Timeout(int index) const { return find(index) ? find(index)->timeoutMs : kDefaultTimeoutMs; }
void SocketComponent::setTimeout(int index, int milliseconds)
{
    if (Element *e = find(index))
        e->timeoutMs = std::max(1, milliseconds);
}

platform::Status SocketComponent::Connect(int index, std::optional<QString> host, std::optional<int> port)
{
    Element *e = find(index);
    if (!e)
        return noElement(index);
    Close(index);
    if (host) {
        e->remoteHost = host->trimmed();
        e->remoteAddress = platform::IpAddress::fromText(e->remoteHost);
    }
    if (port)
        e->remotePort = *port;
    if (e->remoteHost.isEmpty())
        return platform::Error{platform::SocketInvalidArgument, QStringLiteral("No remote host to connect to")};
    if (e->remotePort < 1 || e->remotePort > 65535)
        return platform::Error{platform::SocketInvalidArgument,
                               QStringLiteral("Port %1 is outside 1-65535").arg(e->remotePort)};
    e->received.clear();
    e->sent = false;

    if (e->remoteAddress) {
        startConnect(*e, *e->remoteAddress);
        return platform::ok();
    }
    const QString key = e->remoteHost.toLower();
    if (auto cached = m_hosts.find(key); cached != m_hosts.end()) {
        startConnect(*e, *cached);
        return platform::ok();
    }
    e->state = State::Resolving;
    const bool asked = m_waiting.contains(key);
    QList<int> &waiting = m_waiting[key];
    if (!waiting.contains(index))
        waiting << index;
    if (!asked)
        m_names.lookupName(key, this, [this, key](const platform::HostLookup &answer) { resolved(key, answer); });
    return platform::ok();
}

void SocketComponent::resolved(const QString &host, const platform::HostLookup &answer)
{
    const QList<int> waiting = m_waiting.take(host);
    const bool found = answer.error == platform::LookupOk && !answer.addresses.isEmpty();
    if (found)
        m_hosts.insert(host, answer.addresses.first());
    const int number = answer.error == platform::LookupOk ? int(platform::LookupNoData) : answer.error;
    for (int index : waiting) {
        Element *e = find(index);
        // Only elements still waiting for this very name: one closed or redirected meanwhile is not.
        if (!e || e->state != State::Resolving || e->remoteHost.toLower() != host)
            continue;
        if (found) {
            startConnect(*e, answer.addresses.first());
        } else {
            e->state = State::Closed;
            Q_EMIT error(index, number, lookupText(number));
        }
    }
}

void SocketComponent::startConnect(Element &e, const platform::IpAddress &address)
{
    e.state = State::Connecting;
    e.peer = {address, std::uint16_t(e.remotePort)};
    e.socket->connectTo(e.peer, std::uint16_t(e.localPort), std::chrono::milliseconds(e.timeoutMs));
}

platform::Status SocketComponent::Listen(int index)
{
    Element *e = find(index);
    if (!e)
        return noElement(index);
    Close(index);
    if (e->localPort < 0 || e->localPort > 65535)
        return platform::Error{platform::SocketInvalidArgument,
                               QStringLiteral("Port %1 is outside 0-65535").arg(e->localPort)};
    e->received.clear();
    e->peer = {};
    const platform::Status listening = e->socket->listen(
        e->protocol == 1 ? platform::SocketProtocol::Udp : platform::SocketProtocol::Tcp, std::uint16_t(e->localPort));
    if (listening)
        e->state = State::Listening;
    return listening;
}

void SocketComponent::Close(int index)
{
    Element *e = find(index);
    if (!e)
        return;
    e->socket->close(e->state == State::Connected && !e->sent);
    e->state = State::Closed;
}

void SocketComponent::takeIncoming(int index)
{
    Element *listener = find(index);
    if (!listener)
        return;
    auto accepted = listener->socket->accept();
    if (!accepted) {
        Q_EMIT error(index, accepted.error().code, accepted.error().message);
        return;
    }
    const int id = m_nextRequest++;
    m_requests.emplace(id, std::move(accepted).value());
    Q_EMIT connectionRequest(index, id);
    // Not taken during the event: dropped, the listener goes on.
    m_requests.erase(id);
}

platform::Status SocketComponent::Accept(int index, int requestId)
{
    Element *e = find(index);
    if (!e)
        return noElement(index);
    auto request = m_requests.find(requestId);
    if (request == m_requests.end())
        return platform::Error{platform::SocketInvalidArgument,
                               QStringLiteral("There is no waiting connection %1").arg(requestId)};
    Close(index);
    e->socket = std::move(request->second);
    m_requests.erase(request);
    attach(index, *e);
    e->state = State::Connected;
    e->peer = e->socket->remoteEndpoint();
    e->remotePort = e->peer.port;
    e->remoteHost = e->peer.address.toString();
    e->remoteAddress = e->peer.address;
    e->received.clear();
    e->sent = false;
    return platform::ok();
}

platform::Status SocketComponent::SendData(int index, const QByteArray &data)
{
    Element *e = find(index);
    if (!e)
        return noElement(index);
    const platform::Result<qint64> sent = e->socket->send(data);
    if (!sent)
        return sent.error();
    e->sent = true;
    return platform::ok();
}

platform::Status SocketComponent::SendData(int index, const QString &text) { return SendData(index, text.toLatin1()); }

QByteArray SocketComponent::GetData(int index)
{
    Element *e = find(index);
    if (!e)
        return {};
    return std::exchange(e->received, QByteArray());
}

qint64 SocketComponent::BytesReceived(int index) const { return find(index) ? find(index)->received.size() : 0; }

void SocketComponent::ForgetHosts() { m_hosts.clear(); }

} // namespace tools
